// The mode overlays on engine objects in virtual time, with cards that record what they are
// asked: the team overlay's visibility by state, its scores and rounds, the round banner (none
// after a failed score read), the strips, the players-left popup and the final screen (a tie
// to Resistance, "DEFEAT" without the local player); the free-for-all split, ranking, badges
// and end; the clock's bounce; the capture bar; the tutorial's end; the end-screen stage.

#include "hud/screens/mode_overlays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/subtitle_events.hpp"
#include "core/core_events.hpp"
#include "core/effects/operator_showcase.hpp"
#include "core/pooling.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect.hpp"
#include "engine/rich_text.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/screens/end_screen_handler.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/player_properties.hpp"
#include "match/game_mode_events.hpp"
#include "match/objective_entity.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/replication_world.hpp"
#include "platform/audio_studio.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::hud {

// A card that records the overlay's calls.
class RecordingAvatar : public PlayerAvatarFFA {
public:
    // One text per call, in call order. A render is written as the word, the player's id and the
    // number of the card's state at that moment, such as "render p4 0"; the other calls are single
    // words. Tests read the first or last entry, or count one kind.
    std::vector<std::string> calls;
    using PlayerAvatar::Render;
    // Replaces the drawing without calling the base, so it has to store the player's id itself for
    // anything that finds a card by its player. A null player clears the id and is recorded as
    // "-". The state is read here, so the overlay must set it before it renders. The using line
    // above keeps the base's other Render overloads visible, which this declaration would
    // otherwise hide.
    void Render(const MatchPlayerPtr& player) override {
        associatedPlayerID = player ? player->playerID : std::string();
        calls.push_back("render " + (player ? player->playerID : std::string("-")) + " " +
                        std::to_string(static_cast<int>(avatarState)));
    }
    void Render() override { calls.push_back("redraw"); }
    void UpdatePlayerAvatar() override { calls.push_back("update"); }
    void Spotted() override { calls.push_back("spotted"); }
    // Forgets the player as well, so that a reset card no longer matches the id it showed before.
    void Disable() override {
        associatedPlayerID.clear();
        calls.push_back("disable");
    }
    // Matches the name the type is registered under and the one the card template uses.
    const char* typeName() const override { return "RecordingAvatar"; }
};

// Instantiates the team overlay with the recording card; everything but the type name is the real
// code under test.
class TestTeamOverlay : public GamemodeCQBUI<RecordingAvatar, CQBScoreboardManager> {
public:
    const char* typeName() const override { return "TestTeamOverlay"; }
};
// Needs no card type of its own: the recording card derives from the free-for-all card, so the
// real overlay can hold it.
class TestFreeForAllOverlay : public FreeForAllUIOverlay {
public:
    const char* typeName() const override { return "TestFreeForAllOverlay"; }
};

