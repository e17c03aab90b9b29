// The after-match package: the summary's title, points and rows (from the result, or from the
// local cache when there is none), the progression page's level bar (its range, its ticks, its
// level-ups, one tick per frame at most), the battle-pass bars fed by completed missions, the
// mission rows and the rewards window, the fallback view, and the container's buttons and its
// following of a newly found match.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/save_load_manager.hpp"
#include "engine/input.hpp"
#include "engine/rich_text.hpp"
#include "engine/time.hpp"
#include "engine/ui_layout.hpp"
#include "frontend/localization_manager.hpp"
#include "hud/screens/scoreboard_entry.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "menus/after_match_fixture.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Add;
using menus_test::Widget;

// Looks an expected text up by its localization key, so a test that compares with it does not
// depend on the wording stored under that key.
std::string Word(int32_t key) { return frontend::LocalizationManager::QuickFetch(key); }

// Fixture for the summary page and the container. The page is filled while the scene loads, so a
// test sets net->lastMatchResult, or the local cache when the result is null, before it calls
// Summary().
class SummaryTest : public menus_test::AfterMatchTest {
protected:
    // Loads the scene and returns its summary page, null when another page is open. It uses EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value, so callers
    // assert the pointer themselves. To see changed data, unload the scene before calling it
    // again.
    SummaryAfterMatchPageSummary* Summary() {
        LoadAfterMatchScene();
        auto* s = Page<SummaryAfterMatchPageSummary>();
        EXPECT_NE(s, nullptr) << "the package did not open its summary page";
        return s;
    }
    // Gives null for a null row and for a row of another type, so callers check it before use.
    static hud::ScoreboardEntry* Row(IScoreboardEntry* row) { return dynamic_cast<hud::ScoreboardEntry*>(row); }
    // Lists the rows in display order as "id:colour". A row without a shown player is left out and
    // shortens the list, and a row without a colour keeps its colon, as in "me:".
    static std::vector<std::string> RowIds(const SummaryAfterMatchPageSummary& s) {
        std::vector<std::string> ids;
        for (const auto& ref : s.rows())
            if (auto* row = Row(ref.get()); row && row->shownPlayer())
                ids.push_back(row->shownPlayer()->playerID + ":" + row->renderedColour());
        return ids;
    }
};

TEST_F(SummaryTest, AFreeForAllWinnerReadsVictoryWithBothPointTextsHiddenAndEveryRowRed) {
    net->lastMatchResult = FreeForAllResult(kLocal);
    SummaryAfterMatchPageSummary* s = Summary();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->titleTextText->text, "VICTORY");
    EXPECT_FALSE(s->allyPointsText->gameObject().activeSelf());
    EXPECT_FALSE(s->enemyPointsText->gameObject().activeSelf());
    EXPECT_EQ(Container()->HeaderText->text, Word(35));
    // The local row reports red here like the others, although its texts below are written in
    // yellow. The two colours are separate, so this list alone does not tell the local player's
    // row apart.
    EXPECT_EQ(RowIds(*s), (std::vector<std::string>{"bot1:red", "me:red", "bot2:red"}));
    // The rows write the names escaped: a name never acts as markup.
    ASSERT_EQ(s->rows().size(), 3u);
    // The rows are the scoreboard's: the colour between double quotes, the name followed by a
    // space (no master client after the match), the score with four digits in the row's colour.
    ASSERT_NE(Row(s->rows()[2].get()), nullptr);
    EXPECT_EQ(Row(s->rows()[2].get())->username->text,
              "<color=\"red\">" + engine::EscapeMarkup("<b>Bot</b> Two") + " </color>");
    // The local player's name and score are yellow, where the other rows use red.
    EXPECT_EQ(Row(s->rows()[1].get())->username->text, "<color=\"yellow\">" + engine::EscapeMarkup("Me") + " </color>");
    EXPECT_EQ(Row(s->rows()[1].get())->score->text, "<color=\"yellow\">0015</color>");
    // The page must leave the game at normal speed with a visible cursor, since the player goes on
    // from here by pressing buttons.
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(engine::Cursor::visible());
}

