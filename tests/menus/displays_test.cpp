// Stat rows and their conversions, tags and bars; the fall-off graph's mesh; the rank visual
// look-ups; the friend and mail alert dots.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "backend/event_records.hpp"
#include "backend/network_api.hpp"
#include "backend/network_api_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/transform.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/page_container.hpp"
#include "menus/item_displays.hpp"
#include "menus/rank_visuals.hpp"
#include "menus/stats_display.hpp"
#include "support/engine_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/recording_popup_windows.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;

// ---------------------------------------------------------------- stat rows

struct StatRow {
    // Borrowed pointers to one live row's components; they stay null until Build runs, so each
    // test calls Build before it touches the row.
    StatsDisplay* row = nullptr;
    engine::Text* label = nullptr;
    engine::Text* value = nullptr;
    engine::Slider* bar = nullptr;
    engine::Slider* added = nullptr;
    engine::Image* fill = nullptr;

    // Makes the row object with its five children and hands the same components to the
    // StatsDisplay, so that whatever the row writes through its references can be read back
    // through the pointers above.
    void Build() {
        engine::GameObject* go = engine::GameObject::Create("StatRow");
        row = go->AddComponent<StatsDisplay>();
        // Captures the row pointer by value and parents the new object before returning it; the
        // children differ by name and by the component added to them afterwards.
        auto child = [go](const char* name) {
            engine::GameObject* c = engine::GameObject::Create(name);
            c->transform().SetParent(&go->transform(), false);
            return c;
        };
        label = child("Label")->AddComponent<engine::Text>();
        value = child("Value")->AddComponent<engine::Text>();
        bar = child("Bar")->AddComponent<engine::Slider>();
        added = child("Added")->AddComponent<engine::Slider>();
        fill = child("Fill")->AddComponent<engine::Image>();
        row->statText = engine::Ref<engine::Text>(label);
        row->statValueText = engine::Ref<engine::Text>(value);
        row->statSlider = engine::Ref<engine::Slider>(bar);
        row->statAddedSlider = engine::Ref<engine::Slider>(added);
        row->statAddedFillImage = engine::Ref<engine::Image>(fill);
    }
};

// The base goes to statDefaultValue and the current value to statValue; a difference between the
// two is what later earns a tag. The default name keeps the label fallback for empty names out of
// the other tests.
Stat MakeStat(StatType type, float base, float current, float maximum, std::string name = "Stat") {
    Stat s;
    s.statType = type;
    s.statname = std::move(name);
    s.statDefaultValue = base;
    s.statValue = current;
    s.statMaxValue = maximum;
    return s;
}

using StatsDisplayTest = testing_support::EngineTest;

// Base and current are equal in each case, so the text changes through the unit conversion alone.
// InitializeStat prints the raw number, UpdateStats the converted one: a fire rate of 0.1 becomes
// 60 / 0.1 = 600, and a recoil of 0.05 becomes 50. The negative horizontal recoil loses its sign
// already in the raw text.
TEST_F(StatsDisplayTest, UpdateShowsTheReadableValuesWhileInitShowsTheRawBase) {
    struct Case {
        StatType type;
        float raw;
        std::string initial, updated;
    };
    const Case cases[] = {
        {StatType::FireRate, 0.1f, "0.1", "600"},
        {StatType::VerticalRecoil, 0.05f, "0.05", "50"},
        {StatType::HorizontalRecoil, -0.05f, "0.05", "50"},
        {StatType::HipFireControl, 2, "2", "60"},
        {StatType::Damage, 33.3f, "33.3", "33.3"},
    };
    // A fresh row for each case keeps text and slider state from carrying over into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updated);
        StatRow r;
        r.Build();
        r.row->InitializeStat(MakeStat(c.type, c.raw, c.raw, 100));
        EXPECT_EQ(r.value->text, c.initial);
        // No frame runs between this call and the check, so the text has to be written inside
        // UpdateStats itself and not by the bar animation.
        r.row->UpdateStats();
        EXPECT_EQ(r.value->text, c.updated) << "no difference, no tag";
    }
}