namespace {

using Players = std::vector<MatchPlayerPtr>;

// The common ground of these tests: a recording card in the pool, a match whose settings the test
// writes, recorded sounds and a log. A test fills the match, builds an overlay with MakeOverlay,
// drives it with State or an event, and reads the cards, texts and sounds. The network, the match,
// the log and virtual time come from the base fixture.
class ModeOverlayTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterHudScreenTypes();
        // Type registration lasts for the whole process while SetUp runs for each test, so the
        // static makes the lambda run once. It follows the registration of the HUD types because
        // it names one of them as its base.
        static const bool once = [] {
            engine::reflect::Type<RecordingAvatar>("RecordingAvatar").Base<PlayerAvatarFFA>();
            return true;
        }();
        (void)once;
        audio = &platform::UseRecordingAudio();
        FrontendFx::Reset();
        avatarIdentity = std::make_shared<IdentityType>();
        avatarIdentity->name = "test/avatar";
        avatarIdentity->addressablePath = "test/avatar";
        avatarIdentity->OnValidate();
        auto templ = engine::Prefab::FromText(
            R"({"objects":[{"id":1,"name":"Avatar","components":[{"type":"RectTransform"},)"
            R"({"type":"RecordingAvatar","fields":{"_allowPooling":true}}]}]})",
            "avatar");
        // A fatal failure in SetUp makes the framework skip the test's body, so no test runs
        // against a missing card template.
        ASSERT_NE(templ, nullptr);
        // The pool gets this finished card and the template. One card would not do, since some
        // tests need seven at once; the further ones come from the template.
        engine::GameObject* seed = engine::Instantiate(*templ);
        auto* seedEntity = seed->GetComponent<RecordingAvatar>();
        // This card was built directly from the template and not by the pool, so its identity is
        // set by hand before it is added.
        seedEntity->identityType = avatarIdentity;
        PoolingManager::AddToPool(avatarIdentity, seedEntity, templ, false);
        seed->SetActive(false);
        // Shared with the match, so what a test writes through the fixture's pointer is what the
        // overlay reads through the match.
        settings = std::make_shared<MatchSettings>();
        match->settings = settings;
        // Drops whatever the preparation logged, so the tests count only their own messages.
        log.Clear();
    }
    // The time scale and the effect requests are global. A test that fails half way may leave the
    // scale changed, and the next one must not inherit it.
    void TearDown() override {
        FrontendFx::Reset();
        engine::Time::SetTimeScale(1);
        WorldTest::TearDown();
    }
    // Makes a player whose id is also the name. The id "me" stands for the local player throughout
    // these tests; without a member of that id the local player is not in the match.
    static MatchPlayerPtr Member(const char* id, PlayerTeam team, PlayerSide side, int32_t kills = 0) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        p->playerName = id;
        p->team = team;
        p->side = side;
        p->SetKills(kills);
        return p;
    }
    // The match again, so that the local player is looked up afresh.
    void Use() {
        // Goes through null so that the second call is a real change of match, even though the
        // same object is set again. Tests call this after filling the player list.
        net->SetCurrentMatch(nullptr);
        net->SetCurrentMatch(match);
    }
    // Writes the three properties the team overlay reads. Each key is removed first, so that Add
    // never meets an existing one and a test can call this repeatedly, for instance before and
    // after a round.
    void Scores(int resistance, int lastOrder, int round) {
        NetworkHashtable& t = settings->matchCustomProperties;
        t.RemoveKey("Resistance");
        t.RemoveKey("LastOrder");
        t.RemoveKey("Round");
        t.Add("Resistance", resistance);
        t.Add("LastOrder", lastOrder);
        t.Add("Round", round);
    }
    // The label becomes a child of the given object, so it is destroyed with the overlay and needs
    // no cleanup of its own.
    engine::Text* Label(engine::GameObject* parent, const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&parent->transform(), false);
        return go->AddComponent<engine::Text>();
    }
    // Builds an overlay by hand with the references a template would supply, lets the optional
    // setup add or replace some, and wakes it last. The match's mode is set first, so the overlay
    // already finds it when it wakes. Players and scores must be in place before the call, because
    // the overlay reads them on waking.
    template <class T>
    T* MakeOverlay(MatchGameModeType mode, std::function<void(T&)> setup = nullptr) {
        match->gamemode = mode;
        auto* go = engine::GameObject::Create("overlay");
        // Kept inactive while the references are filled in; otherwise the component would wake as
        // soon as it is added, with every reference still empty.
        go->SetActive(false);
        auto* left = engine::GameObject::Create("left");
        auto* right = engine::GameObject::Create("right");
        left->transform().SetParent(&go->transform(), false);
        right->transform().SetParent(&go->transform(), false);
        T* o = go->AddComponent<T>();
        o->playerAvatarIdentity = avatarIdentity;
        o->playerAvatarContentLeft = engine::Ref<engine::Transform>(&left->transform());
        o->playerAvatarContentRight = engine::Ref<engine::Transform>(&right->transform());
        o->endScreenText = engine::Ref<engine::Text>(Label(go, "endText"));
        auto* banner = engine::GameObject::Create("banner");
        banner->transform().SetParent(&go->transform(), false);
        // The image sits inside this hidden parent, and the overlay shows or hides the parent.
        // Tests therefore reach the banner as the parent of endScreenImage.
        banner->SetActive(false);
        auto* image = engine::GameObject::Create("bannerImage");
        image->transform().SetParent(&banner->transform(), false);
        o->endScreenImage = engine::Ref<engine::Image>(image->AddComponent<engine::Image>());
        // These fields exist only on the team overlays. An ordinary if would still compile its
        // body for the free-for-all type and fail there.
        if constexpr (std::is_base_of_v<GamemodeCQBUIBase, T>) {
            o->resistanceScoreText = engine::Ref<engine::Text>(Label(go, "res"));
            o->lastOrderScoreText = engine::Ref<engine::Text>(Label(go, "lo"));
            o->roundText = engine::Ref<engine::Text>(Label(go, "round"));
            o->endScreenRoundText = engine::Ref<engine::Text>(Label(go, "endRound"));
            o->endScreenTextFinalRound = engine::Ref<engine::Text>(Label(go, "final"));
            o->resistancePlayersLeftText = engine::Ref<engine::Text>(Label(go, "resLeft"));
            o->lastOrderPlayersLeftText = engine::Ref<engine::Text>(Label(go, "loLeft"));
            auto* popup = engine::GameObject::Create("playersLeft");
            popup->transform().SetParent(&go->transform(), false);
            o->playersLeftPopup = engine::Ref<engine::GameObject>(popup);
        }
        // Runs while the object is still inactive, so what the setup changes is seen by the waking
        // overlay.
        if (setup) setup(*o);
        go->SetActive(true);
        return o;
    }
    // Returns the cards in the order the overlay keeps them, which the tests rely on for strips
    // and ranks. A card of another type would come back as null; here each one is made from the
    // recording template.
    static std::vector<RecordingAvatar*> Cards(GamemodeUIBase& o) {
        std::vector<RecordingAvatar*> out;
        for (const auto& a : o.cachedAvatars()) out.push_back(dynamic_cast<RecordingAvatar*>(a.get()));
        return out;
    }
    // Used after building an overlay, to forget the drawing done on waking and leave only the
    // calls of the step under test.
    static void ClearCalls(GamemodeUIBase& o) {
        for (RecordingAvatar* c : Cards(o)) c->calls.clear();
    }
    // Changes the match first and then calls the handler directly, so code that reads the state
    // from the match and code that uses the argument agree. The state being left is passed as
    // given and is not compared with the match's earlier one.
    void State(GamemodeUIBase& o, MatchState from, MatchState to) {
        match->matchState = to;
        o.OnMatchStateChanged(from, to, NetworkHashtable{});
    }
    // Adds each comparison as 0 or 1, so the result is how often this sound was started since the
    // recording was last cleared.
    int OneShots(const char* path) const {
        int n = 0;
        for (const auto& s : audio->oneShots()) n += s.eventPath == path;
        return n;
    }

    // Points at the recording service installed in SetUp; the fixture does not own it.
    platform::RecordingAudioService* audio = nullptr;
    IdentityPtr avatarIdentity;
    MatchSettingsPtr settings;
};