// The rows stand one under another across the list's width, each name on one line (rows of no
// width wrapped every name and score a letter to a line).
TEST_F(SummaryTest, TheRowsFillTheListsWidthOneUnderAnother) {
    net->lastMatchResult = FreeForAllResult(kLocal);
    SummaryAfterMatchPageSummary* s = Summary();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->scoreboardContent);
    // Layout is worked out later than the rows are added, so the pending rebuilds are run before
    // any rectangle is read. Without this the sizes could still be those from before the rows were
    // laid out.
    engine::LayoutRebuilder::RebuildPending();
    auto* list = s->scoreboardContent->GetComponent<engine::RectTransform>();
    ASSERT_NE(list, nullptr);
    const float listWidth = list->rect().width;
    // A list of no width would let rows of no width pass the comparison below, so the width itself
    // is checked first.
    ASSERT_GT(listWidth, 0);
    ASSERT_EQ(s->rows().size(), 3u);
    std::vector<float> heights;
    for (const auto& ref : s->rows()) {
        hud::ScoreboardEntry* row = Row(ref.get());
        ASSERT_NE(row, nullptr);
        auto* rect = row->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr);
        // Half a unit of tolerance absorbs float rounding in the layout.
        EXPECT_NEAR(rect->rect().width, listWidth, 0.5f);
        heights.push_back(rect->transform().position().y);
        EXPECT_GT(row->username->rectTransform().rect().width, 200) << "the name has no room for a line";
    }
    // Compares each row with the one before it, so three rows give two comparisons. The absolute
    // difference accepts a list that grows up or down. With fewer than two rows nothing would be
    // compared, which is why the row count is asserted above.
    for (size_t i = 1; i < heights.size(); ++i)
        EXPECT_GE(std::fabs(heights[i] - heights[i - 1]), 44) << "row " << i << " does not stand apart from the one before";
}

// The local player loses both when "bot1" won and when the winner id is empty. The empty id must
// not be taken for a win.
TEST_F(SummaryTest, AnotherWinnerOrNoneReadsDefeat) {
    for (const char* winner : {"bot1", ""}) {
        SCOPED_TRACE(winner);
        net->lastMatchResult = FreeForAllResult(winner);
        // The scene from the previous pass is unloaded so that the next load builds its page from
        // the new result.
        UnloadAfterMatchScene();
        SummaryAfterMatchPageSummary* s = Summary();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->titleTextText->text, "DEFEAT");
    }
}

TEST_F(SummaryTest, CloseQuartersTitlesByTheWinningTeamAndAPlainWinnerCountsAsAbsent) {
    // One row of the table: how the winner entry is written into the result, which team the local
    // player is on, and the title key and points expected from that. The points are given as the
    // local player sees them, own team first.
    struct Case {
        const char* what;
        bool withWinner;
        bool winnerAsText;
        PlayerTeam local;
        int32_t title;
        std::string ally, enemy;
    };
    // Resistance has 3 points and Last Order 5. A Resistance player therefore reads 3 against 5,
    // and a Last Order player reads 5 against 3. Key 188 is expected when the local team won and
    // 221 otherwise.
    const Case cases[] = {
        {"no winner entry: team 0", false, false, PlayerTeam::Resistance, 221, "3", "5"},
        {"the local team won", true, false, PlayerTeam::LastOrder, 188, "5", "3"},
        {"a winner of the wrong kind", true, true, PlayerTeam::LastOrder, 221, "5", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = std::make_shared<MatchResult>();
        r->gamemode = MatchGameModeType::BombDefuse;
        // The local player joins one of the two teams, so there is at least one player on each
        // side and the colours of teammates and opponents both show up in the rows.
        r->players = {Player("r1", "R1", PlayerTeam::Resistance, 1), Player(kLocal, "Me", c.local, 2),
                      Player("l1", "L1", PlayerTeam::LastOrder, 3)};
        r->AddData("resistanceScore", int32_t{3}).AddData("lastOrderScore", int32_t{5});
        // Both forms of the entry carry the number 2 and differ only in their stored type. As
        // uint16_t it names Last Order and gives title 188; as text it is logged once, ignored,
        // and the same player reads title 221.
        if (c.withWinner && c.winnerAsText) r->AddData("winner", std::string("2"));
        if (c.withWinner && !c.winnerAsText) r->AddData("winner", uint16_t{2});
        net->lastMatchResult = r;
        UnloadAfterMatchScene();
        // Created before the page loads, since the message about the winner is written during the
        // load. Each pass has its own capture, so the count below starts from zero.
        testing_support::LogCapture log;
        SummaryAfterMatchPageSummary* s = Summary();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->titleTextText->text, Word(c.title));
        EXPECT_TRUE(s->allyPointsText->gameObject().activeSelf());
        EXPECT_EQ(s->allyPointsText->text, c.ally);
        EXPECT_EQ(s->enemyPointsText->text, c.enemy);
        EXPECT_EQ(log.CountSubstring("winner is not a team"), c.winnerAsText ? 1 : 0);
        // Teammates carry no colour and opponents are red. For a local Last Order player the list
        // is "r1:red", "me:", "l1:".
        const std::string r1 = c.local == PlayerTeam::Resistance ? "r1:" : "r1:red";
        const std::string l1 = c.local == PlayerTeam::LastOrder ? "l1:" : "l1:red";
        EXPECT_EQ(RowIds(*s), (std::vector<std::string>{r1, "me:", l1}));
    }
}

