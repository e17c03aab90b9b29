// The match HUD manager on engine objects in virtual time: the timer text from the clock, the
// hit marker's colours, the damage pointer's holder, the kill feed's entries under their panel
// (newest first, gone after 5 s, a killer-less death) and the kill popup's triggers.

#include "hud/screens/match_hud_manager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "platform/audio_studio.hpp"
#include "engine/transform.hpp"
#include "engine/rich_text.hpp"
#include "engine/ui.hpp"
#include "core/audio/subtitle_events.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::hud {
namespace {

// Each test starts with one live manager whose references are unset, and wires in just the objects
// it needs. The manager is a component of an engine object, so the raw pointer here owns nothing.
class MatchHudManagerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        hud = engine::GameObject::Create("hud")->AddComponent<MatchGameplayUIManager>();
    }
    // The id and the name are set apart because the manager uses them for different things: the id
    // is matched with the local player's, the name is what the feed and the popup print.
    static MatchPlayerPtr Player(const char* id, const char* name) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        p->playerName = name;
        return p;
    }
    MatchGameplayUIManager* hud = nullptr;
};

TEST_F(MatchHudManagerTest, TimerTextFollowsTheClock) {
    hud->timerText = engine::Ref<engine::Text>(engine::GameObject::Create("timer")->AddComponent<engine::Text>());
    // The clock is cut to whole seconds and split into two padded fields: 75.4 s is 1 minute and
    // 15 s, so "01:15", and 7.2 s gives "00:07".
    hud->time = 75.4f;
    // The text is written in the frame update, so setting the time shows nothing until a frame has
    // run.
    Frames(1);
    EXPECT_EQ(hud->timerText->text, "01:15");
    hud->time = 7.2f;
    Frames(1);
    EXPECT_EQ(hud->timerText->text, "00:07");
}

TEST_F(MatchHudManagerTest, AnOpenSelectionHidesTheMobileHudAndTakesTheClockOnItsTimer) {
    hud->timerText = engine::Ref<engine::Text>(engine::GameObject::Create("timer")->AddComponent<engine::Text>());
    hud->mobileHUDEntity = engine::Ref<engine::GameObject>(engine::GameObject::Create("mobile"));
    auto* go = engine::GameObject::Create("selection");
    // The object stays inactive until the screen's fields are filled in, so the screen starts up
    // with them in place.
    go->SetActive(false);
    auto* screen = go->AddComponent<match::SelectionUIManager>();
    screen->stageListsAsset = {};
    screen->timerText = engine::Ref<engine::Text>(engine::GameObject::Create("selectionTimer")->AddComponent<engine::Text>());
    go->SetActive(true);
    hud->time = 75.4f;
    Frames(1);
    match::InitializeSelection open;
    open.Invoke();
    // The test never hands the screen to the manager, so the manager has found it by itself on the
    // event.
    EXPECT_EQ(hud->selectionScreen.get(), screen);
    EXPECT_FALSE(hud->mobileHUDEntity->activeSelf());
    Frames(1);
    // The selection's timer shows bare whole seconds, without minutes: 75.4 becomes "75" and 7.2
    // becomes "07".
    EXPECT_EQ(screen->timerText->text, "75");
    hud->time = 7.2f;
    Frames(1);
    EXPECT_EQ(screen->timerText->text, "07");
    // The HUD's own timer stands still while the selection is open, so it keeps "01:15" although
    // the clock is at 7.2.
    EXPECT_EQ(hud->timerText->text, "01:15");
    match::DeInitializeSelection close;
    close.Invoke();
    Frames(1);
    // Closing hands the clock back to the HUD's timer, and the selection's timer keeps its last
    // text.
    EXPECT_EQ(hud->timerText->text, "00:07");
    EXPECT_EQ(screen->timerText->text, "07");
}