// The hip-fire results fit (5 - value) * 20: 4.875 gives exactly 2.5, which goes to the even 2
// where rounding halves up would give 3. A fire rate of zero must yield 0 instead of the infinity
// of 60 / 0, and a weight passes through unrounded.
TEST_F(StatsDisplayTest, ConversionsRoundHalvesToEvenAndNonFiniteReadsZero) {
    EXPECT_EQ(ModifyStatValueBasedOnType(StatType::HipFireControl, 4.875f), 2.0f);  // 2.5
    EXPECT_EQ(ModifyStatValueBasedOnType(StatType::HipFireControl, 4.825f), 4.0f);  // 3.5
    EXPECT_EQ(ModifyStatValueBasedOnType(StatType::FireRate, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ModifyStatValueBasedOnType(StatType::Weight, 2.25f), 2.25f);
    EXPECT_EQ(FormatStatNumber(std::numeric_limits<float>::quiet_NaN()), "0");
}

// The fallback name is stored in the cached stat as well as in the label, so later readers of
// cachedStatData see the same text as the player.
TEST_F(StatsDisplayTest, AnEmptyNameIsLabelledWithTheUpperCasedType) {
    StatRow r;
    r.Build();
    r.row->InitializeStat(MakeStat(StatType::ReloadSpeed, 2, 2, 5, ""));
    EXPECT_EQ(r.label->text, "RELOADSPEED");
    EXPECT_EQ(r.row->cachedStatData.statname, "RELOADSPEED");
}

// Fire rate is stored as an interval, so a smaller current value is a gain. The main bar stops at
// the lower of the two converted values and the added bar at the higher one: both gain and loss
// end at 600 and 660, and just the fill colour and the sign tell them apart. Without a difference
// the added bar stays at 0.
TEST_F(StatsDisplayTest, AGainAndALossCarryTheirColourTagsAndTheBarsEndWhereTheDifferenceSays) {
    struct Case {
        const char* what;
        float base, current;
        std::string text;
        float barEnd, addedEnd;
        engine::Color fill;
    };
    // A grey that is neither the gain nor the loss colour, so the last case can tell a fill that
    // was left alone from one that was painted.
    const engine::Color untouched{0.5f, 0.5f, 0.5f, 1};
    // Fire rates: 60 / 0.1 = 600 shots a minute, 60 / (1 / 11) = 660.
    const Case cases[] = {
        {"gain", 0.1f, 1.0f / 11.0f, " <color=#00FF00>+60</color>", 600, 660, {0, 1, 0, 1}},
        {"loss", 1.0f / 11.0f, 0.1f, " <color=#FF0000>-60</color>", 600, 660, {1, 0, 0, 1}},
        {"none", 0.1f, 0.1f, "", 600, 0, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatRow r;
        r.Build();
        r.fill->color = untouched;
        r.row->InitializeStat(MakeStat(StatType::FireRate, c.base, c.current, 1000));
        // Gives the sliders time to settle on their initial values, so that the ends read below
        // come from UpdateStats and not from the set-up.
        Frames(20);
        r.row->UpdateStats();
        // The comparison looks inverted because these are raw intervals: 1/11 is less than 0.1 but
        // stands for 660 against 600.
        const std::string shown = c.current < c.base ? "660" : "600";
        EXPECT_EQ(r.value->text, shown + c.text);
        // The text was complete at once, but the bars move over several frames and are read after
        // they have arrived.
        Frames(20);
        EXPECT_FLOAT_EQ(r.bar->value(), c.barEnd);
        EXPECT_FLOAT_EQ(r.added->value(), c.addedEnd);
        EXPECT_EQ(r.fill->color, c.fill);
    }
}

// Drives the routine directly with a linear curve, apart from InitializeStat and UpdateStats, so
// the start, middle and end of one animation can be observed.
TEST_F(StatsDisplayTest, TheBarAnimationStepsByTheFixedStepAndEndsAtItsEndValue) {
    StatRow r;
    r.Build();
    r.row->statAnimationCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    r.row->duration = 0.1f;
    // The slider's range has to reach the end value of 10 before the animation runs towards it.
    r.bar->SetMaxValue(10);
    r.row->StartRoutine(r.row->LerpSliderValue(engine::Ref<engine::Slider>(r.bar), 0, 10));
    EXPECT_FLOAT_EQ(r.bar->value(), 0) << "the first step shows the start";
    // After one frame the value must lie strictly between the ends. The exact amount is left open,
    // so the check does not depend on the length of a step; ten more frames then cover the 0.1
    // duration.
    Frames(1);
    EXPECT_GT(r.bar->value(), 0);
    EXPECT_LT(r.bar->value(), 10);
    Frames(10);
    EXPECT_FLOAT_EQ(r.bar->value(), 10);
}

// The current value differs from the base here, so an update that went ahead would send the bar to
// 600. Staying at 0.1, the raw base from InitializeStat, shows that the missing text stops the
// whole update, bars included.
TEST_F(StatsDisplayTest, WithoutAValueTextUpdateDoesNothing) {
    StatRow r;
    r.Build();
    r.row->InitializeStat(MakeStat(StatType::FireRate, 0.1f, 0.05f, 1000));
    Frames(20);
    r.row->statValueText = nullptr;
    r.row->UpdateStats();
    Frames(20);
    EXPECT_FLOAT_EQ(r.bar->value(), 0.1f);
}

// Channels are scaled to 255 and rounded: 0.5 gives 127.5 and so 128, which is 80. The blue of
// about 10 becomes 0A, which proves the zero padding, and the alpha of 0.2 leaves no trace in the
// text.
TEST(StatColourTest, ColoursAreSixUpperCaseHexDigits) {
    EXPECT_EQ(ColorToHexRGB({0, 1, 0, 1}), "00FF00");
    EXPECT_EQ(ColorToHexRGB({1, 0.5f, 0.0392157f, 0.2f}), "FF800A");
}

// ---------------------------------------------------------------- fall-off graph

TEST(CurveUIElementTest, GridThenOneQuadPerSampleStepForWidthsZeroOneAndHundred) {
    // Grid lines are written as vertical plus horizontal. Width 100 has verticals at 0, 20, 40,
    // 60, 80 and 100, hence 6 + 3, and one curve segment per unit of width, hence 100.
    struct Case {
        float width;
        int gridLines, curveLines;
    };
    // Height 40 with spacing 20: three horizontal lines; vertical lines every 20 units.
    const Case cases[] = {{0, 1 + 3, 0}, {1, 1 + 3, 1}, {100, 6 + 3, 100}};
    // One graph serves all three widths while the vertex helper is new for each, so the counts
    // also show that no vertices from an earlier mesh return.
    CurveUIElement graph;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        engine::VertexHelper vh;
        graph.BuildMesh(vh, engine::Rect{0, 0, c.width, 40});
        // Each line, grid or curve, is a quad of its own with four unshared vertices: width 100
        // gives 4 * (9 + 100) = 436.
        EXPECT_EQ(vh.currentVertCount(), 4 * (c.gridLines + c.curveLines));
    }
}

// With equal limits the value range is zero, and scaling a sample by it would divide by zero; the
// graph must fall back to the bottom edge. The rectangle starts at (-10, -5) to prove that
// positions follow its origin.
TEST(CurveUIElementTest, EqualMinAndMaxDrawAFlatLineAlongTheBottomAndALineIsOneQuadOfItsThickness) {
    CurveUIElement graph;
    graph.gridSpacing = 1000;  // one vertical and one horizontal grid line
    graph.minValue = graph.maxValue = 3;
    engine::VertexHelper vh;
    graph.BuildMesh(vh, engine::Rect{-10, -5, 4, 10});
    // Two grid quads and four curve quads for a width of 4 make 24 vertices. This has to be an
    // ASSERT, because the code below indexes into the vertices.
    ASSERT_EQ(vh.currentVertCount(), 4 * (2 + 4));
    std::vector<engine::UIVertex> v(size_t(vh.currentVertCount()));
    // Copies the vertices out in mesh order. The grid comes first, so its two quads take indices 0
    // to 7 and the curve starts at 8.
    for (int i = 0; i < vh.currentVertCount(); ++i) vh.PopulateUIVertex(v[size_t(i)], i);
    // The first curve quad: from (-10, -5) to (-9, -5), thickness 2: normal (0, 1).
    const engine::UIVertex* q = &v[8];
    // Half of the thickness lies on each side of the line, so y = -5 spreads to -6 and -4. The
    // corners run from the lower start to the upper start, then the upper end and the lower end.
    EXPECT_FLOAT_EQ(q[0].position.x, -10);
    EXPECT_FLOAT_EQ(q[0].position.y, -6);
    EXPECT_FLOAT_EQ(q[1].position.y, -4);
    EXPECT_FLOAT_EQ(q[2].position.x, -9);
    EXPECT_FLOAT_EQ(q[2].position.y, -4);
    EXPECT_FLOAT_EQ(q[3].position.y, -6);
    EXPECT_EQ(q[0].color, (engine::Color32{0, 255, 0, 255}));
    EXPECT_EQ(v[0].color, (engine::Color32{128, 128, 128, 128}));
    // Every curve point lies on the bottom edge.
    for (size_t i = 8; i < v.size(); ++i) EXPECT_NEAR(std::abs(v[i].position.y + 5), 1, 1e-5);
}

// The curve is replaced by one without keys. A 10 by 10 rectangle is smaller than the default
// spacing of 20, which leaves one vertical and one horizontal line: 2 quads, 8 vertices.
TEST(CurveUIElementTest, ACurveWithoutKeysDrawsOnlyTheGrid) {
    CurveUIElement graph;
    graph.curve = engine::AnimationCurve{};
    engine::VertexHelper vh;
    graph.BuildMesh(vh, engine::Rect{0, 0, 10, 10});
    EXPECT_EQ(vh.currentVertCount(), 4 * 2);
}

// ---------------------------------------------------------------- rank visuals

RankVisualDatabase Ranks() {
    // The data has deliberate gaps: Gold holds just division II, and Ruby and Iron have no entry,
    // so a look-up can fail at the division or at the tier.
    RankVisualDatabase db;
    db.unrankedSprite.address = "ranks/unranked";
    MajorRankVisualData gold;
    gold.tier = RankTier::Gold;
    // Differs from the division's address below, so a result shows whether the tier icon or the
    // division sprite was chosen.
    gold.tierIcon.address = "ranks/gold";
    DivisionVisualData two;
    two.division = RankDivision::II;
    two.sprite.address = "ranks/gold2";
    gold.divisions = {two};
    MajorRankVisualData prime;
    prime.tier = RankTier::Prime;
    // Prime lists no divisions at all; with this flag set, its tier icon answers for whichever
    // division is asked for.
    prime.hasOnlyOneDivision = true;
    prime.tierIcon.address = "ranks/prime";
    db.majorRanks = {gold, prime};
    return db;
}

// Unranked resolves through its own sprite, without an entry among the major ranks. A missing
// division yields null instead of the tier's icon, and the two kinds of miss log different
// messages.
TEST(RankVisualsTest, SpritesAreFoundByTierAndDivisionAndMissingOnesLogTheirNames) {
    testing_support::LogCapture log;
    const RankVisualDatabase db = Ranks();
    EXPECT_EQ(GetRankSprite(db, RankTier::Unranked, RankDivision::III)->address, "ranks/unranked");
    EXPECT_EQ(GetRankSprite(db, RankTier::Gold, RankDivision::II)->address, "ranks/gold2");
    // The integer overload counts divisions from zero, as ParseDivision does, so 1 is division II.
    EXPECT_EQ(GetRankSprite(db, 1, 1)->address, "ranks/gold2");
    EXPECT_EQ(GetRankSprite(db, RankTier::Prime, RankDivision::III)->address, "ranks/prime") << "one division";
    EXPECT_EQ(GetRankSprite(db, RankTier::Gold, RankDivision::I), nullptr);
    EXPECT_TRUE(log.Contains("Division sprite not found for tier: Gold division: I"));
    EXPECT_EQ(GetRankSprite(db, RankTier::Ruby, RankDivision::I), nullptr);
    EXPECT_TRUE(log.Contains("Rank data not found for tier: Ruby"));
    EXPECT_EQ(GetMajorRank(db, RankTier::Iron), nullptr);
    // A null tier record is accepted and gives null, so the result of a failed GetMajorRank can be
    // passed straight on.
    EXPECT_EQ(GetDivision(nullptr, RankDivision::I), nullptr);
    EXPECT_EQ(GetDivision(db, RankTier::Gold, RankDivision::II)->sprite.address, "ranks/gold2");
}

// Unknown input is never an error: a name that matches no tier reads as Unranked, and a division
// index outside the range, above or below, reads as division I.
TEST(RankVisualsTest, ParsersIgnoreCaseAndFallBackToUnrankedAndDivisionOne) {
    EXPECT_EQ(ParseTierName("gold"), RankTier::Gold);
    EXPECT_EQ(ParseTierName("PRIME"), RankTier::Prime);
    EXPECT_EQ(ParseTierName("Bronze"), RankTier::Unranked);
    EXPECT_EQ(ParseDivision(2), RankDivision::III);
    EXPECT_EQ(ParseDivision(5), RankDivision::I);
    EXPECT_EQ(ParseDivision(-1), RankDivision::I);
}

// ---------------------------------------------------------------- alert dots

using namespace quelmark::backend;

// A scripted backend that answers inside the call itself, from fields a test can change between
// two dots. The overrides with empty bodies call neither callback, so a caller waiting on one of
// them would wait forever.
class DotAPI : public NetworkAPI {
public:
    std::vector<FriendInfo> friends;
    std::optional<std::string> mails;  // the FetchMails reply; none: a failure
    bool failFriends = false;

    engine::Routine Initialize(std::function<void()> onComplete) override {
        if (onComplete) onComplete();
        // Makes the function a coroutine, which it must be to produce a Routine; the callback
        // above therefore belongs to the routine's body.
        co_return;
    }
    engine::Routine OnEnteringGame() override { co_return; }
    void GetFriendsList(const GetFriendsListRequest&, SuccessCallback<GetFriendsListResult> success,
                        ErrorCallback error) override {
        if (failFriends) {
            PlayFabError e;
            e.ErrorMessage = "friends refused";
            if (error) error(e);
            return;
        }
        GetFriendsListResult r;
        // The list is copied at the time of the call, so changing friends afterwards affects the
        // next request but not a reply already given.
        r.Friends = friends;
        if (success) success(r);
    }
    void ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest&, SuccessCallback<UpdateUserTitleDisplayNameResult>,
                             ErrorCallback) override {}
    void ExecuteFunction(const ExecuteFunctionRequest& request, SuccessCallback<ExecuteFunctionResult> success,
                         ErrorCallback error) override {
        // Recorded before the failure branch, so refused calls appear in the list too.
        functions.push_back(request.FunctionName);
        if (!mails) {
            PlayFabError e;
            e.ErrorMessage = "mail refused";
            if (error) error(e);
            return;
        }
        ExecuteFunctionResult r;
        r.FunctionName = request.FunctionName;
        // The reply is passed on as raw JSON text; decoding it is left to the caller.
        r.FunctionResult = mails;
        if (success) success(r);
    }
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest&, SuccessCallback<GetPlayerCombinedInfoResult>,
                               ErrorCallback) override {}
    void UpdateUserData(const UpdateUserDataRequest&, SuccessCallback<UpdateUserDataResult>, ErrorCallback) override {}
    void GetUserReadOnlyData(const GetUserDataRequest&, SuccessCallback<GetUserDataResult>, ErrorCallback) override {}
    std::vector<std::string> functions;
};

class AlertDotTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterBackendRecords();
        // Called for its side effect: the recorder has to exist before any window is requested,
        // and the mail test later reads its calls from this same instance.
        testing_support::RecordingPopupWindows::instance();
        api = NetworkAPIManager::instance()->Initialize<DotAPI>({});
    }
    // Builds a button carrying T and returns its dot after the first request has been answered.
    // Each call makes a new button and so triggers a new request with whatever the fake backend
    // holds at that moment.
    template <class T>
    engine::GameObject* Dot() {
        engine::GameObject* button = engine::GameObject::Create("Button");
        // The button stays inactive until alertDot is set; otherwise the component could be
        // enabled, and ask the backend, with no dot to switch.
        button->SetActive(false);
        engine::GameObject* dot = engine::GameObject::Create("Dot");
        dot->transform().SetParent(&button->transform(), false);
        button->AddComponent<T>()->alertDot = engine::Ref<engine::GameObject>(dot);
        button->SetActive(true);
        Frames(5);
        return dot;
    }
    static FriendInfo Friend(std::vector<std::string> tags) {
        FriendInfo f;
        f.Tags = std::move(tags);
        return f;
    }
    DotAPI* api = nullptr;
};

// The position of the tag matters: "Receiver" in second place does not count. The first list also
// has a friend without tags, which must not be read at index 0, and puts the match last, so the
// search has to pass the others. A refused request leaves the dot hidden and logs the error.
TEST_F(AlertDotTest, TheFriendDotShowsOnlyForAFirstTagReceiver) {
    api->friends = {Friend({}), Friend({"Sender"}), Friend({"Receiver"})};
    EXPECT_TRUE(Dot<FriendNotification>()->activeSelf());
    api->friends = {Friend({"Friend", "Receiver"})};
    EXPECT_FALSE(Dot<FriendNotification>()->activeSelf());
    testing_support::LogCapture log;
    api->failFriends = true;
    EXPECT_FALSE(Dot<FriendNotification>()->activeSelf());
    EXPECT_TRUE(log.ContainsSubstring("friends refused"));
}