// Resistance leads 4 to 2 and the local player is on Resistance, so the title is the winning one.
// Taking the team of the first player, l1 of Last Order, would give the losing title.
TEST_F(SummaryTest, WithoutAResultTheCacheDecidesByTheHigherScoreNotByTheFirstPlayersTeam) {
    net->lastMatchResult = nullptr;
    // The test writes into the save manager's own cache object. Later edits to it reach the page
    // at the next load without being stored again.
    match::LocalMatchResult* cache = SaveLoadManager::instance()->LoadMatchCache();
    ASSERT_NE(cache, nullptr);
    // Join order: a Last Order player first, yet Resistance has the higher score.
    auto players = std::make_shared<std::vector<MatchPlayerPtr>>(std::vector<MatchPlayerPtr>{
        Player("l1", "L1", PlayerTeam::LastOrder, 0), Player(kLocal, "Me", PlayerTeam::Resistance, 0)});
    cache->matchPlayers = players;
    // The local player is the same object as the second list entry, not a copy, so the score set
    // further down changes both.
    cache->localPlayer = (*players)[1];
    cache->gamemode = MatchGameModeType::BombDefuse;
    cache->resistanceScore = 4;
    cache->lastOrderScore = 2;
    SummaryAfterMatchPageSummary* s = Summary();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->titleTextText->text, Word(188));
    EXPECT_EQ(s->allyPointsText->text, "4");
    EXPECT_EQ(RowIds(*s), (std::vector<std::string>{"l1:red", "me:"}));

    // A tie has no winner; a free-for-all cache's winner is the strictly highest score above 0.
    cache->lastOrderScore = 4;
    // At 4 to 4 neither team is the winner, so the same player now reads the losing title.
    UnloadAfterMatchScene();
    s = Summary();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->titleTextText->text, Word(221));
    // The team scores still stand at 4 to 4, so the win below has to come from the players' own
    // scores: 5 for the local player against 3 for l1.
    cache->gamemode = MatchGameModeType::FreeForAll;
    (*players)[0]->SetScore(3);
    (*players)[1]->SetScore(5);
    UnloadAfterMatchScene();
    s = Summary();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->titleTextText->text, "VICTORY");
}

// ---------------------------------------------------------------- bars

