#pragma once
// The movement world with a grapple wall built beside the level: a 6 x 6 wall (layer 18) whose
// face is at z 10 around x 12, facing -z, with a roof behind it at height 6.2, its proxy, a
// zone in front of it at the bottom and one at the top, and a portal at height 3.5 whose
// landing is on the floor inside. The operator is tuned to grapple (masks, straight curves, a
// quick roll, a portal path) and holds a grapple gadget.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "movement_world.hpp"
#include "player/grapple_components.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "weapons/weapon_controller.hpp"

namespace grapple_world {

using namespace movement_world;
using engine::Vector3;
using Goal = MovementController::GrappleTransitionGoal;
using Target = MovementController::GrappleTransitionTarget;

constexpr int kZoneLayer = 20;
constexpr int kPortalLayer = 21;
constexpr int kPassLayer = 18;
constexpr float kWallX = 12;
constexpr float kWallZ = 10;

struct GrappleWall {
    engine::Ref<GrappleProxy> proxy;
    engine::Ref<GrapplePortal> portal;
    engine::Ref<GrappleZones> zone;
    engine::Ref<GrappleZones> topZone;
    // The root objects built (slab, roof, proxy with its children), for tests that rebuild.
    std::vector<engine::GameObject*> parts;
};

// A grapple gadget put into the operator's item holder (the test loadouts carry none).
inline quelmark::gadgets::GrappleGadget* GiveGadget(MovementController& mc) {
    PlayerEntity* e = mc.playerEntity.get();
    weapons::WeaponController* wc = e->weaponController.get();
    engine::GameObject* go = engine::GameObject::Create("grapple gadget");
    go->transform().SetParent(&e->transform(), false);
    quelmark::gadgets::GrappleGadget* g = go->AddComponent<quelmark::gadgets::GrappleGadget>();
    g->playerEntity = e;
    g->turnSpeed = 600;
    wc->gadgets.emplace_back(g);
    wc->allUseables.emplace_back(g);
    return g;
}

inline void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline bool LayersCollide() {
    return !engine::Physics::GetIgnoreLayerCollision(MovementController::kOperatorLayer, kPassLayer);
}

// Input and waiting steps over a player world fixture.
template <class World>
class GrappleSteps : public World {
protected:
    void Tap(KeyCode key) {
        InputInjector::KeyDown(key);
        this->Frames(1);
        InputInjector::KeyUp(key);
        this->Frames(1);
    }
    // Runs frames until the condition holds (at most `limit`); true when it did.
    template <class F>
    bool Until(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            this->Frames(1);
        }
        return done();
    }
    // Grapple input, then frames until the operator hangs on the wall.
    bool Mount(MovementController* mc) {
        Tap(KeyCode::J);
        return Until([mc] { return mc->isGrappling && !mc->_isGrappleTransitioning && !mc->frozen; });
    }
};

class GrappleWorldTest : public GrappleSteps<MovementWorldTest> {
protected:
    static engine::GameObject* Box(const char* name, Vector3 at, Vector3 size, int layer, bool trigger,
                                   engine::Transform* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::Create(name);
        if (parent) go->transform().SetParent(parent, false);
        go->SetLayer(layer);
        go->transform().SetPosition(at);
        engine::BoxCollider* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }

    // Builds the wall; `configure` runs on the proxy before it is created (its Awake).
    template <class F>
    GrappleWall BuildWall(F configure, bool linkPortal = true) {
        GrappleWall w;
        w.parts.push_back(Box("GrappleWallSlab", {kWallX, 3, kWallZ + 0.2f}, {6, 6, 0.4f}, kPassLayer, false));
        w.parts.push_back(Box("GrappleRoof", {kWallX, 6.1f, kWallZ + 3}, {6, 0.2f, 6}, 0, false));
        engine::GameObject* go = engine::GameObject::Create("GrappleProxy");
        w.parts.push_back(go);
        go->SetActive(false);
        go->SetLayer(2);
        go->transform().SetPosition({kWallX, 3, kWallZ});
        go->transform().SetEulerAngles({0, 180, 0});
        engine::BoxCollider* bounds = go->AddComponent<engine::BoxCollider>();
        bounds->SetSize({6, 6, 0.2f});
        bounds->SetIsTrigger(true);
        GrappleProxy* proxy = go->AddComponent<GrappleProxy>();
        proxy->grappleBounds = bounds;
        engine::GameObject* zone = Box("GrappleZone", {kWallX, 1, kWallZ - 1.5f}, {1, 2, 3}, kZoneLayer, true, &go->transform());
        w.zone = zone->AddComponent<GrappleZones>();
        engine::GameObject* top = Box("GrappleTopZone", {kWallX, 7.3f, kWallZ + 0.5f}, {1, 2, 1}, kZoneLayer, true, &go->transform());
        w.topZone = top->AddComponent<GrappleZones>();
        engine::GameObject* portal = Box("GrapplePortal", {kWallX, 3.5f, kWallZ}, {1.5f, 1.5f, 0.6f}, kPortalLayer, true, &go->transform());
        portal->transform().SetEulerAngles({0, 0, 0});
        w.portal = portal->AddComponent<GrapplePortal>();
        if (linkPortal) proxy->portals.emplace_back(w.portal.get());
        configure(*proxy);
        go->SetActive(true);
        w.zone->FitToWall();
        w.topZone->FitToWall();
        w.proxy = proxy;
        return w;
    }
    GrappleWall BuildWall() {
        return BuildWall([](GrappleProxy&) {});
    }

    // The operator tuned to grapple, holding a grapple gadget, at `at` facing `yaw`.
    MovementController* Grappler(Vector3 at = {kWallX, 0, kWallZ - 2.5f}, float yaw = 0, bool withGadget = true) {
        MovementController* mc = Local(at);
        if (!mc) return nullptr;
        Tune(*mc);
        mc->transform().SetEulerAngles({0, yaw, 0});
        mc->xCachedRotation = yaw;
        mc->ForceCamXUpdate();
        if (withGadget) GiveGadget(*mc);
        Frames(1);
        return mc;
    }
    static void Tune(MovementController& mc) {
        mc.GrappleCheckLayerMask = (1u << kZoneLayer) | (1u << kPortalLayer);
        mc.GrapplePortalCheckLayerMask = 1u << kPortalLayer;
        mc.DegrappleCheckLayerMask = 1u;
        const engine::AnimationCurve straight = engine::AnimationCurve::Linear(0, 0, 1, 1);
        for (engine::AnimationCurve* c :
             {&mc.Grapple_Top_In_Forward, &mc.Grapple_Top_In_Up, &mc.Grapple_Top_Out_Forward, &mc.Grapple_Top_Out_Up,
              &mc.Grapple_Bottom_In_Forward, &mc.Grapple_Bottom_In_Up, &mc.Grapple_Bottom_Out_Forward,
              &mc.Grapple_Bottom_Out_Up, &mc.Grapple_Portal_In_Forward, &mc.Grapple_Portal_In_Up,
              &mc.Grapple_Portal_Out_Forward, &mc.Grapple_Portal_Out_Up})
            *c = straight;
        // 10.8 degrees a frame at 60 frames a second: half a turn in 17 frames.
        mc.GrappleRollCurve = engine::AnimationCurve::Constant(0, 1, 0.06f);
        mc.takeOffCurve = {{0, 0, 0}, {0, 1, 1}, {0, 1.5f, 2}, {0, 1.2f, 3}};
        mc.touchdownCurve = {{0, 0.8f, 3.5f}, {0, 0.5f, 4}, {0, 0.2f, 4.5f}, {0, 0, 0}};
    }
};

}  // namespace grapple_world