// The closed screen stays in its scene but draws nothing and takes no pointer; opening it
// shows it again.
TEST_F(MatchHudManagerTest, AClosedSelectionScreenDrawsNothingUntilItOpensAgain) {
    auto* go = engine::GameObject::Create("selection");
    go->SetActive(false);
    auto* screen = go->AddComponent<match::SelectionUIManager>();
    screen->stageListsAsset = {};
    go->SetActive(true);
    Frames(1);
    match::InitializeSelection open;
    match::DeInitializeSelection close;
    open.Invoke();
    // The test adds no CanvasGroup itself, so the group found here was put on the object by the
    // code under test.
    auto* group = go->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(group->blocksRaycasts);
    close.Invoke();
    // The object must stay active when closed, so the hiding is done through the group. Alpha 0 by
    // itself would leave an unseen screen that still catches the pointer, which is why the raycast
    // flag is checked too.
    EXPECT_TRUE(go->activeSelf());
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
    open.Invoke();
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(group->interactable);
}

TEST_F(MatchHudManagerTest, TheCompassShowsTheRoomTheAudioRoomsNamed) {
    auto* compass = engine::GameObject::Create("compass")->AddComponent<HUDCompass>();
    compass->compassRoomText = engine::Ref<engine::Text>(engine::GameObject::Create("room")->AddComponent<engine::Text>());
    hud->hudCompass = engine::Ref<HUDCompass>(compass);
    hud->compassRoomText = "Ticket Hall";
    Frames(1);
    EXPECT_EQ(compass->compassRoomText->text, "Ticket Hall");
    // An empty room name has to reach the compass as well, or it would go on showing the last
    // room.
    hud->compassRoomText.clear();
    Frames(1);
    EXPECT_TRUE(compass->compassRoomText->text.empty());
}

TEST_F(MatchHudManagerTest, HitMarkerRedOnAHeadHitWhiteOnABodyHitThenGone) {
    auto* image = engine::GameObject::Create("hitmarker")->AddComponent<engine::Image>();
    hud->hitMarkerImage = engine::Ref<engine::Image>(image);
    Frames(1);
    EXPECT_FLOAT_EQ(image->color.a, 0);
    hud->PulseHitMarker(true);
    Frames(1);
    // Green and blue tell the two colours apart: both are 0 for red and both are 1 for white.
    EXPECT_FLOAT_EQ(image->color.g, 0);
    EXPECT_FLOAT_EQ(image->color.b, 0);
    EXPECT_GT(image->color.a, 0.9f);
    // This pulse comes one frame after the red one, which has barely begun to fade, so a new hit
    // must replace the colour of a marker still on show.
    hud->PulseHitMarker(false);
    Frames(1);
    EXPECT_FLOAT_EQ(image->color.g, 1);
    EXPECT_FLOAT_EQ(image->color.b, 1);
    Frames(30);  // 0.5 s: dissolved
    EXPECT_FLOAT_EQ(image->color.a, 0);
}

TEST_F(MatchHudManagerTest, HitPointerShowsTowardTheShooterAndHidesAfterThreeSeconds) {
    auto* holderObject = engine::GameObject::Create("pointer");
    holderObject->SetActive(false);
    hud->hitPointerHolder = engine::Ref<engine::RectTransform>(&engine::EnsureRectTransform(*holderObject));
    auto* victim = engine::GameObject::Create("victim");
    // The shooter is 10 units along x from an unturned victim at the origin, which gives an angle
    // of 90. The call also has to switch on the holder that the test left inactive.
    hud->RenderHitImage({10, 0, 0}, victim);
    EXPECT_TRUE(holderObject->activeSelf());
    EXPECT_FLOAT_EQ(hud->pointers.hit.angle, 90);
    // At 60 frames a second, 170 frames are about 2.8 s, just short of the limit, and 20 more
    // bring it to about 3.2 s.
    Frames(170);
    EXPECT_TRUE(holderObject->activeSelf());
    Frames(20);
    EXPECT_FALSE(holderObject->activeSelf());
}

