// The fortify control: its refusals and HUD notices, the build drawn without switch
// animations and the way back with them, release cancelling, a watching client's repeat and the
// bot's stand point. Virtual time; a zone 1.5 in front of the operator, which faces +z; a build
// commits when the zone's barricade raises its placed (or removed) event.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "support/recording_gameplay_ui.hpp"
#include "support/word_lookup.hpp"
#include "core/services/fortify_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/physics.hpp"
#include "engine/services.hpp"
#include "held_items_fixture.hpp"
#include "player/operator_controller.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace held_items;
using quelmark::gadgets::FortificationZone;

// Drives a weapon controller through its fortify entry points against a zone and barricade that
// each test builds, then checks the controller's state, the recorded HUD and the zone. TestRules
// answers the side and count questions through the service registered in SetUp, so a test steers
// refusals by editing its two containers. BuildItem and Zone prepare the scene, an attempt starts
// the switch, RunSwitch carries it through, Commit stands in for the barricade's animation event
// and Frames lets build time pass. isFortifying is set as soon as an attempt is accepted,
// isBuilding once the build item is in hand.
struct TestRules : IFortifyRules {
    std::vector<int32_t> sides{static_cast<int32_t>(PlayerSide::Attacker)};
    std::map<Fortifications, int32_t> left;
    bool SideMayFortify(int32_t side) const override {
        return std::find(sides.begin(), sides.end(), side) != sides.end();
    }
    // A kind absent from the map counts as 0, so clearing the map means no builds are left for any
    // kind.
    int32_t FortificationsLeft(Fortifications kind) const override {
        auto found = left.find(kind);
        return found == left.end() ? 0 : found->second;
    }
};

// Extends the held items fixture with an Attacker who holds a rifle, has two builds left of each
// kind listed in SetUp and carries no build item. A test must add the item itself, or the attempt
// ends as a missing build item.
class FortifyTest : public HeldItemsTest {
protected:
    void SetUp() override {
        HeldItemsTest::SetUp();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::Assets::ReloadManifest();
        entity->weaponController = wc;
        wc->local = std::make_shared<MatchPlayer>("me", "Me", false);
        wc->local->SetSide(PlayerSide::Attacker);
        rules.left = {{Fortifications::WINDOWBARRICADE, 2}, {Fortifications::DOORBARRICADE, 2},
                      {Fortifications::WALLBARRICADE, 2}, {Fortifications::HATCHBARRICADE, 2}};
        // The service is registered by address, so it points into this fixture and must be
        // released before the fixture goes.
        rulesToken = engine::RegisterService<IFortifyRules>(&rules);
        hud = engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
        // The arms animator: "InSwitch" stays set once fired (no transitions here).
        auto* armsObject = engine::GameObject::Create("arms");
        arms = armsObject->AddComponent<engine::Animator>();
        arms->SetController(engine::LoadAssetNow<engine::AnimatorController>("animators/OperatorArms"));
        entity->playerAnimators[AnimatorType::ARMS_ANIMATOR] = arms;
        rifle = Gun("rifle", UseableAttribute::Primary);
        Hold(rifle);
        // Drawing the rifle may already have fired the trigger, which would stay set; clearing it
        // here makes a later InSwitchFired() speak for the test's own switches.
        ResetInSwitch();
    }
    void TearDown() override {
        // Released ahead of the base teardown, while rules is still alive.
        rulesToken.Release();
        HeldItemsTest::TearDown();
    }