TEST_F(ModeOverlayTest, TheTeamOverlayIsShownOrHiddenByTheStateItLeavesAndEnters) {
    struct Case {
        MatchState from, to;
        bool shown;
    };
    const Case cases[] = {
        {MatchState::MatchCinematicsPhase, MatchState::WaitingForPlayersToBeReadyInMatchPhase, true},
        {MatchState::RoundEndedPhase, MatchState::WaitingForPlayersToBeReadyInMatchPhase, false},
        {MatchState::WaitingForPlayersToLoadIntoTheScenePhase, MatchState::MatchCinematicsPhase, false},
        // Leaving the wait shows it again, so that later rounds have their clock and strips.
        {MatchState::WaitingForPlayersToBeReadyInMatchPhase, MatchState::PreparationPhase, true},
    };
    // The overlay reads scores and round as soon as it wakes, so they must exist before the first
    // one is built.
    Scores(0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.to));
        auto* o = MakeOverlay<TestTeamOverlay>(MatchGameModeType::BombDefuse);
        State(*o, MatchState::GamePhase, c.from);
        // Sets the visibility by hand so that each result means something. The last case starts
        // hidden and must become visible; the second and third start visible and must be hidden;
        // the first starts visible and must stay so.
        o->gameObject().SetActive(c.from != MatchState::WaitingForPlayersToBeReadyInMatchPhase);
        State(*o, c.from, c.to);
        EXPECT_EQ(o->gameObject().activeSelf(), c.shown);
        // Destroyed at once, so that the overlay of the next case does not share the match and its
        // events with this one.
        engine::DestroyImmediate(&o->gameObject());
    }
}

TEST_F(ModeOverlayTest, TheTeamOverlayStartsHiddenInTheCinematicsAndRedrawsItsStripsInTheGamePhase) {
    Scores(0, 0, 1);
    match->matchState = MatchState::MatchCinematicsPhase;
    auto* o = MakeOverlay<TestTeamOverlay>(MatchGameModeType::BombDefuse);
    // MakeOverlay activates the object, so being inactive here means that the overlay hid itself
    // on waking in the cinematics.
    EXPECT_FALSE(o->gameObject().activeSelf());
    // Shown again by hand, and the calls forgotten, so that the redraw is tested apart from the
    // change of visibility.
    o->gameObject().SetActive(true);
    ClearCalls(*o);
    State(*o, MatchState::PreparationPhase, MatchState::GamePhase);
    for (RecordingAvatar* c : Cards(*o)) EXPECT_FALSE(c->calls.empty());
}

TEST_F(ModeOverlayTest, ScoresTwoDigitsAndTheRoundAndTheBannersRoundBeforeIt) {
    // Scores are padded to two digits, so 7 reads "07" while 12 stays as it is. The round property
    // is 4, and the banner shows 4 - 1 = 3, because the number has already moved on when the
    // banner for the finished round appears.
    Scores(7, 12, 4);
    auto* o = MakeOverlay<TestTeamOverlay>(MatchGameModeType::BombDefuse);
    EXPECT_EQ(o->resistanceScoreText->text, "07");
    EXPECT_EQ(o->lastOrderScoreText->text, "12");
    EXPECT_EQ(o->roundText->text, "Round: 4");
    EXPECT_EQ(o->endScreenRoundText->text, "Round: 3");
    // The numbers are kept beside the texts; the next read is compared with them to find which
    // team gained.
    EXPECT_EQ(o->score[PlayerTeam::Resistance], 7);
    EXPECT_EQ(o->score[PlayerTeam::LastOrder], 12);
}

// The round banner: won when the local player's team scored; lost when the other team scored
// or nobody did; none at all when the scores cannot be read (a missing key, a text).
TEST_F(ModeOverlayTest, TheRoundBannerIsWonLostOrNoneWhenTheScoresCannotBeRead) {
    struct Case {
        const char* name;
        int resistance, lastOrder;
        bool unreadable;
        const char* banner;
    };
    const Case cases[] = {
        {"own team scored", 1, 0, false, "VICTORY"},
        {"other team scored", 0, 1, false, "DEFEAT"},
        {"nobody scored", 0, 0, false, "DEFEAT"},
        {"unreadable", 1, 0, true, ""},
    };
    match->players = {Member("me", PlayerTeam::Resistance, PlayerSide::Attacker),
                      Member("p2", PlayerTeam::LastOrder, PlayerSide::Defender)};
    Use();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These are the scores the overlay remembers from waking. The ones written afterwards are
        // judged against them: from 0:0 to 1:0 Resistance gained, which is the team of "me", hence
        // "VICTORY"; from 0:0 to 0:0 nobody did, hence "DEFEAT".
        Scores(0, 0, 1);
        auto* o = MakeOverlay<TestTeamOverlay>(MatchGameModeType::BombDefuse);
        audio->Clear();
        Scores(c.resistance, c.lastOrder, 2);
        if (c.unreadable) {
            // Only this one key is spoiled, with a text where a number is expected; the other
            // score and the round stay readable.
            settings->matchCustomProperties.RemoveKey("Resistance");
            settings->matchCustomProperties.Add("Resistance", std::string("one"));
        }
        log.Clear();
        State(*o, MatchState::GamePhase, MatchState::RoundEndedPhase);
        EXPECT_EQ(o->endScreenText->text, c.banner);
        EXPECT_EQ(o->banners(), c.unreadable ? 0 : 1);
        // A failed read is reported once and replaces the whole banner: no text, no count, no
        // sound.
        EXPECT_EQ(log.CountMessage(GamemodeCQBUIBase::kScoresFailed), c.unreadable ? 1 : 0);
        // Wrapped in a string so that the characters are compared and not the two pointers.
        EXPECT_EQ(OneShots(GamemodeUIBase::kRoundWinSound), std::string(c.banner) == "VICTORY" ? 1 : 0);
        EXPECT_EQ(OneShots(GamemodeUIBase::kRoundLoseSound), std::string(c.banner) == "DEFEAT" ? 1 : 0);
        engine::GameObject* banner = &o->endScreenImage->transform().parent()->gameObject();
        EXPECT_EQ(banner->activeSelf(), !c.unreadable) << "the overlay's own banner without an effect";
        if (c.unreadable) {
            // The round property is 2 and readable, yet the text still says 1: one bad score
            // discards the whole read, so texts never mix old and new values.
            EXPECT_EQ(o->roundText->text, "Round: 1") << "the old texts stay";
        }
        // The banner goes when the next round waits for players.
        match::WaitingForPlayersToBeReadyInMatch waiting;
        // Sent as an event and not through State, so this also shows that the overlay subscribed
        // itself.
        waiting.Invoke(NetworkHashtable{});
        EXPECT_FALSE(banner->activeSelf());
        engine::DestroyImmediate(&o->gameObject());
    }
}