TEST_F(MatchHudManagerTest, KillFeedEntriesNewestFirstAndGoneAfterFiveSeconds) {
    auto* panel = engine::GameObject::Create("panel");
    auto* entry = engine::GameObject::Create("entry");
    entry->SetActive(false);
    entry->AddComponent<KillFeedEntryManager>();
    hud->killFeedEntryPrefab = engine::Ref<engine::GameObject>(entry);
    hud->killFeedPanel = engine::Ref<engine::Transform>(&panel->transform());

    // The event carries the victim first and the killer second, so alice is the offender here.
    match::OnPlayerDiedEvent().Invoke(Player("b", "bob"), Player("a", "alice"), "rifle", engine::Vector3{});
    Frames(60);
    match::OnPlayerDiedEvent().Invoke(Player("c", "carol"), nullptr, "", engine::Vector3{});  // no killer
    // The panel's children and the feed's own list are both counted, because an entry has to come
    // and go in the two together.
    ASSERT_EQ(panel->transform().childCount(), 2u);
    ASSERT_EQ(hud->killFeed.entries().size(), 2u);
    EXPECT_TRUE(hud->killFeed.entries()[0].fellDown);
    EXPECT_EQ(hud->killFeed.entries()[0].offenderText, "");
    // The name is put in capitals and then escaped, so that characters in a player's name are not
    // read as rich text markup.
    EXPECT_EQ(hud->killFeed.entries()[1].offenderText, engine::EscapeMarkup("ALICE"));
    // The first entry is now 60 + 250 = 310 frames old, about 5.2 s, while the second is at 250
    // frames, about 4.2 s, and stays.
    Frames(250);  // the first entry is past 5 s
    EXPECT_EQ(panel->transform().childCount(), 1u);
    EXPECT_EQ(hud->killFeed.entries().size(), 1u);
    // This takes the second entry to 320 frames, about 5.3 s.
    Frames(70);
    EXPECT_EQ(panel->transform().childCount(), 0u);
}

TEST_F(MatchHudManagerTest, KillPopupForTheLocalPlayersKillsIntroThenOutroEach) {
    // A kill counts as the local player's when the killer's id equals this one. The id is shared
    // static state, so the test empties it again at its end.
    StormvaleNetwork::SetPlayfabId("me");
    hud->killPopText = engine::Ref<engine::Text>(engine::GameObject::Create("pop")->AddComponent<engine::Text>());
    match::OnPlayerDiedEvent().Invoke(Player("b", "bob"), Player("me", "me"), "rifle", engine::Vector3{});
    EXPECT_EQ(hud->killPopText->text, "KILLED " + engine::EscapeMarkup("BOB"));
    Frames(60);
    match::OnPlayerDiedEvent().Invoke(Player("c", "carol"), Player("me", "me"), "rifle", engine::Vector3{});
    match::OnPlayerDiedEvent().Invoke(Player("d", "dave"), Player("x", "x"), "rifle", engine::Vector3{});  // not mine
    EXPECT_EQ(hud->popupTriggers(), (std::vector<std::string>{"Intro", "Intro"}));
    // Each kill has its own outro 2 s after its intro, and a later kill does not cancel an earlier
    // one. The first kill is now 121 frames old and has its outro; the second, at 61 frames, gets
    // its own after the next 60.
    Frames(61);
    EXPECT_EQ(hud->popupTriggers(), (std::vector<std::string>{"Intro", "Intro", "Outro"}));
    Frames(60);
    EXPECT_EQ(hud->popupTriggers(), (std::vector<std::string>{"Intro", "Intro", "Outro", "Outro"}));
    StormvaleNetwork::SetPlayfabId("");
}

TEST_F(MatchHudManagerTest, AWeaponTheItemDatabaseDoesNotHoldLeavesTheIconAsItIs) {
    auto* entry = engine::GameObject::Create("entry")->AddComponent<KillFeedEntryManager>();
    auto* icon = engine::GameObject::Create("icon")->AddComponent<engine::Image>();
    // The icon starts with a sprite so that a lookup clearing it would be noticed; an unknown id
    // and an empty id must both keep this same sprite.
    icon->sprite = std::make_shared<engine::Sprite>();
    const auto before = icon->sprite;
    entry->weaponIconImage = engine::Ref<engine::Image>(icon);
    entry->ShowWeaponIcon("no-such-weapon");
    entry->ShowWeaponIcon("");
    EXPECT_EQ(icon->sprite, before);
}

