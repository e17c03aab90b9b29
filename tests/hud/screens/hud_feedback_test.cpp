/*
 * Checks the HUD's feedback on hits, kills, deaths and remaining time without an engine fixture:
 * the objects are built on the stack and time passes through the step given to Update. The
 * stateful ones are driven in sequence, an event first and then frames, and the tests read back
 * what would be drawn. The formatting and decision functions are run against tables of inputs
 * instead. Frame counts depend on whether a step is added before or after a limit is tested, so
 * the expected numbers fix that order.
 */
#include "hud/screens/hud_feedback.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rich_text.hpp"

namespace quelmark::hud {
namespace {

// Update returns the look for the time left and then takes the step off. A pulse sets 0.35 s, so
// the first update of 0.1 s gives 0.35 / 0.35 = 1 and leaves 0.25, and the second gives 0.25 /
// 0.35.
TEST(HitMarkerTest, HeadHitRedThenBodyHitWhiteRestartsTheDissolve) {
    HitMarker m;
    EXPECT_FLOAT_EQ(m.Update(0.05f).alpha, 0);  // idle
    m.Pulse(true);
    HitMarker::Look look = m.Update(0.1f);
    EXPECT_FLOAT_EQ(look.green, 0);
    EXPECT_FLOAT_EQ(look.alpha, 1);
    look = m.Update(0.1f);
    EXPECT_NEAR(look.alpha, 0.25f / 0.35f, 1e-5);
    m.Pulse(false);
    look = m.Update(0.1f);
    EXPECT_FLOAT_EQ(look.green, 1);
    EXPECT_FLOAT_EQ(look.alpha, 1);  // restarted at full length
    EXPECT_NEAR(m.timer(), 0.25f, 1e-6);
    (void)m.Update(0.1f);
    (void)m.Update(0.1f);
    (void)m.Update(0.1f);
    look = m.Update(0.1f);
    EXPECT_FLOAT_EQ(look.alpha, 0);
    EXPECT_FLOAT_EQ(look.green, 1);  // the colour kept
}

TEST(DamagePointersTest, HitPointerAimsAndFadesAfterThreeSeconds) {
    DamagePointers p;
    const PointerVictim victim{{0, 0, 0}, {0, 0, 1}};
    p.Update(0.1f, victim, std::nullopt);
    EXPECT_FALSE(p.hit.shown);  // the timer starts at the fade time
    p.RenderHitImage({0, 0, -10}, victim);
    EXPECT_TRUE(p.hit.shown);
    EXPECT_FLOAT_EQ(p.hit.angle, 180);
    // 0.125 has an exact binary form, so 24 steps add up to exactly 3 and the count does not hang
    // on rounding.
    int frames = 0;
    while (p.hit.shown && frames < 1000) {
        p.Update(0.125f, victim, std::nullopt);
        ++frames;
    }
    EXPECT_EQ(frames, 25);  // 24 frames to reach 3 s, hidden on the next
}

TEST(DamagePointersTest, NearHitRestartsTheSharedTimerWhichRunsTwiceAsFastWithBoth) {
    DamagePointers p;
    const PointerVictim victim{{0, 0, 0}, {0, 0, 1}};
    p.RenderHitImage({10, 0, 0}, victim);
    // Both victims are passed but only the hit pointer is shown, and the timer runs at single
    // pace: 16 x 0.125 = 2. The pace follows the pointers shown, not the arguments.
    for (int i = 0; i < 16; ++i) p.Update(0.125f, victim, victim);  // 2 s
    EXPECT_NEAR(p.timer(), 2, 1e-4);
    p.HandleNearHit({-10, 0, 0}, victim);
    EXPECT_FLOAT_EQ(p.timer(), 0);
    EXPECT_FLOAT_EQ(p.nearHit.angle, -90);
    int frames = 0;
    while ((p.hit.shown || p.nearHit.shown) && frames < 1000) {
        p.Update(0.125f, victim, victim);
        ++frames;
    }
    // At twice the pace the timer reaches 3 s after 1.5 s (12 frames): the near-hit pointer hides
    // in that frame, the hit pointer in the next.
    EXPECT_EQ(frames, 13);
}

TEST(DamagePointersTest, PointerFollowsTheVictimsTurnAndHidesWhenItIsGone) {
    DamagePointers p;
    p.RenderHitImage({10, 0, 0}, {{0, 0, 0}, {0, 0, 1}});
    EXPECT_FLOAT_EQ(p.hit.angle, 90);
    // The source at +x was to the right of a victim facing +z; now that he faces +x it is straight
    // ahead, so the angle goes from 90 to 0 without a new hit.
    p.Update(0.1f, PointerVictim{{0, 0, 0}, {1, 0, 0}}, std::nullopt);
    EXPECT_NEAR(p.hit.angle, 0, 1e-4);
    p.Update(0.1f, std::nullopt, std::nullopt);
    EXPECT_FALSE(p.hit.shown);
    p.RenderHitImage({10, 0, 0}, {{0, 0, 0}, {0, 0, 1}});
    p.HideHitPointer();
    EXPECT_FALSE(p.hit.shown);
}

TEST(KillFeedTest, NewestFirstNamesUpperCaseColouredAndGoneAfterFiveSeconds) {
    KillFeed feed;
    feed.nameColors[PlayerTeam::Resistance] = engine::Color::red();
    feed.AddKill(KillFeedPlayer{"alice", PlayerTeam::Resistance}, {"bob", PlayerTeam::LastOrder}, "rifle");
    feed.Update(1);
    feed.AddKill(KillFeedPlayer{"bob", PlayerTeam::LastOrder}, {"carol", PlayerTeam::None}, "pistol");
    ASSERT_EQ(feed.entries().size(), 2u);
    EXPECT_EQ(feed.entries()[0].victimText, engine::EscapeMarkup("CAROL"));
    EXPECT_EQ(feed.entries()[1].offenderText, "<color=#FF0000FF>" + engine::EscapeMarkup("ALICE") + "</color>");
    EXPECT_EQ(feed.entries()[1].victimText, engine::EscapeMarkup("BOB"));  // no colour for that team: left as is
    EXPECT_EQ(feed.entries()[1].weaponID, "rifle");
    // Ages are now 4.9 s and 3.9 s; the next 0.1 makes the first 5 and the second 4, so the last
    // step of 1 removes that one too.
    feed.Update(3.9f);
    EXPECT_EQ(feed.entries().size(), 2u);
    feed.Update(0.1f);  // the first is 5 s old
    ASSERT_EQ(feed.entries().size(), 1u);
    EXPECT_EQ(feed.entries()[0].victimText, engine::EscapeMarkup("CAROL"));
    feed.Update(1);
    EXPECT_TRUE(feed.entries().empty());
}

TEST(KillFeedTest, DeathWithoutKillerShowsTheFellDownEntry) {
    KillFeed feed;
    feed.AddKill(std::nullopt, {"dave", PlayerTeam::None}, "");
    ASSERT_EQ(feed.entries().size(), 1u);
    EXPECT_TRUE(feed.entries()[0].fellDown);
    EXPECT_EQ(feed.entries()[0].offenderText, "");
    EXPECT_EQ(feed.entries()[0].victimText, engine::EscapeMarkup("DAVE"));
}

// The name is put in upper case before it is escaped, so the characters the escape adds keep their
// own case.
TEST(KillFeedTest, NamesAreEscapedForRichText) {
    const std::string name = KillFeedName({"<color=red>x</color>", PlayerTeam::None}, {});
    EXPECT_NE(name, "<COLOR=RED>X</COLOR>");
    EXPECT_NE(name.find("<COLOR=RED>X</COLOR>"), std::string::npos);  // shown as typed
    EXPECT_EQ(name, engine::EscapeMarkup("<COLOR=RED>X</COLOR>"));
}

TEST(KillPopupTest, TwoKillsOneSecondApartEachSetOutroTwoSecondsLater) {
    KillPopup popup;
    popup.Show("bob");
    EXPECT_EQ(popup.text, "KILLED " + engine::EscapeMarkup("BOB"));
    std::vector<int> outroFrames;
    for (int frame = 1; frame <= 40; ++frame) {  // 0.1 s frames
        // Show comes before Update in frame 11, when ten frames or 1 s have passed, so the second
        // outro falls at 1 + 2 = 3 s, frame 30. One frame of slack covers the rounding of repeated
        // 0.1 steps.
        if (frame == 11) popup.Show("carol");
        if (popup.Update(0.1f) > 0) outroFrames.push_back(frame);
    }
    EXPECT_EQ(popup.text, "KILLED " + engine::EscapeMarkup("CAROL"));
    ASSERT_EQ(outroFrames.size(), 2u);
    EXPECT_NEAR(outroFrames[0], 20, 1);  // 2 s after the first kill, not cancelled by the second
    EXPECT_NEAR(outroFrames[1], 30, 1);
}

TEST(DeathMarkerColorTest, WhiteForOwnSideOrSelfRedOtherwise) {
    struct Case {
        PlayerSide local, victim;
        bool isLocal;
        bool white;
    };
    const Case cases[] = {
        {PlayerSide::None, PlayerSide::None, true, true},      // no sides: the local player himself
        {PlayerSide::None, PlayerSide::None, false, false},    // no sides: everybody else red
        {PlayerSide::Attacker, PlayerSide::Attacker, false, true},
        {PlayerSide::Attacker, PlayerSide::Defender, false, false},
        {PlayerSide::Defender, PlayerSide::Defender, true, true},
    };
    for (const Case& c : cases) {
        const engine::Color col = DeathMarkerColor(c.local, c.victim, c.isLocal);
        EXPECT_FLOAT_EQ(col.g, c.white ? 1 : 0);
        EXPECT_FLOAT_EQ(col.r, 1);
    }
}

TEST(TimerTextTest, OverlayMinutesAndSecondsAndSelectionSeconds) {
    std::string out;
    // The overlay cuts fractions (59.9 gives 59), drops whole hours (3659 gives 00:59) and holds
    // negatives at zero.
    const std::pair<float, const char*> overlay[] = {
        {75.4f, "01:15"}, {0, "00:00"}, {59.9f, "00:59"}, {3600, "00:00"}, {3659, "00:59"}, {-3, "00:00"}};
    for (const auto& [v, text] : overlay) {
        FormatOverlayTimer(v, out);
        EXPECT_EQ(out, text) << v;
    }
    // Here halves go to the even number: 7.5 gives 08 and 6.5 gives 06. Two digits are the minimum
    // width, so 120 stays whole.
    const std::pair<float, const char*> selection[] = {{75, "75"}, {7.2f, "07"}, {7.5f, "08"}, {6.5f, "06"}, {120, "120"}};
    for (const auto& [v, text] : selection) {
        FormatSelectionTimer(v, out);
        EXPECT_EQ(out, text) << v;
    }
}

TEST(TimeVoiceLinesTest, OneMinuteAndThirtySecondLinesFromTheOldValue) {
    struct Step {
        float value;
        bool oneMinute;
        bool thirty;
    };
    const auto run = [](bool gamePhase, float start, const std::vector<Step>& steps) {
        float old = start;
        for (const Step& s : steps) {
            const TimeVoiceLines lines = TimeVoiceLinesFor(gamePhase, old, s.value);
            EXPECT_EQ(lines.oneMinuteRemaining, s.oneMinute) << old << " -> " << s.value;
            EXPECT_EQ(lines.thirtySecondsRemaining, s.thirty) << old << " -> " << s.value;
            old = s.value;
        }
    };
    // The value before the step decides: 60 to 59.5 and 59.5 to 59 both ask for the line, while 61
    // to 60 and 59 to 58 do not.
    run(true, 61, {{60, false, false}, {59.5f, true, false}, {59, true, false}, {58, false, false}});
    // The stream's whole seconds: the repeated 60 asks for nothing, 59 once.
    run(true, 62, {{61, false, false}, {60, false, false}, {60, false, false}, {59, true, false}});
    run(true, 31, {{30, false, false}, {29, false, true}, {28, false, false}});
    run(false, 61, {{60, false, false}, {59, false, false}, {30, false, false}, {29, false, false}});
}

// A later player must have more kills to take the lead, so list order settles ties: with 2, 3, 3
// the second player leads. The lead starts at 0, so scores of 0 name nobody.
TEST(VictoryCheckTest, FirstPlayerWithMostKillsDecides) {
    EXPECT_EQ(VictoryCheckLine({{"a", 2}, {"me", 3}, {"b", 3}}, "me"), kVictoryImminentLine);
    EXPECT_EQ(VictoryCheckLine({{"a", 3}, {"me", 3}}, "me"), kDefeatImminentLine);  // tie: the first
    EXPECT_EQ(VictoryCheckLine({{"a", 0}, {"me", 0}}, "me"), std::nullopt);         // nobody above 0
    EXPECT_EQ(VictoryCheckLine({}, "me"), std::nullopt);
}

}  // namespace
}  // namespace quelmark::hud