class BarTest : public menus_test::AfterMatchTest {
protected:
    // Plain pointers into the bar's game object, which the scene owns. They must not be used once
    // that object is destroyed.
    struct LevelBar {
        AftermatchPlayerProgressionEntity* bar = nullptr;
        engine::Slider* slider = nullptr;
        engine::Text* xp = nullptr;
        engine::Text* level = nullptr;
        engine::Text* next = nullptr;
    };
    // Builds a bar with its four widgets wired by hand, without the page around it. One frame
    // passes before it is returned, so a test starts from a component that has already lived
    // through a frame and is not yet ticking.
    LevelBar MakeLevelBar() {
        LevelBar b;
        engine::GameObject* go = Widget("LevelBar", nullptr);
        b.bar = go->AddComponent<AftermatchPlayerProgressionEntity>();
        b.bar->progressSlider = Add<engine::Slider>("Slider", &go->transform());
        b.bar->currentXPText = Add<engine::Text>("XP", &go->transform());
        b.bar->currentLevelText = Add<engine::Text>("Level", &go->transform());
        b.bar->nextLevelText = Add<engine::Text>("Next", &go->transform());
        b.slider = b.bar->progressSlider.get();
        b.xp = b.bar->currentXPText.get();
        b.level = b.bar->currentLevelText.get();
        b.next = b.bar->nextLevelText.get();
        Frames(1);
        return b;
    }
    // Steps frame by frame until the bar stops and returns the number of frames used. With one XP
    // per tick and at most one tick per frame, 800 XP take about 800 frames, well under the limit.
    // Reaching the limit is not reported, so callers check the bar's final values.
    int RunUntilDone(LevelProgressionEntity* bar, int maxFrames = 5000) {
        int frames = 0;
        while (bar->ticking() && frames < maxFrames) {
            Frames(1);
            ++frames;
        }
        return frames;
    }
    // Builds a battle-pass bar with one milestone for each threshold. An empty list gives a bar
    // without milestones, the case the last bar test needs.
    AftermatchBPProgressionEntity* MakeBattlePassBar(std::vector<int32_t> thresholds) {
        engine::GameObject* go = Widget("BattlePassBar", nullptr);
        auto* bar = go->AddComponent<AftermatchBPProgressionEntity>();
        bar->progressSlider = Add<engine::Slider>("Slider", &go->transform());
        bar->currentXPText = Add<engine::Text>("XP", &go->transform());
        bar->currentBattlePassTierText = Add<engine::Text>("Tier", &go->transform());
        for (int32_t t : thresholds) {
            LayerThresholds m;
            m.threshold = t;
            engine::GameObject* icon = Widget("Icon", &go->transform());
            // The icon starts hidden, so an icon found active later was switched on by the bar.
            icon->SetActive(false);
            m.icon = engine::Ref<engine::GameObject>(icon);
            m.text = Add<engine::Text>("Label", &go->transform());
            bar->bpMilestones.push_back(m);
        }
        Frames(1);
        return bar;
    }
};

TEST_F(BarTest, XpInsideALevelStartsTheBarOnItsScaleAndFillingItExactlyLevelsUpOnlyOnTheNextTick) {
    // 1200 total XP in level 2 (1000..2000): the bar starts at 200 of 1000.
    for (const float gained : {800.0f, 805.0f}) {
        SCOPED_TRACE(gained);
        auto r = FreeForAllResult(kLocal);
        AddProgression(*r, 1200, gained, {2, 3});
        net->lastMatchResult = r;
        LevelBar b = MakeLevelBar();
        // Starts the routine that moves the gained XP into the bar one tick at a time. The values
        // checked next are those before the first tick.
        ASSERT_TRUE(b.bar->ConvertGainedXPtoCurrent());
        EXPECT_EQ(b.bar->currentExp, 200);
        EXPECT_EQ(b.bar->gainedExp, static_cast<int32_t>(gained));
        EXPECT_EQ(b.slider->minValue, 0);
        // The slider covers only the current level: 2000 - 1000 = 1000.
        EXPECT_EQ(b.slider->maxValue, 1000);
        EXPECT_EQ(b.level->text, "lv. 2");
        EXPECT_EQ(b.next->text, "lv. 3");
        Frames(1);
        // One tick moves one XP from the gain to the bar: 200 becomes 201, and 800 becomes 799, or
        // 805 becomes 804.
        EXPECT_EQ(b.xp->text, "201 <b><color=orange>+" + std::to_string(static_cast<int>(gained) - 1) + "</color></b>");
        RunUntilDone(b.bar);
        if (gained == 800) {
            EXPECT_EQ(b.slider->value(), 1000) << "800 XP fill the bar exactly";
            EXPECT_EQ(b.bar->currentLevel, 2) << "no level-up before the next tick";
            // The orange gain is left out of the text once nothing remains to be added.
            EXPECT_EQ(b.xp->text, "1000");
        } else {
            // The 801st tick passed the maximum: level 3, the bar from 0 on level 3's range.
            EXPECT_EQ(b.bar->currentLevel, 3);
            EXPECT_EQ(b.level->text, "lv. 3");
            EXPECT_EQ(b.next->text, "lv. 4");
            // Ticks 1 to 800 take the bar from 200 to 1000, tick 801 levels up and sets it to 0,
            // and the last four bring it to 4. The tick that levels up uses one XP without showing
            // it.
            EXPECT_EQ(b.slider->value(), 4);
            EXPECT_EQ(b.bar->currentExp, 4);
            EXPECT_EQ(b.xp->text, "4");
        }
        EXPECT_EQ(b.bar->gainedExp, 0);
        // Destroy takes effect later, so a frame is run to have this bar gone before the next pass
        // builds its own.
        engine::Destroy(&b.bar->gameObject());
        Frames(1);
    }
}

