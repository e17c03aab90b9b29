// On a phone in a bomb-defuse match on "Subway": the shipped things that offer an action carry
// their popup triggers; standing by a bomb or looking at it shows the phone HUD's plant/defuse
// button and leaving or looking away hides it; the plant that button starts shows and fills the
// HUD's horizontal bar until it ends.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "breach_round.hpp"
#include "offline_client.hpp"

#include "core/platform_type_override.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/physics.hpp"
#include "engine/prefab.hpp"
#include "hud/screens/timed_actions.hpp"
#include "hud/touch/mobile_hud.hpp"
#include "hud/touch/on_screen_button.hpp"
#include "hud/touch/popups.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/objective_entity.hpp"
#include "player/grapple_components.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

using namespace quelmark;

namespace {

using Popups = std::map<PlayerSide, std::map<StreamObjectType, PopupType>>;

// The shipped templates' triggers: their kind and what they offer per side to an operator.
class ShippedPopupTriggers : public app_testing::OfflineClientTest {};

TEST_F(ShippedPopupTriggers, TheBombTheDefuserAndTheFortificationPlacesOfferTheirPopups) {
    struct Case {
        const char* prefab;
        const char* kind;
        Popups offered;
        // The trigger's collider is its own, for the popups only (switched on on phones).
        bool ownCollider;
    };
    const Case cases[] = {
        {"prefabs/match/bomb", "ShowPopupOnColliderStayTrigger",
         {{PlayerSide::Attacker, {{StreamObjectType::Operator, PopupType::DefuseBomb}}},
          {PlayerSide::Defender, {{StreamObjectType::Operator, PopupType::DefuseBomb}}}},
         true},
        {"prefabs/match/defuser", "ShowPopupOnTrigger",
         {{PlayerSide::Attacker, {{StreamObjectType::Operator, PopupType::Pickup}}},
          {PlayerSide::Defender, {{StreamObjectType::Operator, PopupType::DefuseDefuser}}}},
         true},
        {"prefabs/gadgets/WallBarricadeZone", "ShowPopupOnTrigger",
         {{PlayerSide::Defender, {{StreamObjectType::Operator, PopupType::Fortification}}}}, false},
        {"prefabs/gadgets/DoorBarricadeZone", "ShowPopupOnTrigger",
         {{PlayerSide::Defender, {{StreamObjectType::Operator, PopupType::Fortification}}}}, false},
    };
    for (PlatformType platform : {PlatformType::PC, PlatformType::Mobile}) {
        SetPlatformTypeOverride(platform);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.prefab) + (platform == PlatformType::Mobile ? " on a phone" : " on desktop"));
            engine::GameObject* go = engine::Instantiate(std::string(c.prefab));
            ASSERT_TRUE(go);
            auto* trigger = go->GetComponentInChildren<touch::ShowPopupOnTrigger>(true);
            ASSERT_TRUE(trigger);
            EXPECT_STREQ(trigger->typeName(), c.kind);
            EXPECT_EQ(trigger->RetrievePopups(), c.offered);
            EXPECT_TRUE(trigger->show());
            // The ray and the volumes meet it through a collider on its own object.
            auto* collider = trigger->GetComponent<engine::Collider>();
            ASSERT_TRUE(collider);
            EXPECT_EQ(trigger->collidersOnPhonesOnly, c.ownCollider);
            if (c.ownCollider) {
                EXPECT_TRUE(collider->isTrigger());
                EXPECT_EQ(collider->enabled(), platform == PlatformType::Mobile);
            } else {
                EXPECT_TRUE(collider->enabled());
            }
            // The dropped defuser is the pickable object the trigger offers.
            if (std::string(c.prefab) == "prefabs/match/defuser") {
                EXPECT_EQ(trigger->GetGrabbable(), go->GetComponent<IGrabbable>());
            }
            engine::DestroyImmediate(go);
        }
    }
    SetPlatformTypeOverride(std::nullopt);
}

// The traversal level's grapple wall: its zones offer the grapple to an operator of either side
// standing in them.
TEST_F(ShippedPopupTriggers, TheGrappleWallsZonesOfferTheGrapple) {
    engine::SceneManager::LoadScene("TraversalTestLevel");
    Frames(2, app_testing::kFrame);
    int zones = 0;
    for (auto* zone : engine::FindObjectsOfType<player::GrappleZones>(true)) {
        SCOPED_TRACE(zone->GetName());
        auto* trigger = zone->GetComponent<touch::ShowPopupOnColliderStayTrigger>();
        ASSERT_TRUE(trigger);
        const Popups grapple = {{PlayerSide::Attacker, {{StreamObjectType::Operator, PopupType::Grapple}}},
                                {PlayerSide::Defender, {{StreamObjectType::Operator, PopupType::Grapple}}}};
        EXPECT_EQ(trigger->RetrievePopups(), grapple);
        ASSERT_TRUE(zone->triggerZone);
        EXPECT_TRUE(zone->triggerZone->isTrigger());
        ++zones;
    }
    EXPECT_EQ(zones, 2);
}