TEST_F(ModeOverlayTest, TheStripsFillInMatchOrderAndResetTheCardsLeftOver) {
    match->players = {Member("a", PlayerTeam::LastOrder, PlayerSide::Attacker),
                      Member("r1", PlayerTeam::Resistance, PlayerSide::Defender),
                      Member("b", PlayerTeam::LastOrder, PlayerSide::Attacker),
                      Member("n", PlayerTeam::None, PlayerSide::None),
                      Member("c", PlayerTeam::LastOrder, PlayerSide::Attacker),
                      Member("d", PlayerTeam::LastOrder, PlayerSide::Attacker),
                      Member("e", PlayerTeam::LastOrder, PlayerSide::Attacker)};
    Use();
    Scores(0, 0, 1);
    auto* o = MakeOverlay<TestTeamOverlay>(MatchGameModeType::BombDefuse);
    std::vector<RecordingAvatar*> cards = Cards(*o);
    // One card per player: five for LastOrder, one for Resistance and one for the player without a
    // team.
    ASSERT_EQ(cards.size(), 7u);
    int left = 0;
    for (RecordingAvatar* c : cards) left += c->transform().parent() == o->playerAvatarContentLeft.get();
    EXPECT_EQ(left, 5) << "team None goes to the right strip";
    // Two of the five LastOrder players leave: three cards show the rest, two are reset.
    match->players.erase(match->players.begin() + 5, match->players.end());
    // The tail goes first so that index 2 still means b. With d, e and then b removed, the match
    // holds a, r1, n and c.
    match->players.erase(match->players.begin() + 2);
    ClearCalls(*o);
    o->RenderGamemodeUI();
    std::vector<std::string> leftCalls;
    // The first call after clearing tells whether a card was filled or reset.
    for (RecordingAvatar* c : cards)
        if (c->transform().parent() == o->playerAvatarContentLeft.get()) leftCalls.push_back(c->calls.front());
    // The remaining players close up from the front in match order: a keeps the first card, c
    // takes the second, and the other three are reset. The -1 is the state of a card without a
    // rank.
    EXPECT_EQ(leftCalls, (std::vector<std::string>{"render a -1", "render c -1", "disable", "disable", "disable"}));
    std::vector<std::string> rightCalls;
    for (RecordingAvatar* c : cards)
        if (c->transform().parent() == o->playerAvatarContentRight.get()) rightCalls.push_back(c->calls.front());
    // The player without a team is still in the match and had a card counted for the right strip,
    // but gets no render; that card is reset like a spare one.
    EXPECT_EQ(rightCalls, (std::vector<std::string>{"render r1 -1", "disable"}));
    // Every card, filled or reset, is redrawn last, after its contents have been settled.
    for (RecordingAvatar* c : cards) EXPECT_EQ(c->calls.back(), "redraw");
}

TEST_F(ModeOverlayTest, APlayersLeftPopupOnlyWhileBothTeamsHavePlayersAndTheVictimsCardUpdates) {
    match->players = {Member("me", PlayerTeam::Resistance, PlayerSide::Attacker),
                      Member("r2", PlayerTeam::Resistance, PlayerSide::Attacker),
                      Member("l1", PlayerTeam::LastOrder, PlayerSide::Defender)};
    Use();
    Scores(0, 0, 1);
    auto* o = MakeOverlay<TestTeamOverlay>(MatchGameModeType::BombDefuse);
    o->RenderGamemodeUI();
    ClearCalls(*o);
    // Set before the death is reported, because the handler counts who is not spectating: of "me"
    // and r2 only "me" remains, so the text reads 1.
    match->players[1]->spectating = true;
    o->OnPlayerDied(match->players[1], match->players[2], "gun", {});
    EXPECT_EQ(o->resistancePlayersLeftText->text, "1");
    EXPECT_EQ(o->lastOrderPlayersLeftText->text, "1");
    ASSERT_EQ(FrontendFx::fadeRequests().size(), 2u) << "faded in, then out";
    int updates = 0;
    // Counts over all cards, so a refresh of the whole strip would fail here just as a missing
    // update would.
    for (RecordingAvatar* c : Cards(*o))
        for (const std::string& call : c->calls) updates += call == "update";
    EXPECT_EQ(updates, 1);
    match->players[2]->spectating = true;
    // A death without a killer and without a weapon is valid input. It leaves LastOrder with 0
    // players: the text is still written, but the number of fades stays at the earlier two.
    o->OnPlayerDied(match->players[2], nullptr, "", {});
    EXPECT_EQ(o->lastOrderPlayersLeftText->text, "0");
    EXPECT_EQ(FrontendFx::fadeRequests().size(), 2u) << "no popup with a team at 0";
}