TEST_F(BarTest, XpCrossingTwoThresholdsLevelsUpTwiceEachTimeFromZero) {
    auto r = FreeForAllResult(kLocal);
    AddProgression(*r, 1900, 1300, {2, 3, 4});  // 1900 + 1300 = 3200: level 4
    net->lastMatchResult = r;
    LevelBar b = MakeLevelBar();
    std::vector<int32_t> levels;
    ASSERT_TRUE(b.bar->ConvertGainedXPtoCurrent());
    int32_t seen = b.bar->currentLevel;
    while (b.bar->ticking()) {
        Frames(1);
        // Looking once per frame is enough to catch each level-up, because the bar ticks at most
        // once per frame.
        if (b.bar->currentLevel != seen) {
            seen = b.bar->currentLevel;
            levels.push_back(seen);
            EXPECT_EQ(b.slider->value(), 0) << "the bar restarts at 0";
        }
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{3, 4}));
    // 100 ticks to the top of level 2, one past it, 1000 across level 3, one past, 198 more.
    EXPECT_EQ(b.bar->currentExp, 198);
    // 3200 total XP lie 200 above the start of level 4, but the bar shows 198, since each of the
    // two level-ups used one tick without adding to it.
    EXPECT_EQ(b.level->text, "lv. 4");
}

TEST_F(BarTest, TheBarTicksAtMostOncePerFrameHoweverShortTheRate) {
    auto r = FreeForAllResult(kLocal);
    AddProgression(*r, 0, 30, {1, 2});
    net->lastMatchResult = r;
    LevelBar b = MakeLevelBar();
    // Set before the routine starts, so it applies from the first tick. With this rate, a bar that
    // caught up on elapsed time would tick many times in one frame.
    b.bar->expTickRate = 0.0001f;  // far below a frame
    ASSERT_TRUE(b.bar->ConvertGainedXPtoCurrent());
    // A call made while the routine runs is refused and adds nothing: the bar still ends at 30
    // ticks, not 60.
    EXPECT_FALSE(b.bar->ConvertGainedXPtoCurrent()) << "one routine at a time";
    for (int frame = 1; frame <= 10; ++frame) {
        Frames(1);
        EXPECT_EQ(b.bar->ticks(), frame);
    }
    RunUntilDone(b.bar);
    EXPECT_EQ(b.bar->ticks(), 30);
}

TEST_F(BarTest, MissionsCompletingWhileABattlePassBarTicksExtendTheSameRoutine) {
    AftermatchBPProgressionEntity* bar = MakeBattlePassBar({10, 20, 40});
    // Starts at 5 XP with no gain. The thresholds passed here match the milestones the bar was
    // built with.
    ProgressionAfterMatchPageSummary::SetupBattlePassSlider(bar, 5, 0, {10, 20, 40}, "Tier 1");
    // The label is the milestone's position in the list, counted from 1, and not its threshold.
    EXPECT_EQ(bar->bpMilestones[2].text->text, "3");
    // The last threshold sets the end of the bar.
    EXPECT_EQ(bar->maxSliderExp, 40);
    EXPECT_EQ(bar->currentBattlePassTierText->text, "Tier 1");
    RunUntilDone(bar);
    EXPECT_EQ(bar->currentExp, 5) << "nothing gained, nothing ticked";
    EXPECT_EQ(bar->ticks(), 0);
    FeedExpEvent feed;
    // The event is never handed the bar, yet the bar starts ticking, so it is already listening by
    // this point.
    feed.Invoke(15);
    ASSERT_TRUE(bar->ticking());
    // Three ticks leave 12 of the 15 XP still to come, so the next events arrive in the middle of
    // the routine.
    Frames(3);
    const int64_t ticksBefore = bar->ticks();
    feed.Invoke(15);  // two more completed missions while it runs
    feed.Invoke(15);
    EXPECT_EQ(bar->ticks(), ticksBefore) << "the same routine, not a new one";
    RunUntilDone(bar);
    // Three events of 15 XP make 45 ticks. A second routine beside the first would start its own
    // count or tick twice in a frame.
    EXPECT_EQ(bar->ticks(), 45);
    // 36 ticks to pass 40 (back to 0), 9 more.
    EXPECT_EQ(bar->currentExp, 9);
    // The milestones passed on the way showed their marks; 40 was never passed (the bar
    // restarted at 0 on the tick that reached 41).
    EXPECT_TRUE(bar->bpMilestones[0].icon->activeSelf());
    EXPECT_TRUE(bar->bpMilestones[1].icon->activeSelf());
    EXPECT_FALSE(bar->bpMilestones[2].icon->activeSelf());
}

