// The build gadgets: the turn to a zone behind the holder across ±180, the commit at the
// barricade's placed and removed events (sent to all, applied here at once), the cancel before
// it restoring the holder and the zone and sending "AudioCancel", the sounds sent only for a zone
// that has them (the hatch's with player 0), and the hatch's look at its bounds at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/animation_events.hpp"
#include "core/services/hud_services.hpp"
#include "core/helpers.hpp"
#include "gadgets/fortification/fortification_useable.hpp"
#include "gadgets/placement/placement_common.hpp"
#include "gadgets/placement_fixture.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/rpc.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;
using quelmark::gadgets::FortificationUseable;

namespace {

class BuildGadgets : public gadget_test::GadgetWorld {
protected:
    void SetUp() override {
        GadgetWorld::SetUp();
        arms = engine::GameObject::Create("arms");
        auto* armsAnimator = arms->AddComponent<engine::Animator>();
        entity->playerAnimators[AnimatorType::ARMS_ANIMATOR] = armsAnimator;
        arms->transform().SetLocalPosition({0, 0.1f, 0});
    }
    // A networked zone of the kind at the place, facing -z, with a barricade and its relay.
    template <class Z = FortificationZone>
    Z* Zone(Fortifications kind, engine::Vector3 at, bool constructed = false) {
        auto* go = engine::GameObject::Create("zone");
        go->SetActive(false);
        go->transform().SetPosition(at);
        go->transform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
        auto* v = go->AddComponent<NetworkView>();
        v->playerID = "me";
        v->playerIDHash = 1;
        v->objectID = Guid::NewGuid();
        go->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 0.2f});
        auto* barricade = engine::GameObject::Create("barricade");
        barricade->transform().SetParent(&go->transform(), false);
        barricade->SetActive(false);
        barricade->AddComponent<FortificationAnimEventListeners>();
        auto* surface = engine::GameObject::Create("surface");
        surface->transform().SetParent(&go->transform(), false);
        surface->SetActive(constructed);
        Z* z = go->AddComponent<Z>();
        z->fortification = kind;
        z->constructed = constructed;
        z->fortificationObject = barricade;
        z->destructionObject = surface;
        go->SetActive(true);
        engine::Physics::SyncTransforms();
        return z;
    }
    template <class G = gadgets::FortificationUseable>
    G* Build(Fortifications kind) {
        auto* g = HeldGadget<G>("build", 1);
        g->fortification = kind;
        g->deploySpeed = 1;
        g->removeSpeed = 1;
        g->gameObject().SetActive(true);
        return g;
    }
    static engine::RaycastHit HitOn(FortificationZone& z) {
        engine::RaycastHit hit;
        hit.collider = z.GetComponent<engine::Collider>();
        hit.normal = z.transform().forward();
        hit.point = z.transform().position();
        return hit;
    }
    static void Fire(FortificationZone& z, bool placed) {
        auto* relay = z.fortificationObject->GetComponent<FortificationAnimEventListeners>();
        if (placed) relay->FortificationPlaced();
        else relay->FortificationRemoved();
    }
    // The remote calls sent, by name, with the owner they were addressed with.
    std::vector<std::pair<std::string, int>> Calls() const {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& g : server->got) {
            if (g.tag != static_cast<uint16_t>(GameServerClientRequestTags::RPC)) continue;
            const auto* record = std::any_cast<RecordPtr>(&g.data);
            if (auto call = record ? std::dynamic_pointer_cast<RPCEvent>(*record) : nullptr)
                out.emplace_back(call->methodName, g.owner);
        }
        return out;
    }
    bool Called(const std::string& name) const {
        for (const auto& c : Calls())
            if (c.first == name) return true;
        return false;
    }

    engine::GameObject* arms = nullptr;
};

TEST_F(BuildGadgets, TheViewTurnsTheShortWayToAZoneBehindAcrossPlusMinus180) {
    // The holder looks at yaw 170; the zone lies at yaw 190 (-170) from it.
    op->transform().SetRotation(engine::Quaternion::Euler(0, 170, 0));
    mc->xCachedRotation = 170;
    const float yaw = 190.0f * 3.14159265f / 180.0f;
    auto* zone = Zone(Fortifications::DOORBARRICADE, {std::sin(yaw) * 3, 0, std::cos(yaw) * 3});
    // The stand point: straight before the zone's side that faces the holder.
    engine::RaycastHit hit = HitOn(*zone);
    hit.normal = (op->transform().position() - zone->transform().position()).normalized();
    auto* build = Build(Fortifications::DOORBARRICADE);
    build->InteractFortification(hit);
    EXPECT_NEAR(build->target, -170, 0.5f);
    Frames(8);  // 20 degrees at 200 a second, in frames of 1/60
    EXPECT_TRUE(quelmark::gadgets::placement::ApproximatelyAngle(mc->xCachedRotation, build->target)) << mc->xCachedRotation;
    EXPECT_TRUE(mc->testCameraBool) << "aligned: the timed part runs";
    EXPECT_NEAR(arms->transform().localPosition().y, 0.1f, 1e-5f);
}