class PopupsInAMatch : public app_testing::PhoneClientTest {
protected:
    static weapons::WeaponController* Hands() {
        player::PlayerEntity* me = Me();
        return me ? me->weaponController.get() : nullptr;
    }
    static void Stand(engine::Vector3 at, float yaw, float pitch) {
        if (NetworkView* v = MyOperator()) breach_round::Driver::Stand(*v, at, yaw, pitch);
    }
    // The phone HUD's button that answers the popup type.
    static touch::FixedHUDBase* PopupButton(PopupType type) {
        for (auto* hud : engine::FindObjectsOfType<touch::MobileHUDHandle>(true))
            for (const auto& b : hud->cachedHUDButtons)
                if (b && b->buttonHUDMatchObject && b->buttonHUDMatchObject->popupType == type) return b.get();
        return nullptr;
    }
    static hud::TimedProgressBarAction* Bar(const std::string& name) {
        for (auto* a : engine::FindObjectsOfType<hud::TimedProgressBarAction>(true))
            if (a->nameOfAction == name) return a;
        return nullptr;
    }
    // Boots to the menu, plays bomb defuse on Subway and waits for the game stage with the local
    // attacker in control, carrying the defuser.
    void EnterTheRound() {
        ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
        engine::GameObject::Create("LoadIntoMatch")
            ->AddComponent<app_testing::RoutineHost>()
            ->StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(MatchType::Custom, MatchGameModeType::BombDefuse, true,
                                                                     "Subway", "Loading into Subway..."));
        ASSERT_TRUE(RunUntil([&] { return Mode("BombDefuseGamemode") && SceneLoaded("Subway_BombDefuse"); })) << Tail();
        ASSERT_TRUE(RunUntil([&] { return ClientState() == MatchState::GamePhase && Hands() && Hands()->currentUseable; },
                             8000, round_.Selecting()))
            << Tail();
        const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
        ASSERT_TRUE(local);
        ASSERT_EQ(local->side, PlayerSide::Attacker);
        ASSERT_TRUE(RunUntil([&] { return local->hasObjectiveUtility(); }, 400)) << "the attacker carries no defuser";
    }
    // Plays no round: answers the selection screen as the breach round does.
    breach_round::Driver round_{[this] { Frames(1, app_testing::kFrame); }, false};
};