// The final screen: the winning team (a tie goes to Resistance), "DEFEAT" when the local player
// is on the other team or missing; the scores are kept; after the wait the after-match level.
TEST_F(ModeOverlayTest, TheFinalScreenNamesTheWinnerAndAsksForTheAfterMatchLevel) {
    struct Case {
        const char* name;
        int resistance, lastOrder;
        bool localInMatch;
        const char* text;
    };
    const Case cases[] = {
        {"tie to Resistance", 2, 2, true, "VICTORY"},
        {"LastOrder wins", 2, 3, true, "DEFEAT"},
        {"local player missing", 3, 0, false, "DEFEAT"},
    };
    // Filled by the listener, which holds it by reference; the listener is therefore removed
    // before the test ends.
    std::vector<PackagedLevel*> requested;
    auto onLoad = engine::Delegate<PackagedLevel*>([&requested](PackagedLevel* const& l) { requested.push_back(l); });
    StartLoadingScenesEvent::AddGlobalListener(onLoad);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        match->players = {Member("r2", PlayerTeam::Resistance, PlayerSide::Defender),
                          Member("l1", PlayerTeam::LastOrder, PlayerSide::Attacker)};
        // Without this member the winner is still found, but there is no local player to belong to
        // it. That is why a 3:0 for Resistance reads "DEFEAT" in the last case.
        if (c.localInMatch) match->players.push_back(Member("me", PlayerTeam::Resistance, PlayerSide::Defender));
        Use();
        Scores(c.resistance, c.lastOrder, 5);
        // Lives on the stack and is lent to the overlay through a shared pointer whose deleter
        // does nothing. The overlay is destroyed at the end of the round, before the level goes
        // out of scope.
        PackagedLevel level;
        auto* o = MakeOverlay<TestTeamOverlay>(MatchGameModeType::BombDefuse,
                                               [&level](TestTeamOverlay& t) { t.afterMatchScene = std::shared_ptr<PackagedLevel>(&level, [](PackagedLevel*) {}); });
        requested.clear();
        // Stands for a match that ends in slow motion: the overlay has to restore normal speed, or
        // its waits would take twice as long.
        engine::Time::SetTimeScale(0.5f);
        State(*o, MatchState::RoundEndedPhase, MatchState::MatchEndedPhase);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
        // Sixty frames make one second of virtual time, so this is 6 s. The further 7 s below
        // bring the total to 13 s, and the request has to fall between the two.
        Frames(60 * 6);
        EXPECT_EQ(o->endScreenTextFinalRound->text, c.text);
        EXPECT_TRUE(requested.empty()) << "the effect's length + 1 s, then 5 s";
        Frames(60 * 7);
        EXPECT_TRUE(o->afterMatchRequested());
        ASSERT_EQ(requested.size(), 1u);
        // Compares the address, so the request must carry the level given to this overlay and not
        // merely some level.
        EXPECT_EQ(requested[0], &level);
        engine::DestroyImmediate(&o->gameObject());
    }
    StartLoadingScenesEvent::RemoveGlobalListener(onLoad);
}

TEST_F(ModeOverlayTest, TheClockBouncesFromBelowAndComesBackToRest) {
    Scores(0, 0, 1);
    auto* o = MakeOverlay<TestTeamOverlay>(MatchGameModeType::BombDefuse, [this](TestTeamOverlay& t) {
        auto* go = engine::GameObject::Create("TimerText");
        go->transform().SetParent(&t.transform(), false);
        auto* rect = go->AddComponent<engine::RectTransform>();
        // The resting height has to be set before the overlay wakes, since -34 is the value the
        // clock must return to at the end.
        rect->SetAnchoredPosition({0, -34});
        t.timerText = engine::Ref<engine::Text>(go->AddComponent<engine::Text>());
        (void)this;
    });
    auto* rect = o->timerText->gameObject().GetComponent<engine::RectTransform>();
    ReactTimerTextEvent react;
    react.Invoke();
    EXPECT_EQ(o->bounces(), 1);
    // The jump to -250 happens within the event itself, before any frame has run; only the scale
    // is animated from there.
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, -250);
    Frames(60);
    EXPECT_GT(rect->transform().localScale().x, 2.3f) << "grown toward 2.5";
    Frames(60);
    EXPECT_NEAR(rect->transform().localScale().x, 2.0f, 0.2f) << "settled toward 2";
    Frames(60 * 3);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, -250) << "still waiting";
    // With these three seconds 8 s have passed since the event. The clock is checked at 1 s near
    // scale 2.5, at 2 s near 2, at 5 s still at -250, and now back at its starting height and
    // scale 1.
    Frames(60 * 3);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, -34);
    EXPECT_FLOAT_EQ(rect->transform().localScale().x, 1);
}

TEST_F(ModeOverlayTest, FreeForAllSplitsItsCardsRanksByKillsAndBadgesTheFirstThree) {
    // The cards are made for the match's limit and not for the five players present, which is why
    // seven exist and two are spare.
    settings->maxPlayers = 7;
    match->players = {Member("p0", PlayerTeam::None, PlayerSide::None, 2),
                      Member("p1", PlayerTeam::None, PlayerSide::None, 5),
                      Member("p2", PlayerTeam::None, PlayerSide::None, 2),
                      Member("p3", PlayerTeam::None, PlayerSide::None, 0),
                      Member("p4", PlayerTeam::None, PlayerSide::None, 9)};
    Use();
    auto* o = MakeOverlay<TestFreeForAllOverlay>(MatchGameModeType::FreeForAll);
    std::vector<RecordingAvatar*> cards = Cards(*o);
    ASSERT_EQ(cards.size(), 7u);
    // Seven cards split into 3 on the left and 4 on the right: half of the limit rounded down,
    // with the odd card on the right.
    for (size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i]->transform().parent(),
                  i < 3 ? o->playerAvatarContentLeft.get() : o->playerAvatarContentRight.get()) << i;
    // Sorted by kills: 9, 5, 2, 2, 0. The tie between p0 and p2 keeps their match order, so p0
    // gets the third badge. States 0, 1 and 2 are the badges, -1 is none, and the spare cards are
    // reset.
    const char* expected[] = {"render p4 0", "render p1 1", "render p0 2", "render p2 -1", "render p3 -1",
                              "disable", "disable"};
    for (size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i]->calls.back(), expected[i]) << i;
    // A "Kills" of another type counts as none, with one warning for that player.
    ResetPlayerPropertyWarnings();
    // The counter runs on for the whole process, so only the difference is checked.
    const int64_t warned = playerPropertyWarnings();
    match->players[4]->customProperties->RemoveKey("Kills");
    // With the kills unreadable p4 falls from 9 to none, and p1 with 5 moves up to the first card
    // and the first badge.
    match->players[4]->customProperties->Add("Kills", std::string("lots"));
    ReceivedNewCustomProperties changed;
    changed.Invoke();
    // Sent a second time to show that the warning comes once per player and not with each reading.
    changed.Invoke();
    EXPECT_EQ(cards[0]->calls.back(), "render p1 0");
    EXPECT_EQ(playerPropertyWarnings() - warned, 1);
}