TEST_F(MatchHudManagerTest, HitAndKillSoundsCriticalOnAHeadHitAndAHeadShotKill) {
    platform::RecordingAudioService& audio = platform::UseRecordingAudio();
    StormvaleNetwork::SetPlayfabId("me");
    hud->hitMarkerSound.eventPath = "event:/hit";
    hud->critMarkerSound.eventPath = "event:/crit";
    hud->KillShotSound.eventPath = "event:/kill";
    hud->headShotKillSound.eventPath = "event:/headshot";
    hud->PulseHitMarker(false);
    hud->PulseHitMarker(true);
    MatchPlayerPtr head = Player("b", "bob");
    // The headshot flag is read from the victim, as the death event has no argument for it.
    head->killedByHeadshot = true;
    match::OnPlayerDiedEvent().Invoke(head, Player("me", "me"), "rifle", engine::Vector3{});
    match::OnPlayerDiedEvent().Invoke(Player("c", "carol"), Player("me", "me"), "rifle", engine::Vector3{});
    match::OnPlayerDiedEvent().Invoke(Player("d", "dave"), Player("x", "x"), "rifle", engine::Vector3{});  // not mine
    std::vector<std::string> played;
    for (const auto& shot : audio.oneShots()) played.push_back(shot.eventPath);
    // Each hit or kill plays one sound, the critical one in place of the plain one and not on top
    // of it. The other player's kill adds nothing.
    EXPECT_EQ(played, (std::vector<std::string>{"event:/hit", "event:/crit", "event:/headshot", "event:/kill"}));
    StormvaleNetwork::SetPlayfabId("");
}

TEST_F(MatchHudManagerTest, SubtitleLinesFadeOnTheirContainersNewestAtTheBottom) {
    auto* manager = engine::GameObject::Create("hud2");
    // A second manager is built because the line containers must be set before it becomes active:
    // their canvas groups are expected right after activation, before a frame runs, and the
    // fixture's manager is already live.
    manager->SetActive(false);
    auto* m = manager->AddComponent<MatchGameplayUIManager>();
    engine::GameObject* lines[2];
    for (int i = 0; i < 2; ++i) {
        lines[i] = engine::GameObject::Create(i == 0 ? "line1" : "line2");
        auto* text = engine::GameObject::Create("text")->AddComponent<engine::Text>();
        text->transform().SetParent(&lines[i]->transform(), false);
        text->rectTransform().SetSizeDelta({200, 30});
    }
    m->subtitle1GO = engine::Ref<engine::GameObject>(lines[0]);
    m->subtitle2GO = engine::Ref<engine::GameObject>(lines[1]);
    manager->SetActive(true);
    hud->gameObject().SetActive(false);  // one manager hears the events
    ASSERT_NE(lines[0]->GetComponent<engine::CanvasGroup>(), nullptr);
    EXPECT_FLOAT_EQ(lines[0]->GetComponent<engine::CanvasGroup>()->alpha, 0);

    PlaySubtitleEvent().Invoke(1, 2.0f);
    Frames(30);  // sized, then half way through the fade-in
    const float first = lines[0]->GetComponent<engine::CanvasGroup>()->alpha;
    EXPECT_GT(first, 0.5f);
    PlaySubtitleEvent().Invoke(2, 2.0f);
    EXPECT_FLOAT_EQ(engine::EnsureRectTransform(*lines[1]).anchoredPosition.y, -50);  // below the first
    PlaySubtitleEvent().Invoke(3, 2.0f);  // queued; the oldest fades out at once
    // There are two containers, so a third line has to wait until the oldest has faded out.
    EXPECT_EQ(m->subtitles.queued().size(), 1u);
    Frames(40);
    EXPECT_EQ(m->subtitles.queued().size(), 0u);
    EXPECT_EQ(m->subtitles.lines()[0].translationID, 3);
    EXPECT_FLOAT_EQ(engine::EnsureRectTransform(*lines[0]).anchoredPosition.y, -50);  // now the bottom line
    EXPECT_FLOAT_EQ(engine::EnsureRectTransform(*lines[1]).anchoredPosition.y, 0);
}

}  // namespace
}  // namespace quelmark::hud