    // A zone of that kind 1.5 ahead; facing the operator unless behind.
    FortificationZone* Zone(Fortifications kind, bool behind = false, bool constructed = false) {
        auto* go = engine::GameObject::Create("zone");
        go->transform().SetPosition({0, 0, 1.5f});
        // The half turn about y points the zone's forward from +z to -z, towards the operator at
        // the origin. Left unturned, the zone looks the same way as the operator, who then stands
        // behind it.
        if (!behind) go->transform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
        // With 0.2 of depth around z = 1.5 the near face lies at z = 1.4: inside a checkDistance
        // of 2, outside one of 1.
        go->AddComponent<engine::BoxCollider>()->SetSize({2, 4, 0.2f});
        auto* barricade = engine::GameObject::Create("barricade");
        barricade->transform().SetParent(&go->transform(), false);
        barricade->AddComponent<FortificationAnimEventListeners>();
        barricade->SetActive(false);
        auto* zone = go->AddComponent<FortificationZone>();
        zone->fortification = kind;
        zone->constructed = constructed;
        zone->fortificationObject = barricade;
        // The zone was moved and sized after creation; the sync brings the physics scene up to
        // date before a test looks for the zone.
        engine::Physics::SyncTransforms();
        return zone;
    }
    // The barricade's animation reaching its placed (true) or removed (false) event.
    static void Commit(FortificationZone& zone, bool placed) {
        // The barricade starts inactive, so the search has to include inactive objects (true).
        // Calling the relay directly raises the event at a moment the test picks, without playing
        // an animation.
        auto* relay = zone.fortificationObject->GetComponentInChildren<FortificationAnimEventListeners>(true);
        if (placed) relay->FortificationPlaced();
        else relay->FortificationRemoved();
    }
    // One duration serves for both building and tearing down, so a test waits equally long either
    // way. The item is put in the controller's fortifications list but not in the hands; the
    // fortify attempt has to find it by kind and switch to it.
    quelmark::gadgets::FortificationUseable* BuildItem(Fortifications kind, float seconds = 2) {
        auto* build = Item<quelmark::gadgets::FortificationUseable>("build" + std::to_string(static_cast<int>(kind)));
        build->fortification = kind;
        build->deploySpeed = seconds;
        build->removeSpeed = seconds;
        build->playerEntity = entity;
        wc->fortifications.emplace_back(build);
        return build;
    }
    void ResetInSwitch() { arms->ResetTrigger("InSwitch"); }
    bool InSwitchFired() const { return arms->GetBool("InSwitch"); }
    std::string LastBanner() const { return hud->banners().empty() ? std::string() : hud->banners().back().text; }
    // With no banner the result is -100, which differs from the -1 of a banner without a key, so a
    // notice that never appeared cannot pass for an unkeyed one.
    int LastKey() const { return hud->banners().empty() ? -100 : hud->banners().back().languageKey; }

    TestRules rules;
    engine::ServiceToken rulesToken;
    RecordingGameplayUIManager* hud = nullptr;
    engine::Animator* arms = nullptr;
    Weapon* rifle = nullptr;
};

TEST_F(FortifyTest, RefusedAttemptsShowTheirNoticeAndDrawNothing) {
    struct Case {
        Fortifications kind;
        bool behind;
        bool constructed;
        int32_t left;
        std::string text;
        int key;
    };
    // Each row leaves one reason to refuse: the direction and tear-down rows keep 2 builds left,
    // while the rows with 0 left face the operator and are not constructed. A key of -1 marks text
    // sent without a key, and just those rows compare the banner's text.
    const Case cases[] = {
        {Fortifications::WINDOWBARRICADE, true, false, 2, "Wrong Direction", 165},
        {Fortifications::WALLBARRICADE, true, false, 2, "Wrong Direction", 165},
        {Fortifications::WALLBARRICADE, false, true, 2, "This cannot be torn down", 163},
        {Fortifications::HATCHBARRICADE, false, true, 2, "This cannot be torn down", 163},
        {Fortifications::DOORBARRICADE, false, false, 0, std::string(WeaponController::kNoneLeftText) + "DOORBARRICADE", -1},
        {Fortifications::HATCHBARRICADE, false, false, 0, std::string(WeaponController::kNoneLeftText) + "HATCHBARRICADE", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + FortificationsName(c.kind));
        BuildItem(c.kind);
        rules.left[c.kind] = c.left;
        FortificationZone* zone = Zone(c.kind, c.behind, c.constructed);
        wc->FortifyFromInput();
        // A keyed notice shows that key's text in the player's language.
        EXPECT_EQ(wc->lastNotice, c.text);
        if (c.key < 0) {
            EXPECT_EQ(LastBanner(), c.text);
        }
        EXPECT_EQ(LastKey(), c.key);
        EXPECT_FALSE(wc->isFortifying);
        EXPECT_FALSE(wc->IsSwitching());
        // Without this the old zone would stay at the same spot as the next row's zone and could
        // be hit in its place.
        engine::DestroyImmediate(&zone->gameObject());
    }
    // A door may be fortified from either side.
    BuildItem(Fortifications::DOORBARRICADE);
    // The loop ended with 0 doors left; one is needed here so that the count cannot refuse the
    // attempt and the direction alone is tested.
    rules.left[Fortifications::DOORBARRICADE] = 1;
    Zone(Fortifications::DOORBARRICADE, true);
    // The recorder still holds the loop's banners, so the check is that the number does not grow.
    const size_t banners = hud->banners().size();
    wc->FortifyFromInput();
    EXPECT_TRUE(wc->isFortifying);
    EXPECT_EQ(hud->banners().size(), banners);
}