// One unread mail among read ones is enough. The replies wrap the list in "success", and the
// page's waiting window must not appear, because this request runs in the background.
TEST_F(AlertDotTest, TheMailDotShowsForOneUnreadMailWithoutTheWaitingWindow) {
    api->mails = R"({"success":[{"id":"1","isRead":true},{"id":"2","isRead":false}]})";
    EXPECT_TRUE(Dot<MailNotification>()->activeSelf());
    // Checked before the next dot is made, since each dot adds another call to the list.
    EXPECT_EQ(api->functions, (std::vector<std::string>{"FetchMails"}));
    api->mails = R"({"success":[]})";
    EXPECT_FALSE(Dot<MailNotification>()->activeSelf()) << "an empty mailbox";
    // The recorded calls are texts that start with the window's name; rfind with position 0 tests
    // for that prefix and ignores what follows it.
    for (const std::string& call : testing_support::RecordingPopupWindows::instance()->calls())
        EXPECT_NE(call.rfind("ShowWaitingWindow", 0), 0u) << call;
    testing_support::LogCapture log;
    // Without a value the fake backend takes its error path, unlike the empty mailbox above, which
    // is a successful reply.
    api->mails.reset();
    engine::GameObject* dot = Dot<MailNotification>();
    Frames(300);  // the backend's error window stays up for its seconds first
    EXPECT_FALSE(dot->activeSelf());
    EXPECT_TRUE(log.ContainsSubstring("mail refused"));
}