TEST_F(BuildGadgets, ABuildCommitsAtThePlacedEventForAllAndACancelBeforeItRestoresEverything) {
    auto* zone = Zone(Fortifications::WINDOWBARRICADE, {0, 0, 1});
    zone->hasDeploySound = true;
    auto* build = Build(Fortifications::WINDOWBARRICADE);
    build->armOffset = {0, 0.2f, 0};
    int cancelled = 0;
    zone->fortificationCancelled.AddListener(engine::Delegate<>([&] { ++cancelled; }));

    build->InteractFortification(HitOn(*zone));
    EXPECT_EQ(Calls(), (std::vector<std::pair<std::string, int>>{{"TriggerOnDeploy", 1}}));
    EXPECT_TRUE(mc->_frozen());
    ASSERT_TRUE(TimedActionHandler::hasInstance());
    EXPECT_TRUE(TimedActionHandler::instance()->IsRunning("HorizontalProgressBar"));
    EXPECT_EQ(zone->fortificationObject->transform().parent(), &build->transform()) << "held while building";
    Frames(2);
    build->CancelBuilding();
    EXPECT_FALSE(build->isBuilding);
    EXPECT_TRUE(Called("AudioCancel"));
    EXPECT_FALSE(TimedActionHandler::instance()->IsRunning("HorizontalProgressBar"));
    EXPECT_FALSE(mc->_frozen());
    EXPECT_FALSE(mc->testCameraBool);
    EXPECT_NEAR(arms->transform().localPosition().y, 0.1f, 1e-5f);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(zone->fortificationObject->transform().parent(), &zone->transform());
    Fire(*zone, true);
    EXPECT_FALSE(zone->constructed) << "a cancelled build listens to the barricade no more";
    EXPECT_FALSE(Called("UpdateFortificationManually"));

    build->InteractFortification(HitOn(*zone));
    Fire(*zone, true);
    EXPECT_TRUE(zone->constructed) << "applied here at once";
    EXPECT_TRUE(zone->destructionObject->activeSelf());
    EXPECT_TRUE(Called("UpdateFortificationManually"));
    build->CancelBuilding();
    EXPECT_TRUE(build->isBuilding) << "after the commit a cancel does nothing";
    Frames(90);
    EXPECT_FALSE(build->isBuilding);
    EXPECT_FALSE(mc->_frozen());

    // The take-down commits at the removed event; no sound call for a zone without one.
    server->got.clear();
    build->InteractFortification(HitOn(*zone));
    EXPECT_TRUE(Calls().empty());
    Fire(*zone, false);
    EXPECT_FALSE(zone->constructed);
    EXPECT_FALSE(zone->destructionObject->activeSelf());
    EXPECT_EQ(Calls(), (std::vector<std::pair<std::string, int>>{{"UpdateFortificationManually", 1}}));
}

TEST_F(BuildGadgets, TheHatchGadgetLooksAtTheHatchAtOnceTurnsOnlyThePitchAndKeepsTheYaw) {
    auto* zone = Zone(Fortifications::HATCHBARRICADE, {3, 0, 0});
    zone->hasDeploySound = true;
    op->transform().SetRotation(engine::Quaternion::Euler(0, 0, 0));
    mc->xCachedRotation = 0;
    mc->SetYCachedRotation(30);
    auto* build = Build<HatchUseable>(Fortifications::HATCHBARRICADE);
    build->normalMultiplier = 0.5f;
    build->InteractFortification(HitOn(*zone));
    EXPECT_EQ(Calls(), (std::vector<std::pair<std::string, int>>{{"TriggerOnDeploy", 0}})) << "hatch sounds use player 0";
    // Half the way from the hatch to its bounds centre: the centre itself here, at the own height.
    EXPECT_NEAR(op->transform().position().x, 3, 1e-4f);
    // The look point is the hatch's transform applied to its bounds centre: (0, 0, 0) for this
    // turned hatch, so the holder looks along -x.
    EXPECT_NEAR(VectorExtensions::GetSignedEulerAngles(build->newRotation.eulerAngles()).y, -90, 0.5f);
    EXPECT_NEAR(VectorExtensions::GetSignedEulerAngles(op->transform().eulerAngles()).y, -90, 0.5f);
    Frames(12);
    EXPECT_NEAR(mc->yCachedRotation(), 0, 1e-4f);
    EXPECT_FLOAT_EQ(mc->xCachedRotation, 0) << "only the pitch turns";
    Frames(70);
    EXPECT_FALSE(build->isBuilding);
    EXPECT_NEAR(mc->xCachedRotation, std::fmod(build->newRotation.eulerAngles().y + 360.0f, 360.0f), 1e-3f);
}

}  // namespace