// The window zone faces the operator, has builds left and a matching item, so apart from the state
// set by the case the attempt would go through. Undoing each state before the next case keeps the
// reasons separate.
TEST_F(FortifyTest, SilentRefusalsLeaveEverythingAsItWas) {
    quelmark::gadgets::FortificationUseable* build = BuildItem(Fortifications::WINDOWBARRICADE);
    FortificationZone* zone = Zone(Fortifications::WINDOWBARRICADE);
    struct Case {
        const char* what;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"not in control", [&] { wc->mine = false; }, [&] { wc->mine = true; }},
        {"grappling", [&] { mc->Set_isGrappling(true); }, [&] { mc->Set_isGrappling(false); }},
        {"knocked out", [&] { mc->_isKnockedOut = true; }, [&] { mc->_isKnockedOut = false; }},
        {"already fortifying", [&] { wc->isFortifying = true; }, [&] { wc->isFortifying = false; }},
        {"debug loadout", [&] { wc->startDebug = true; }, [&] { wc->startDebug = false; }},
        {"side may not fortify", [&] { rules.sides.clear(); }, [&] { rules.sides = {1}; }},
        {"a bot works on the zone", [&] { zone->inAiUse = true; }, [&] { zone->inAiUse = false; }},
        {"nothing in reach", [&] { wc->checkDistance = 1; }, [&] { wc->checkDistance = 2; }},
        // Last: the zone's component goes, its collider stays.
        {"hit without a zone", [&] { engine::DestroyImmediate(zone); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        // Read after set(), because one case turns isFortifying on itself; the attempt must leave
        // the value as found, not make it false.
        const bool fortifying = wc->isFortifying;
        wc->FortifyFromInput();
        EXPECT_EQ(wc->isFortifying, fortifying);
        EXPECT_FALSE(wc->IsSwitching());
        EXPECT_TRUE(hud->banners().empty());
        c.undo();
    }
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    EXPECT_FALSE(build->isBuilding);
}

TEST_F(FortifyTest, BuildDrawsWithoutSwitchAnimationsAndComesBackWithThem) {
    quelmark::gadgets::FortificationUseable* build = BuildItem(Fortifications::WINDOWBARRICADE, 2);
    FortificationZone* zone = Zone(Fortifications::WINDOWBARRICADE);
    int completed = 0;
    BuildingCompletedEvent::Listener onCompleted([&] { ++completed; });
    wc->buildingCompletedEvent.AddListener(onCompleted);
    wc->FortifyFromInput();
    EXPECT_TRUE(wc->isFortifying);
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), std::optional<bool>(false));
    EXPECT_EQ(hud->buttonVisible("SwitchToCCTV"), std::optional<bool>(false));
    // Carries the switch to the build item to its end; the build starts there, not at the key
    // press.
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), build);
    EXPECT_TRUE(build->isBuilding);
    EXPECT_FALSE(InSwitchFired()) << "the build item comes in without switch animations";
    // Fire, reload and other switches wait for the build.
    wc->SwitchUseable(rifle, false, false);
    EXPECT_FALSE(wc->IsSwitching());
    wc->FortifyFromInput();
    EXPECT_EQ(completed, 0);

    Frames(30);
    // Comes well before the 2 seconds are over, which separates the two effects: the event changes
    // the zone, the elapsed time frees the holder and raises the completed event.
    Commit(*zone, true);
    EXPECT_TRUE(zone->constructed) << "built at the placed event";
    EXPECT_TRUE(wc->isFortifying) << "the holder stays until the build time passes";
    Frames(130);  // the build time passes
    EXPECT_FALSE(wc->isFortifying);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), std::optional<bool>(true));
    EXPECT_EQ(hud->buttonVisible("SwitchToCCTV"), std::optional<bool>(true));
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    EXPECT_TRUE(InSwitchFired()) << "the way back plays the switch";

    // A constructed window is torn down with the same item, with no count needed.
    rules.left[Fortifications::WINDOWBARRICADE] = 0;
    // The zone is constructed now, so the same control removes it. A count of 0 would refuse a new
    // build, but does not matter here; completed goes from 1 to 2 because a removal raises the
    // event as well.
    wc->FortifyFromInput();
    RunSwitch();
    Frames(30);
    Commit(*zone, false);
    Frames(130);
    EXPECT_FALSE(zone->constructed);
    EXPECT_EQ(completed, 2);
}