TEST_F(ModeOverlayTest, FreeForAllWithNobodyLeftStillAsksForTheAfterMatchLevelAfterTheWait) {
    settings->maxPlayers = 2;
    match->players.clear();
    Use();
    int requests = 0;
    // Counts requests without looking at the level, since this overlay was given none.
    auto onLoad = engine::Delegate<PackagedLevel*>([&requests](PackagedLevel* const&) { ++requests; });
    StartLoadingScenesEvent::AddGlobalListener(onLoad);
    auto* o = MakeOverlay<TestFreeForAllOverlay>(MatchGameModeType::FreeForAll);
    State(*o, MatchState::GamePhase, MatchState::MatchEndedPhase);
    // Four seconds without a request, then two more with exactly one, so the wait ends between 4
    // and 6 s. An empty ranking must neither shorten it nor stop the request.
    Frames(60 * 4);
    EXPECT_EQ(requests, 0);
    Frames(60 * 2);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(o->endScreenText->text.empty()) << "no end animation";
    StartLoadingScenesEvent::RemoveGlobalListener(onLoad);
}

TEST_F(ModeOverlayTest, FreeForAllEndsWithVictoryOnlyForTheFirstRanked) {
    struct Case {
        int myKills;
        const char* text;
        const char* sound;
    };
    const Case cases[] = {{4, "VICTORY", GamemodeUIBase::kRoundWinSound}, {1, "DEFEAT", GamemodeUIBase::kRoundLoseSound}};
    for (const Case& c : cases) {
        settings->maxPlayers = 2;
        // The local player is second in the match in both cases, so the result has to come from
        // the ranking: 4 against 2 puts "me" first, 1 against 2 does not.
        match->players = {Member("p1", PlayerTeam::None, PlayerSide::None, 2),
                          Member("me", PlayerTeam::None, PlayerSide::None, c.myKills)};
        Use();
        auto* o = MakeOverlay<TestFreeForAllOverlay>(MatchGameModeType::FreeForAll);
        audio->Clear();
        State(*o, MatchState::GamePhase, MatchState::MatchEndedPhase);
        // The closing text is written by a routine, so a couple of frames pass before it is read.
        Frames(2);
        EXPECT_EQ(o->endScreenText->text, c.text);
        EXPECT_EQ(OneShots(c.sound), 1);
        engine::DestroyImmediate(&o->gameObject());
    }
}

TEST_F(ModeOverlayTest, TheCaptureBarKeepsItsColourWithoutASideAndNeedsAnArea) {
    struct Case {
        PlayerSide side;
        engine::Color colour;
    };
    // A colour that belongs to neither side, so a bar left alone can be told from one that was
    // coloured.
    const engine::Color grey{0.5f, 0.5f, 0.5f, 1};
    const engine::Color red = engine::Color::red(), blue{0, 0, 1, 1};
    const Case cases[] = {{PlayerSide::Attacker, red}, {PlayerSide::Defender, blue}, {PlayerSide::None, grey}};
    for (const Case& c : cases) {
        match->players = {Member("me", PlayerTeam::Resistance, c.side)};
        Use();
        Scores(0, 0, 1);
        auto* o = MakeOverlay<SecureTheAreaOverlay>(MatchGameModeType::SecureTheArea, [&](SecureTheAreaOverlay& s) {
            auto* bar = engine::GameObject::Create("bar");
            bar->transform().SetParent(&s.transform(), false);
            s.progressBarForArea = engine::Ref<engine::Image>(bar->AddComponent<engine::Image>());
            s.progressBarForArea->color = grey;
            s.attackerColorForPogress = red;
            s.defenderColorForPogress = blue;
        });
        // Checked right after building: the colour is chosen on waking, from the side of the local
        // player. With side None neither colour is applied and the grey stays.
        EXPECT_EQ(o->progressBarForArea->color, c.colour);
        log.Clear();
        // No area exists in this test, so entering the game phase must report that once instead of
        // following a null object.
        State(*o, MatchState::PreparationPhase, MatchState::GamePhase);
        EXPECT_EQ(log.CountMessage(SecureTheAreaOverlay::kNoArea), 1);
        engine::DestroyImmediate(&o->gameObject());
    }
}