TEST_F(PopupsInAMatch, TheBombsPlantButtonFollowsTheOperatorAndThePlantFillsTheHorizontalBar) {
    ASSERT_NO_FATAL_FAILURE(EnterTheRound());
    const auto bombs = engine::FindObjectsOfType<match::Bomb>();
    ASSERT_FALSE(bombs.empty());
    match::Bomb* bomb = bombs[0];
    auto* trigger = bomb->GetComponentInChildren<touch::ShowPopupOnColliderStayTrigger>();
    ASSERT_TRUE(trigger) << "the bomb in the match carries no volume trigger";
    touch::FixedHUDBase* button = PopupButton(PopupType::DefuseBomb);
    ASSERT_TRUE(button) << "no phone HUD button for the bomb";
    hud::TimedProgressBarAction* bar = Bar("HorizontalProgressBar");
    ASSERT_TRUE(bar && bar->img) << "the HUD scene has no horizontal bar";
    auto* toggle = bar->GetComponent<hud::HudElementToggle>();
    ASSERT_TRUE(toggle && toggle->element);
    engine::GameObject& shownBar = *toggle->element.get();

    const engine::Vector3 site = bomb->transform().position();
    const float floorY = MyOperator()->transform().position().y;
    const auto shown = [&] { return button->gameObject().activeSelf(); };

    // ---- far from the bomb and facing away: nothing offered
    Stand({site.x, floorY, site.z - 6}, 180, 0);
    PlayUntil([] { return false; }, 1);
    EXPECT_FALSE(shown()) << "the bomb's button shows far from it";

    // ---- outside its volume, looking at it: the popup ray finds it
    Stand({site.x, floorY, site.z - 2.0f}, 0, 30);
    EXPECT_TRUE(PlayUntil(shown, 2)) << "looking at the bomb does not show its button; bomb at (" << site.x << ", "
                                     << site.y << ", " << site.z << "), operator at y " << floorY << Tail();
    auto* scan = Me()->GetComponent<touch::PopupController>();
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->tempPopups.size(), 1u) << "the button did not come from the popup ray";
    EXPECT_EQ(scan->tempPopups[0].first.get(), trigger);
    // ---- looking away: the next scan misses and hides it
    Stand({site.x, floorY, site.z - 2.0f}, 180, 0);
    EXPECT_TRUE(PlayUntil([&] { return !shown(); }, 2)) << "looking away keeps the button";
    EXPECT_TRUE(scan->tempPopups.empty());

    // ---- standing in its volume (facing away): shown; stepping out: hidden
    Stand({site.x, floorY, site.z - 0.8f}, 180, 0);
    EXPECT_TRUE(PlayUntil(shown, 2)) << "standing by the bomb does not show its button" << Tail();
    Stand({site.x, floorY, site.z - 6}, 180, 0);
    EXPECT_TRUE(PlayUntil([&] { return !shown(); }, 2)) << "leaving the bomb keeps the button";

    // ---- the plant: the horizontal bar shows and fills while it runs, and hides when it ends
    EXPECT_FALSE(shownBar.activeSelf());
    auto* mode = dynamic_cast<match::BombDefuseGamemode*>(Mode("BombDefuseGamemode"));
    ASSERT_TRUE(mode);
    Stand({site.x, floorY, site.z - 1.2f}, 0, 20);
    Hands()->RequestDefusingBomb();
    ASSERT_TRUE(PlayUntil([&] { return shownBar.activeSelf(); }, 1)) << "the plant does not show the bar" << Tail();
    auto* handler = dynamic_cast<hud::TimedActionHandler*>(TimedActionHandler::instance());
    ASSERT_TRUE(handler) << "the match runs the core stand-in handler, not the HUD's";
    EXPECT_TRUE(handler->IsCurrentlyRunning("HorizontalProgressBar"));
    PlayUntil([] { return false; }, 1);
    const float early = bar->img->fillAmount();
    PlayUntil([] { return false; }, 1);
    const float later = bar->img->fillAmount();
    EXPECT_GT(early, 0.0f);
    EXPECT_GT(later, early) << "the bar does not fill";
    EXPECT_LT(later, 1.0f);
    EXPECT_TRUE(PlayUntil([&] { return !shownBar.activeSelf(); }, 6)) << "the bar stays after the plant";
    EXPECT_FALSE(handler->IsCurrentlyRunning("HorizontalProgressBar"));
    EXPECT_TRUE(PlayUntil([&] { return mode->isDefuserPlanted; }, 4)) << "the defuser was not planted" << Tail();
}

TEST_F(PopupsInAMatch, ADroppedDefuserOffersItsPickupWhileTheAttackerLooksAtIt) {
    ASSERT_NO_FATAL_FAILURE(EnterTheRound());
    touch::FixedHUDBase* button = PopupButton(PopupType::Pickup);
    ASSERT_TRUE(button) << "no phone HUD button for the pickup";
    const auto shown = [&] { return button->gameObject().activeSelf(); };
    auto* mode = dynamic_cast<match::BombDefuseGamemode*>(Mode("BombDefuseGamemode"));
    ASSERT_TRUE(mode);
    const float floorY = MyOperator()->transform().position().y;
    Hands()->DropInput();
    ASSERT_TRUE(PlayUntil([&] { return mode->isDefuserDropped && mode->empBombDefuser; }, 3))
        << "the defuser was not dropped" << Tail();
    match::DefuserObject* defuser = mode->empBombDefuser.get();
    auto* trigger = defuser->GetComponent<touch::ShowPopupOnTrigger>();
    ASSERT_TRUE(trigger);
    // The server's copy lands where the operator stood once its place arrives.
    PlayUntil([] { return false; }, 1);
    const engine::Vector3 at = defuser->transform().position();
    EXPECT_FALSE(shown());
    // Looking down at it from a step away: its pickup is offered; looking away: no longer. (The
    // camera swings forward about the feet as it pitches: at 60 degrees down the 1.5 m popup ray
    // meets the floor-level defuser about 1.7 m ahead.)
    Stand({at.x, floorY, at.z - 1.7f}, 0, 60);
    EXPECT_TRUE(PlayUntil(shown, 2)) << "looking at the dropped defuser does not offer its pickup; it lies at (" << at.x
                                     << ", " << at.y << ", " << at.z << ")" << Tail();
    auto* scan = Me()->GetComponent<touch::PopupController>();
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->tempPopups.size(), 1u);
    EXPECT_EQ(scan->tempPopups[0].first.get(), trigger);
    Stand({at.x, floorY, at.z - 1.7f}, 180, 0);
    EXPECT_TRUE(PlayUntil([&] { return !shown(); }, 2)) << "looking away keeps the pickup";
}

}  // namespace