TEST_F(BarTest, ABattlePassBarWithoutMilestonesLogsAndDoesNotTick) {
    AftermatchBPProgressionEntity* bar = MakeBattlePassBar({});
    // Started after the bar is built, so it holds only what feeding the XP logs.
    testing_support::LogCapture log;
    bar->FeedExp(15);
    EXPECT_TRUE(log.Contains("Milestones not setup on battlepass slider"));
    EXPECT_FALSE(bar->ticking());
}

// ---------------------------------------------------------------- progression page

class ProgressionTest : public menus_test::AfterMatchTest {};

TEST_F(ProgressionTest, WithoutAResultOrWithoutLevelInformationThePageShowsItsFallbackView) {
    for (bool withResult : {false, true}) {
        SCOPED_TRACE(withResult);
        // The in-process server's result: no progression at all.
        net->lastMatchResult = withResult ? FreeForAllResult(kLocal) : nullptr;
        testing_support::LogCapture log;
        ProgressionAfterMatchPageSummary* p = OpenProgression();
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->progressionParent->activeSelf());
        EXPECT_TRUE(p->fallbackParent->activeSelf());
        // Only a missing result is logged this way. A result without progression shows the same
        // fallback view without that message.
        EXPECT_EQ(log.CountSubstring("The last match result is missing"), withResult ? 0 : 1);
        EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
        // The fallback must still let the player leave or play again, so both buttons are shown
        // although no progression ran.
        EXPECT_TRUE(Container()->returnButton->activeSelf());
        EXPECT_TRUE(Container()->requeueButton->activeSelf());
        // Unloaded at the end of each pass, so the second pass opens the page on its own result.
        UnloadAfterMatchScene();
    }
}

TEST_F(ProgressionTest, TheBarReachesTheResultsXpWithItsLevelUpAndTheMissionsThenTheRewardsWindow) {
    // Currency rewards: tiles without a catalogue item (blanked, logged), still one per reward.
    ProgressClaimItemWindow* window = PlayTheProgressionToTheRewardsWindow({"SC", "SG"});
    ASSERT_NE(window, nullptr);
    // The window has to be the one the manager holds as active, not merely one that was spawned.
    EXPECT_EQ(manager->activeWindow(), window);
}

TEST_F(ProgressionTest, NoMatchingMissionsStillOpenTheRewardsWindowAndASecondVisitRendersAtOnce) {
    // Makes the rewards window available to spawn. The test after this one leaves the call out and
    // gets a logged message in place of a window.
    UseRewardsWindow();
    AddFiveMissions();
    auto r = FreeForAllResult(kLocal);
    // The one completed mission has an id that none of the five added missions uses, so no row is
    // built, while the reward "SC" still calls for the window.
    AddProgression(*r, 1200, 300, {2}, {{"unknown", 4}}, {"SC"});
    net->lastMatchResult = r;
    ProgressionAfterMatchPageSummary* p = OpenProgression();
    ASSERT_NE(p, nullptr);
    p->InitializeMissionList();
    RunUntilMissionsDone(p);
    EXPECT_TRUE(p->missionRows().empty());
    ProgressClaimItemWindow* window = RewardsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TileItems(*window), std::vector<std::string>{"SC"});
    EXPECT_EQ(NewObjectiveSounds(), 1);

    // Back to the summary and again: the bar shows its final state, the missions follow at once.
    window->Close(false);
    // Goes back to the book's default page. The frames that follow give the pages time to change
    // over.
    Container()->SearchPageMenu(Container()->menuBook->currentDefaultPage);
    Frames(30);
    Container()->OpenProgressionPage();
    Frames(30);
    // Fetched again because reopening the page may have replaced the earlier object.
    p = Page<ProgressionAfterMatchPageSummary>();
    ASSERT_NE(p, nullptr);
    AftermatchPlayerProgressionEntity* bar = p->levelProgressionSlider.get();
    EXPECT_FALSE(bar->ticking());
    // The finished bar is set to the total XP, 1200 + 300 = 1500, while a ticking bar counts from
    // the start of its level.
    EXPECT_EQ(bar->progressSlider->value(), 1500);
    EXPECT_EQ(bar->currentLevelText->text, "lv. 2");
    RunUntilMissionsDone(p);
    // The window opened again, refilled: one tile, not the first visit's as well.
    window = RewardsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TileItems(*window), std::vector<std::string>{"SC"});
    // The count runs on over both visits, so 2 means one sound for each opening of the window.
    EXPECT_EQ(NewObjectiveSounds(), 2);
}