// ---------------------------------------------------------------- list entries

class ItemDisplayTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        quelmark::frontend::RegisterPageContainerTypes();
    }
    // Assembles an entry while it is inactive, so that its button and locked marker are in place
    // when activation hooks the entry up to its button.
    ItemDisplay* Entry() {
        engine::GameObject* go = engine::GameObject::Create("Entry");
        go->SetActive(false);
        auto* d = go->AddComponent<ItemDisplay>();
        engine::GameObject* b = engine::GameObject::Create("Button");
        b->transform().SetParent(&go->transform(), false);
        d->itemButton = engine::Ref<engine::Button>(b->AddComponent<engine::Button>());
        engine::GameObject* l = engine::GameObject::Create("Locked");
        l->transform().SetParent(&go->transform(), false);
        d->locked = engine::Ref<engine::GameObject>(l);
        go->SetActive(true);
        return d;
    }
};


// Two listener lists are involved: the entry's own listener on its button, which comes and goes
// with enabling, and the test's listener on viewWeaponEvent, which survives the disable and enable
// cycle and counts the taps.
TEST_F(ItemDisplayTest, ATapRaisesTheEntrysEventUnlessAPreviewSpawnsAndADisabledEntryDropsItsListeners) {
    ItemDisplay* d = Entry();
    std::vector<ItemDisplay*> taps;
    auto listener = [&](ItemDisplay* const& e) { taps.push_back(e); };
    d->viewWeaponEvent = std::make_unique<ViewWeaponEvent>();
    d->viewWeaponEvent->AddListener(engine::Delegate<ItemDisplay*>(listener));
    d->itemButton->Press();
    EXPECT_EQ(taps, (std::vector<ItemDisplay*>{d}));
    auto* container = quelmark::frontend::PageContainer::instance();
    container->destroyable = true;
    // The container is shared, so this flag blocks the tap from outside the entry; it is cleared
    // again before the next step.
    container->spawningObject = true;
    d->itemButton->Press();
    EXPECT_EQ(taps.size(), 1u) << "ignored while a preview spawns";
    container->spawningObject = false;
    // If disabling left the old listener on the button, enabling would add a second one and the
    // next press would bring the count to 3.
    d->gameObject().SetActive(false);
    d->gameObject().SetActive(true);
    d->itemButton->Press();
    EXPECT_EQ(taps.size(), 2u) << "re-enabled: one listener again, not two";
    d->gameObject().SetActive(false);
    // Invokes the click event directly instead of pressing, so the unchanged count speaks for the
    // listener list and not for a button that refuses presses.
    d->itemButton->onClick.Invoke();
    EXPECT_EQ(taps.size(), 2u) << "disabled: no listener";
}