TEST_F(FortifyTest, ReleasingTheControlCancelsTheBuildAndBringsTheMainItemBack) {
    // The build lasts 5 seconds so that the cancel after 30 frames falls in the middle of it.
    quelmark::gadgets::FortificationUseable* build = BuildItem(Fortifications::DOORBARRICADE, 5);
    FortificationZone* zone = Zone(Fortifications::DOORBARRICADE);
    auto* popups = op->AddComponent<PopupController>();
    wc->CancelFortify();
    EXPECT_EQ(popups->forcedUpdates, 0) << "nothing to cancel with the rifle held";
    wc->FortifyFromInput();
    RunSwitch();
    ASSERT_TRUE(build->isBuilding);
    Frames(30);
    const int forcedBefore = popups->forcedUpdates;  // the build item's own draw refreshes them too
    // The build and the fortifying state end within the call itself; the rifle needs the RunSwitch
    // that follows to be back in hand.
    wc->CancelFortify();
    EXPECT_FALSE(build->isBuilding);
    EXPECT_FALSE(wc->isFortifying);
    EXPECT_EQ(popups->forcedUpdates, forcedBefore + 1);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // A long wait first shows that no leftover timer finishes the build; the late placed event
    // then shows that no leftover listener does.
    Frames(400);
    EXPECT_FALSE(zone->constructed) << "a cancelled build builds nothing";
    Commit(*zone, true);
    EXPECT_FALSE(zone->constructed) << "the cancelled build listens to the barricade no more";
}

TEST_F(FortifyTest, MissingBuildItemIsLoggedAndNothingChanges) {
    // The hatch has 2 builds left and faces the operator, so the lack of a hatch item is what
    // stops the attempt; the door item proves that another kind is not taken instead.
    Zone(Fortifications::HATCHBARRICADE);
    BuildItem(Fortifications::DOORBARRICADE);
    testing_support::LogCapture log;
    wc->FortifyFromInput();
    EXPECT_TRUE(log.Contains("Build Gadget does not exist in Players Inventory"));
    EXPECT_FALSE(wc->isFortifying);
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // Comparing with an optional that holds true also fails on an empty one, so the recorder must
    // report both buttons as shown.
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), std::optional<bool>(true));
    EXPECT_EQ(hud->buttonVisible("SwitchToCCTV"), std::optional<bool>(true));
}

// The build item's switch can be refused (here: no charges left on it); the holder must not
// stay fortifying, or fire, reload and switches would be refused from then on.
TEST_F(FortifyTest, RefusedSwitchToTheBuildItemLeavesTheHolderFree) {
    quelmark::gadgets::FortificationUseable* build = BuildItem(Fortifications::DOORBARRICADE);
    // This is the charge count on the item itself. The rules still report 2 doors left, so the
    // attempt passes those checks and fails at the switch.
    build->SetCurrentAmmo(0);
    Zone(Fortifications::DOORBARRICADE);
    wc->FortifyFromInput();
    EXPECT_FALSE(wc->isFortifying);
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), std::optional<bool>(true));
    EXPECT_EQ(hud->buttonVisible("SwitchToCCTV"), std::optional<bool>(true));
    // Had isFortifying been left on, this request would be refused like the one made during a
    // running build.
    wc->SwitchUseable(nullptr, false, false);
    EXPECT_TRUE(wc->IsSwitching()) << "other switches still go";
}