TEST_F(ModeOverlayTest, TheCaptureBarFollowsTheAreaInTheGamePhaseAndEmptiesForTheNextRound) {
    match->players = {Member("me", PlayerTeam::Resistance, PlayerSide::Attacker)};
    Use();
    Scores(0, 0, 1);
    // Created before the game phase starts, because the overlay looks for its area when it enters
    // that phase.
    auto* area = engine::GameObject::Create("area")->AddComponent<match::AreaToCapture>();
    area->_currentWeight = 0.5f;
    auto* o = MakeOverlay<SecureTheAreaOverlay>(MatchGameModeType::SecureTheArea, [](SecureTheAreaOverlay& s) {
        auto* bar = engine::GameObject::Create("bar");
        bar->transform().SetParent(&s.transform(), false);
        s.progressBarForArea = engine::Ref<engine::Image>(bar->AddComponent<engine::Image>());
    });
    State(*o, MatchState::PreparationPhase, MatchState::GamePhase);
    // The bar takes the current value at once, without waiting for a frame.
    EXPECT_FLOAT_EQ(o->progressBarForArea->fillAmount(), 0.5f);
    area->_currentWeight = 1;
    // Later changes are approached gradually. After 2 s the bar must be close to the new weight of
    // 1, so the check allows a remainder.
    Frames(120);
    EXPECT_GT(o->progressBarForArea->fillAmount(), 0.95f);
    State(*o, MatchState::GamePhase, MatchState::RoundEndedPhase);
    // The following has to stop here, or it would fill the bar again from the area's weight, which
    // is still 1, after the next state has emptied it.
    EXPECT_FALSE(o->fillRoutine.running());
    State(*o, MatchState::RoundEndedPhase, MatchState::WaitingForPlayersToBeReadyInMatchPhase);
    EXPECT_FLOAT_EQ(o->progressBarForArea->fillAmount(), 0);
}

TEST_F(ModeOverlayTest, TheTutorialEndsWithItsClosingLineCompleteAndLeavesTheMatch) {
    match->players = {Member("me", PlayerTeam::None, PlayerSide::Attacker)};
    Use();
    std::vector<std::pair<int, float>> subtitles;
    auto onSubtitle = engine::Delegate<int, float>(
        [&subtitles](const int& key, const float& seconds) { subtitles.emplace_back(key, seconds); });
    PlaySubtitleEvent::AddGlobalListener(onSubtitle);
    auto* o = MakeOverlay<TutorialGamemodeUIOverlay>(MatchGameModeType::Tutorial);
    // A player is in the match, so the empty list is the tutorial's own choice and not a lack of
    // players.
    EXPECT_TRUE(o->cachedAvatars().empty()) << "no operators shown";
    State(*o, MatchState::GamePhase, MatchState::MatchEndedPhase);
    ASSERT_EQ(subtitles.size(), 1u);
    // One subtitle event with its key and its length in seconds; the matching sound is checked
    // beside it, since the two are sent separately.
    EXPECT_EQ(subtitles[0], (std::pair<int, float>{1012, 20.0f}));
    EXPECT_EQ(OneShots(TutorialGamemodeUIOverlay::kClosingLine), 1);
    // Slightly more than 3 s, so that a text due at 3 s has been written even if it lands on the
    // next frame.
    Frames(60 * 3 + 5);
    EXPECT_EQ(o->endScreenText->text, TutorialGamemodeUIOverlay::kComplete);
    EXPECT_EQ(OneShots(GamemodeUIBase::kRoundWinSound), 1);
    // Still in the match at this point, so the null after the next 8 s can only come from leaving
    // during that time.
    ASSERT_NE(net->currentMatch(), nullptr);
    Frames(60 * 8);
    EXPECT_EQ(net->currentMatch(), nullptr) << "left the match";
    PlaySubtitleEvent::RemoveGlobalListener(onSubtitle);
}

TEST_F(ModeOverlayTest, TheStageCountsPlayersBeyondItsSpotsOrWithoutAPick) {
    auto* stage = engine::GameObject::Create("stage")->AddComponent<EndScreenHandler>();
    auto* spot = engine::GameObject::Create("spot");
    // One spot for three players, so the second and third have no place to stand.
    stage->previewSpots = {engine::Ref<engine::Transform>(&spot->transform())};
    auto picked = Member("picked", PlayerTeam::None, PlayerSide::None);
    picked->selectionResult = std::make_shared<SelectionResult>();
    // An id that no catalogue lists, so the stage has to fall back to its default model for this
    // player.
    picked->selectionResult->selectedOperator = "nobody_knows";
    const Players players = {picked, Member("nopick", PlayerTeam::None, PlayerSide::None),
                             Member("beyond", PlayerTeam::None, PlayerSide::None)};
    stage->StartRoutine(stage->ShowPlayers(players));
    // Each player who cannot be shown still counts as done, 1 + 1 + 1 = 3. Anything that waits for
    // all players would otherwise never finish.
    EXPECT_EQ(stage->playersDone, 3) << "no catalogue: even the rookie is missing";
    EXPECT_EQ(log.CountMessage("Selection Result of player picked is null, so just spawning a rookie for now :D"), 1);
    EXPECT_TRUE(stage->shownModels().empty());
}