// A new CosmeticInvData is locked by default. The second assignment reuses the same entry, so the
// marker has to be switched off again and not merely left hidden; a null first argument is
// accepted in both calls.
TEST_F(ItemDisplayTest, TheLockedMarkerShowsExactlyForALockedAttachment) {
    ItemDisplay* d = Entry();
    auto locked = std::make_shared<backend::CosmeticInvData>();
    d->AssignAttachment(nullptr, locked);
    EXPECT_TRUE(d->locked->activeSelf());
    auto open = std::make_shared<backend::CosmeticInvData>();
    open->isUnlocked = true;
    d->AssignAttachment(nullptr, open);
    EXPECT_FALSE(d->locked->activeSelf());
    EXPECT_EQ(d->GetAttachmentServerData().get(), open.get());
}

// The tap does two things at once: it reports displayID to the listener and shows the selection
// marker. Hiding the marker takes a separate SetSelected(false).
TEST_F(ItemDisplayTest, AnOperatorPortraitReportsItsIdAndShowsItsSelection) {
    engine::GameObject* go = engine::GameObject::Create("Portrait");
    auto* p = go->AddComponent<OperatorDisplay>();
    engine::GameObject* b = engine::GameObject::Create("Button");
    p->operatorButton = engine::Ref<engine::Button>(b->AddComponent<engine::Button>());
    engine::GameObject* sel = engine::GameObject::Create("Selected");
    // Starts hidden, so finding it active later can be credited to the tap.
    sel->SetActive(false);
    p->selected = engine::Ref<engine::GameObject>(sel);
    p->displayID = Guid::NewGuid();
    // The portrait was active before its fields were set, so one frame passes to let it pick them
    // up before the button is pressed.
    Frames(1);
    std::vector<Guid> ids;
    auto listener = [&](const Guid& g) { ids.push_back(g); };
    p->viewOperatorEvent = std::make_unique<ViewOperatorEvent>();
    p->viewOperatorEvent->AddListener(engine::Delegate<Guid>(listener));
    p->operatorButton->Press();
    EXPECT_EQ(ids, (std::vector<Guid>{p->displayID}));
    EXPECT_TRUE(sel->activeSelf());
    p->SetSelected(false);
    EXPECT_FALSE(sel->activeSelf());
}

}  // namespace