TEST_F(ProgressionTest, NoRewardsWindowToSpawnIsLoggedAndThePageStays) {
    auto r = FreeForAllResult(kLocal);
    // No missions and one reward, so the page goes straight on to the window, which this test has
    // not made available.
    AddProgression(*r, 0, 10, {1}, {}, {"SC"});
    net->lastMatchResult = r;
    ProgressionAfterMatchPageSummary* p = OpenProgression();
    ASSERT_NE(p, nullptr);
    testing_support::LogCapture log;
    p->InitializeMissionList();
    RunUntilMissionsDone(p);
    EXPECT_TRUE(log.ContainsSubstring("The rewards window could not be set up"));
    EXPECT_NE(Page<ProgressionAfterMatchPageSummary>(), nullptr);
    // The sound belongs to the opened window, so a window that fails to open stays silent.
    EXPECT_EQ(NewObjectiveSounds(), 0);
}

// ---------------------------------------------------------------- container

TEST_F(SummaryTest, TheContainerReturnsToTheMenuAndFollowsANewlyFoundMatchWithoutAnIgnoreFlag) {
    net->lastMatchResult = FreeForAllResult(kLocal);
    LoadAfterMatchScene();
    AftermatchPageContainer* c = Container();
    ASSERT_NE(c, nullptr);
    // The summary page keeps the return button hidden; it appears with the progression page.
    EXPECT_FALSE(c->returnButton->activeSelf());
    // Drops whatever loading the scene recorded, so the one load expected below is the one made by
    // the button.
    loads.clear();
    c->GetBackToMenu();
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_NE(loads[0], nullptr);
    EXPECT_EQ(loads[0]->name, "Menu");

    // The lobby keeps only the address of this local object, so it must live until the last load
    // through it.
    GlobalMapsPackage maps;
    lobbyUi.mapsPackage = &maps;
    testing_support::LogCapture log;
    c->OnMatchServerFound(MatchFoundResponse{});
    EXPECT_TRUE(log.Contains("Match server found"));
    loads.clear();
    // A state past initialising loads the match, every time (no ignore flag).
    c->OnMatchStateChanged(MatchState::InitializingMatchPhase, MatchState::MatchCinematicsPhase, NetworkHashtable{});
    // The second argument is the new state. Still initialising loads nothing, so three changes
    // give two loads of the maps package.
    c->OnMatchStateChanged(MatchState::InitializingMatchPhase, MatchState::InitializingMatchPhase, NetworkHashtable{});
    c->OnMatchStateChanged(MatchState::MatchCinematicsPhase, MatchState::PreparationPhase, NetworkHashtable{});
    EXPECT_EQ(loads, (std::vector<PackagedLevel*>{&maps, &maps}));
    // Play again: a search for the finished match's type and mode.
    auto bomb = FreeForAllResult(kLocal);
    // Mode and type are changed on the result itself, so the search must take them from the last
    // match.
    bomb->gamemode = MatchGameModeType::BombDefuse;
    bomb->type = MatchType::UnRanked;
    net->lastMatchResult = bomb;
    c->Requeue();
    // Gives the search time to start before its mode and type are read.
    Frames(2);
    EXPECT_EQ(backend::NetworkAPIManager::instance()->gameMode, MatchGameModeType::BombDefuse);
    EXPECT_EQ(backend::NetworkAPIManager::instance()->matchType, MatchType::UnRanked);
    // A found match that cannot be joined yet sets no waiting text.
    lobbyUi.loadingTexts.clear();
    c->OnFoundMatch();
    EXPECT_EQ(lobbyUi.loadingTexts, std::vector<std::string>{"Found match..."});
}

}  // namespace