TEST_F(ModeOverlayTest, AShownModelStandsOnItsSpotTurnedToTheCameraWithItsEscapedName) {
    auto* stageGo = engine::GameObject::Create("stage");
    auto* camera = engine::GameObject::Create("camera");
    camera->transform().SetPosition({0, 5, 10});
    auto* stage = stageGo->AddComponent<EndScreenHandler>();
    stage->screenCamera = engine::Ref<engine::Camera>(camera->AddComponent<engine::Camera>());
    auto* plate = engine::GameObject::Create("plate");
    plate->SetActive(false);
    // With markup enabled, an unescaped name would be shown in bold, so the escaping has a visible
    // effect.
    Label(plate, "name")->supportRichText = true;
    stage->playerDisplay = engine::Ref<engine::GameObject>(plate);
    auto* spot = engine::GameObject::Create("spot");
    spot->transform().SetPosition({10, 0, 0});
    stage->previewSpots = {engine::Ref<engine::Transform>(&spot->transform())};
    // The loaded model is matched to its player and spot by index, so the list has to be filled
    // before the callback is made for index 0.
    stage->players = {Member("<b>bold</b>", PlayerTeam::None, PlayerSide::None)};
    auto* model = engine::GameObject::Create("model");
    auto* entity = model->AddComponent<Entity>();
    model->AddComponent<OperatorShowcaseEntity>();
    stage->OnPlayerModelLoaded(entity, 0);
    EXPECT_EQ(stage->playersDone, 1);
    EXPECT_EQ(model->transform().parent(), &spot->transform());
    const engine::Quaternion r = model->transform().rotation();
    // No tilt around x or z: the model turns only around the vertical axis, although the camera
    // stands 5 higher.
    EXPECT_NEAR(r.x, 0, 1e-5f);
    EXPECT_NEAR(r.z, 0, 1e-5f);
    // From the spot at (10, 0, 0) to the camera at (0, 5, 10) is (-10, 5, 10). Without the height
    // it is (-10, 0, 10), which has length 14.14 and gives about (-0.707, 0, 0.707) as the
    // direction.
    const engine::Vector3 forward = r * engine::Vector3{0, 0, 1};
    EXPECT_NEAR(forward.x, -std::sqrt(0.5f), 1e-3f) << "toward the camera, level";
    EXPECT_NEAR(forward.z, std::sqrt(0.5f), 1e-3f);
    ASSERT_EQ(stage->shownPlates().size(), 1u);
    engine::GameObject* shown = stage->shownPlates()[0].get();
    // The plate is placed two units up in its parent's space, so it moves and turns with that
    // parent.
    EXPECT_EQ(shown->transform().localPosition(), (engine::Vector3{0, 2, 0}));
    EXPECT_EQ(shown->GetComponentInChildren<engine::Text>(true)->text, engine::EscapeMarkup("<b>bold</b>"));
    // An entity that is no showcase model: counted, logged, not placed.
    auto* other = engine::GameObject::Create("other")->AddComponent<Entity>();
    // Uses index 0 again; the counter still rises from 1 to 2, because it counts finished loads
    // and not distinct players.
    stage->OnPlayerModelLoaded(other, 0);
    EXPECT_EQ(stage->playersDone, 2);
    EXPECT_EQ(log.CountSubstring("doesn't seem to have a valid operator"), 1);
}

}  // namespace
}  // namespace quelmark::hud

namespace quelmark::hud {
namespace {

// Every shipped overlay template builds its overlay with the clock, the strips and the banner
// wired, and, for the team modes, the scores and round read at once.
TEST_F(ModeOverlayTest, EveryShippedOverlayTemplateBuildsItsOverlayWired) {
    struct Case {
        const char* mode;
        MatchGameModeType type;
        bool team;
    };
    const Case cases[] = {{"BombDefuse", MatchGameModeType::BombDefuse, true},
                          {"IntelGather", MatchGameModeType::IntelGather, true},
                          {"SecureTheArea", MatchGameModeType::SecureTheArea, true},
                          {"FreeForAll", MatchGameModeType::FreeForAll, false},
                          {"Practice", MatchGameModeType::Practice, false},
                          {"Tutorial", MatchGameModeType::Tutorial, false}};
    match->players = {Member("me", PlayerTeam::Resistance, PlayerSide::Attacker)};
    // Sets the number of cards for the modes without teams, which go by this limit and not by the
    // players present.
    settings->maxPlayers = 2;
    Use();
    // Written before the first template is taken: the team overlays read them while they wake, and
    // no state change follows that could fill the texts later.
    Scores(3, 4, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Set before the overlay comes from the pool, so that it wakes in a match of its own mode.
        match->gamemode = c.type;
        log.Clear();
        IdentityPtr identity = LoadAuthoredIdentity(engine::AssetReference{std::string("identities/hud/overlays/") + c.mode},
                                                    "test", "overlay");
        ASSERT_TRUE(identity);
        // Nothing is filled in by hand here, unlike in MakeOverlay, so every reference checked
        // below has to come from the template.
        Entity* entity = PoolingManager::GetFromPool(identity, true, false, std::nullopt, false, nullptr);
        ASSERT_NE(entity, nullptr);
        // Two steps: the entity yields the overlay interface, and the cast reaches the common base
        // that holds the strips and the banner.
        auto* overlay = dynamic_cast<GamemodeUIBase*>(OverlayOf(entity));
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->timerText);
        EXPECT_TRUE(overlay->playerAvatarContentLeft && overlay->playerAvatarContentRight);
        ASSERT_TRUE(overlay->endScreenText && overlay->endScreenImage);
        // The template's own banner has to start hidden, since it would otherwise stay on screen
        // until the first round ends.
        EXPECT_FALSE(overlay->endScreenImage->transform().parent()->gameObject().activeSelf());
        if (c.type == MatchGameModeType::Tutorial) {
            EXPECT_NE(dynamic_cast<TutorialGamemodeUIOverlay*>(overlay), nullptr);
        }
        if (c.team) {
            auto* team = dynamic_cast<GamemodeCQBUIBase*>(overlay);
            ASSERT_NE(team, nullptr);
            // The padded texts prove that the scores were read on waking: 3 and 4 become "03" and
            // "04".
            EXPECT_EQ(team->resistanceScoreText->text, "03");
            EXPECT_EQ(team->lastOrderScoreText->text, "04");
            EXPECT_EQ(team->roundText->text, "Round: 2");
            EXPECT_TRUE(team->playersLeftPopup && team->endScreenTextFinalRound && team->endScreenRoundText);
        } else if (c.type != MatchGameModeType::Tutorial) {
            EXPECT_NE(dynamic_cast<FreeForAllUIOverlay*>(overlay), nullptr);
        }
        if (c.type == MatchGameModeType::SecureTheArea) {
            EXPECT_TRUE(dynamic_cast<SecureTheAreaOverlay*>(overlay)->progressBarForArea);
        }
        EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
    }
}

}  // namespace
}  // namespace quelmark::hud
