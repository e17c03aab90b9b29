#include <gtest/gtest.h>

#include "player/camera_bridge.hpp"
#include "traversal_world.hpp"

namespace {
using namespace traversal_world;
using engine::Vector3;
class VaultTest : public TraversalWorldTest {};

TEST_F(VaultTest, Probe) {
    MovementController* mc = Local({0, 0, 2});
    ASSERT_TRUE(mc);
    auto p = mc->transform().position();
    auto c = mc->cameraBridge->transform().position();
    auto f = mc->cameraBridge->transform().forward();
    auto cc = mc->characterController->center();
    auto m = mc->playerEntity->centerMass->transform().localPosition();
    printf("pos %f %f %f cam %f %f %f fwd %f %f %f center %f mass %f h %f r %f\n", p.x, p.y, p.z, c.x, c.y, c.z, f.x, f.y, f.z, cc.y, m.y,
           mc->characterController->height(), mc->characterController->radius());
    bool ok = mc->CheckVault();
    printf("vault %d end %f %f %f\n", ok, mc->_vaultTransitionEndPoint.x, mc->_vaultTransitionEndPoint.y, mc->_vaultTransitionEndPoint.z);
    Seconds(2.5f);
    p = mc->transform().position();
    printf("after %f %f %f\n", p.x, p.y, p.z);
    for (auto& l : log.lines()) printf("LOG %s\n", l.message.c_str());
}
}  // namespace