// The zone's object goes while the held item switches out: no build starts on it and the
// main item comes back.
TEST_F(FortifyTest, ZoneDestroyedDuringTheSwitchBuildsNothing) {
    // Half a second of putting the rifle away leaves a gap between the accepted attempt and the
    // start of the build; the 5 frames below land inside it.
    rifle->SwitchFromTime = 0.5f;
    quelmark::gadgets::FortificationUseable* build = BuildItem(Fortifications::DOORBARRICADE, 2);
    FortificationZone* zone = Zone(Fortifications::DOORBARRICADE);
    int completed = 0;
    BuildingCompletedEvent::Listener onCompleted([&] { ++completed; });
    wc->buildingCompletedEvent.AddListener(onCompleted);
    wc->FortifyFromInput();
    ASSERT_TRUE(wc->isFortifying);
    Frames(5);
    engine::DestroyImmediate(&zone->gameObject());
    // Two runs: one for the switch under way, one for the return to the rifle.
    RunSwitch();
    RunSwitch();
    EXPECT_FALSE(build->isBuilding);
    EXPECT_FALSE(wc->isFortifying);
    // The completed event is raised although nothing was built, so whoever waits for the end of
    // the attempt is not left waiting.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), std::optional<bool>(true));
    EXPECT_EQ(wc->currentUseable.get(), rifle);
}

// A toggle-back while the held item switches out stops the way to the build item: the holder
// is free again and the next attempt builds.
TEST_F(FortifyTest, CancelledSwitchToTheBuildItemEndsFortifying) {
    rifle->SwitchFromTime = 0.5f;
    quelmark::gadgets::FortificationUseable* build = BuildItem(Fortifications::DOORBARRICADE, 2);
    Zone(Fortifications::DOORBARRICADE);
    wc->FortifyFromInput();
    ASSERT_TRUE(wc->isFortifying);
    Frames(5);
    // Undoes everything the attempt set up in the same call: the fortifying state is cleared and
    // the drone and CCTV buttons return before any further frame runs.
    wc->SwitchToUseableFromInput();
    EXPECT_FALSE(wc->isFortifying);
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), std::optional<bool>(true));
    EXPECT_EQ(hud->buttonVisible("SwitchToCCTV"), std::optional<bool>(true));
    RunSwitch();
    // Extra frames after the switch would expose a build that starts late from the abandoned
    // attempt.
    Frames(60);
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    EXPECT_FALSE(build->isBuilding);
    // The zone and the item are untouched, so a second attempt must work in full, up to a running
    // build.
    wc->FortifyFromInput();
    EXPECT_TRUE(wc->isFortifying);
    RunSwitch();
    EXPECT_TRUE(build->isBuilding);
}

// Text 162 comes from the word lookup, so it follows the player's language.
TEST_F(FortifyTest, NoneLeftNoticeUsesTheWordLookup) {
    // The stub answers key 162 alone and gives an empty string for the others. The expected notice
    // is that text with the kind's name appended: "Keine Verstaerkungen: " + "DOORBARRICADE".
    testing_support::SetWords([](int32_t key) { return key == 162 ? std::string("Keine Verstaerkungen: ") : std::string(); });
    BuildItem(Fortifications::DOORBARRICADE);
    rules.left[Fortifications::DOORBARRICADE] = 0;
    Zone(Fortifications::DOORBARRICADE);
    wc->FortifyFromInput();
    // The lookup is set through a free function and not through the fixture, so the test puts it
    // back itself.
    testing_support::SetWords(nullptr);
    EXPECT_EQ(wc->lastNotice, "Keine Verstaerkungen: DOORBARRICADE");
    EXPECT_EQ(LastBanner(), "Keine Verstaerkungen: DOORBARRICADE");
}

TEST_F(FortifyTest, WatchingClientRepeatsTheOwnersBuildWithoutTheChecks) {
    // The watched operator's copy: not this player's, watched in first person.
    wc->mine = false;
    auto* netObject = engine::GameObject::Create("operator net");
    netObject->SetActive(false);
    auto* net = netObject->AddComponent<player::OperatorController>();
    net->SetSpectatingObject(true);
    entity->operatorNetwork = net;
    quelmark::gadgets::FortificationUseable* build = BuildItem(Fortifications::WINDOWBARRICADE);
    Zone(Fortifications::WINDOWBARRICADE, true);  // behind, and no builds left: the owner checked
    // For the owner this scene would be refused twice over, by direction and by count. The repeat
    // must go ahead regardless and show no notice.
    rules.left.clear();
    wc->AltClientFortify();
    EXPECT_FALSE(wc->isFortifying) << "only a client watching the owner repeats";
    wc->local->UpdateSpectating(true);
    {
        // A hit on something that is no zone: nothing, not even a log line.
        auto* wall = engine::GameObject::Create("wall");
        // Its near face at z = 0.9 comes before the zone's at 1.4, so the wall is what gets hit.
        wall->transform().SetPosition({0, 0, 1.0f});
        wall->AddComponent<engine::BoxCollider>()->SetSize({2, 4, 0.2f});
        engine::Physics::SyncTransforms();
        testing_support::LogCapture log;
        wc->AltClientFortify();
        EXPECT_FALSE(wc->isFortifying);
        EXPECT_FALSE(wc->IsSwitching());
        EXPECT_FALSE(log.Contains("Build Gadget does not exist in Players Inventory"));
        engine::DestroyImmediate(wall);
        // Takes the wall out of the physics scene, so that the next call reaches the zone behind
        // it.
        engine::Physics::SyncTransforms();
    }
    wc->AltClientFortify();
    EXPECT_TRUE(wc->isFortifying);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), build);
    EXPECT_TRUE(build->isBuilding);
    EXPECT_TRUE(hud->banners().empty());
}

TEST_F(FortifyTest, BotStandsOnItsSideOfTheZoneAndClaimsIt) {
    quelmark::gadgets::FortificationUseable* build = BuildItem(Fortifications::DOORBARRICADE);
    FortificationZone* zone = Zone(Fortifications::DOORBARRICADE);  // faces the operator (-z)
    int completed = 0;
    BuildingCompletedEvent::Listener onCompleted([&] { ++completed; });
    wc->buildingCompletedEvent.AddListener(onCompleted);
    // The stand point lies 0.65 from the zone's centre on the side where the operator is: z = 1.5
    // - 0.65 = 0.85 from the origin, and 1.5 + 0.65 = 2.15 once the operator is at z = 4.
    const engine::Vector3 stand = wc->BuildFortificationPosOffset(*zone);
    EXPECT_NEAR(stand.x, 0, 1e-4);
    EXPECT_NEAR(stand.z, 1.5f - 0.65f, 1e-4);
    op->transform().SetPosition({0, 0, 4});
    EXPECT_NEAR(wc->BuildFortificationPosOffset(*zone).z, 1.5f + 0.65f, 1e-4) << "the other side";
    op->transform().SetPosition({0, 0, 0});

    // Turned down without raising the completed event, unlike the refusals of a bot's request at
    // the end of this test.
    EXPECT_FALSE(wc->AIFortify(zone)) << "players do not take the bot task";
    EXPECT_EQ(completed, 0);
    entity->isAI = true;
    EXPECT_TRUE(wc->AIFortify(zone));
    EXPECT_TRUE(zone->inAiUse);
    EXPECT_TRUE(wc->isFortifying);
    RunSwitch();
    EXPECT_TRUE(build->isBuilding);
    // This refusal raises no completed event either: the count of 2 further down is made up of the
    // finished build and the request for the claimed zone.
    EXPECT_FALSE(wc->AIFortify(zone)) << "already fortifying";
    Commit(*zone, true);
    Frames(130);
    EXPECT_TRUE(zone->constructed);
    // The claim taken when the task was accepted is given back when the build ends, so the zone
    // does not stay blocked for others.
    EXPECT_FALSE(zone->inAiUse);
    RunSwitch();

    // A zone another bot works on: the task ends at once.
    zone->inAiUse = true;
    // A bot's request that cannot start still raises the completed event, so its task ends instead
    // of waiting for a build. The count goes from 1 to 2 here and to 3 for the null zone.
    EXPECT_FALSE(wc->AIFortify(zone));
    EXPECT_FALSE(wc->isFortifying);
    EXPECT_EQ(completed, 2);
    // A request without a zone ends the same way.
    EXPECT_FALSE(wc->AIFortify(nullptr));
    EXPECT_EQ(completed, 3);
}

}  // namespace
