/*
 * Checks the bounded amount record, its byte form and the damageable object that holds such a
 * record as its health. The plain tests give Stats ordinary, out-of-range and non-finite numbers,
 * directly or through bytes, and read back what was stored. The HitableTest cases build an object
 * whose network view is owned here or elsewhere, send it damage or a synchronised record, and
 * compare the remaining health with the events that were raised. Ownership decides part of those
 * events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "net/wire/networked_value.hpp"
#include "player/player_world.hpp"

namespace {

using namespace player_world;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// NaN compares false with every number, so a clamp made of plain comparisons could let it through;
// here it must store the minimum, 10. The infinities go to the bound on their own side.
TEST(StatsTest, WritesClampToTheRange) {
    struct Case {
        float written;
        float stored;
    };
    for (const Case& c : {Case{50, 50}, Case{150, 100}, Case{-5, 10}, Case{kNaN, 10}, Case{kInf, 100},
                          Case{-kInf, 10}, Case{10, 10}, Case{100, 100}}) {
        Stats s(10, 100, 50);
        s.SetCurrentAmount(c.written);
        EXPECT_EQ(s.currentAmount(), c.stored) << c.written;
    }
    Stats fresh;
    EXPECT_EQ(fresh.minAmount, 0);
    EXPECT_EQ(fresh.maxAmount, 100);
    EXPECT_EQ(fresh.currentAmount(), 0);
}

// Maximum then current amount, two big-endian floats; nothing else.
TEST(StatsTest, WireFormIsMaximumThenCurrentInEightBytes) {
    // The minimum of 5 does not travel: 120 fills the first four bytes and 87.5 the last four.
    Stats s(5, 120, 87.5f);
    MessageWriter w;
    s.Serialize(w);
    EXPECT_EQ(w.bytes(), (std::vector<uint8_t>{0x42, 0xF0, 0x00, 0x00, 0x42, 0xAF, 0x00, 0x00}));

    Stats got(0, 100, 0);
    const std::vector<uint8_t> bytes{0x43, 0x48, 0x00, 0x00, 0x43, 0x7A, 0x00, 0x00};  // 200, 250
    MessageReader r(bytes.data(), bytes.size());
    // The maximum has to take effect before the current amount is clamped: 250 then becomes 200.
    // Against the old maximum it would have become 100.
    got.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(got.maxAmount, 200);
    EXPECT_EQ(got.currentAmount(), 200) << "a current amount above the new maximum arrives clamped";
}

TEST(StatsTest, ReceivedRecordWithBadMaximumIsRefusedKeepingTheHeldOne) {
    // Writes the floats directly, because a Stats would clamp a current amount such as NaN before
    // it reached the bytes.
    auto bytesOf = [](float max, float cur) {
        MessageWriter w;
        w.Write(max);
        w.Write(cur);
        return w.bytes();
    };
    for (float max : {kNaN, kInf, -1.0f}) {
        Stats held(0, 100, 40);
        auto bytes = bytesOf(max, 20);
        MessageReader r(bytes.data(), bytes.size());
        // The maximum must be checked before anything is stored: the bytes carry a usable current
        // amount, so a half-applied update would show 20 instead of 40.
        EXPECT_THROW(held.Deserialize(r), WireError) << max;
        EXPECT_EQ(held.maxAmount, 100);
        EXPECT_EQ(held.currentAmount(), 40);
    }
    // A NaN current amount stores the minimum; infinities clamp.
    for (auto [cur, stored] : {std::pair{kNaN, 0.0f}, std::pair{kInf, 80.0f}, std::pair{-kInf, 0.0f}}) {
        Stats held(0, 100, 40);
        auto bytes = bytesOf(80, cur);
        MessageReader r(bytes.data(), bytes.size());
        held.Deserialize(r);
        EXPECT_EQ(held.currentAmount(), stored);
    }
}

TEST(StatsTest, UpdateValueTakesAnotherStatsOnlyAndRefusesABadMaximum) {
    testing_support::LogCapture log;
    Stats held(10, 100, 40);
    Stats other(0, 60, 70);
    held.UpdateValue(&other);
    EXPECT_EQ(held.maxAmount, 60);
    EXPECT_EQ(held.currentAmount(), 60);
    EXPECT_EQ(held.minAmount, 10) << "the own minimum stays";
    held.UpdateValue(nullptr);
    EXPECT_EQ(held.currentAmount(), 60);
    Stats bad(0, 100, 50);
    // The field is public, so a maximum below the held minimum can be planted here. Accepting it
    // would leave the held range upside down, from 10 to 5.
    bad.maxAmount = 5;  // below the held minimum of 10
    held.UpdateValue(&bad);
    EXPECT_EQ(held.maxAmount, 60);
    // The log covers the whole test, so the null update and the refused maximum together give one
    // error.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST(TierTest, SpeedAndHealthValues) {
    struct Case {
        SpeedTier level;
        float speed;
        float health;
    };
    // The level cast from 7 yields 0 for both values: the same speed as MEDIUM, but not its health
    // of 30.
    for (const Case& c : {Case{SpeedTier::LOW, -0.3f, 0}, Case{SpeedTier::MEDIUM, 0, 30}, Case{SpeedTier::HIGH, 0.3f, 60},
                          Case{static_cast<SpeedTier>(7), 0, 0}}) {
        Tier t;
        t.speedTier = c.level;
        t.healthTier = c.level;
        EXPECT_FLOAT_EQ(t.GetSpeedValue(), c.speed);
        EXPECT_FLOAT_EQ(t.GetHealthValue(), c.health);
    }
}

// ---------------------------------------------------------------- the damageable base

class HitableTest : public PlayerWorldTest {
protected:
    struct Counts {
        int hit = 0, noHealth = 0, local = 0, foreign = 0;
        float lastHit = 0;
    };
    // Builds a target whose view belongs to the first player of the match when mine is true,
    // otherwise to the second. The listeners keep a reference to counts, so it has to outlive the
    // events the object raises.
    Hitable* Make(bool mine, Counts& counts) {
        auto* go = engine::GameObject::Create("target");
        auto* view = go->AddComponent<NetworkView>();
        // The view gets its player before Hitable is added, so the ownership is settled by the
        // time the component is set up.
        view->SetPlayerValues(match->players[mine ? 0 : 1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        auto* h = go->AddComponent<Hitable>();
        h->hitEvent->AddListener(engine::Delegate<float>([&counts](float d) {
            ++counts.hit;
            counts.lastHit = d;
        }));
        h->noHealthEvent->AddListener(engine::Delegate<>([&counts] { ++counts.noHealth; }));
        h->onLocalObjectReceivedDamage->AddListener(
            engine::Delegate<std::string, StatsPtr>([&counts](const std::string&, const StatsPtr&) { ++counts.local; }));
        h->onForeignObjectReceivedDamage->AddListener(
            engine::Delegate<std::string, StatsPtr>([&counts](const std::string&, const StatsPtr&) { ++counts.foreign; }));
        return h;
    }
};

// The no-health event belongs to the change to zero: 20 minus 50 gives 0 and one event, while a
// target already at zero gives none. Negative damage is bounded too: 90 plus 30 stops at 100.
TEST_F(HitableTest, LocalDecreases) {
    struct Case {
        const char* name;
        float start;
        float damage;
        bool allowDamage;
        bool allowHitEvent;
        float after;
        int hits;
        int noHealth;
    };
    for (const Case& c : {
             Case{"plain hit", 100, 30, true, false, 70, 1, 0},
             Case{"more than is left clamps and empties once", 20, 50, true, false, 0, 1, 1},
             Case{"at zero nothing changes", 0, 10, true, false, 0, 0, 0},
             Case{"at zero with hit events", 0, 10, true, true, 0, 1, 0},
             Case{"damage not allowed", 100, 10, false, false, 100, 0, 0},
             Case{"negative damage heals up to the maximum", 90, -30, true, false, 100, 1, 0},
         }) {
        SCOPED_TRACE(c.name);
        Counts counts;
        Hitable* h = Make(true, counts);
        // Setting the start to 0 must not raise the no-health event by itself, since both cases at
        // zero expect a count of 0.
        h->SetHealth(c.start);
        h->allowDamage = c.allowDamage;
        h->allowHitEvent = c.allowHitEvent;
        h->DecreaseHealth(c.damage, TypeOfHit::Shot);
        EXPECT_FLOAT_EQ(h->GetHealth(), c.after);
        EXPECT_EQ(counts.hit, c.hits);
        EXPECT_EQ(counts.noHealth, c.noHealth);
        if (c.hits) {
            EXPECT_FLOAT_EQ(counts.lastHit, c.damage) << "the full damage is reported";
        }
        EXPECT_EQ(counts.local + counts.foreign, 0);
    }
}

// The overload that takes an event differs from the local one: it ignores allowDamage, raises no
// hit event, and at zero raises the no-health event again if the object is owned here.
TEST_F(HitableTest, NetworkedDecreases) {
    struct Case {
        const char* name;
        bool mine;
        float start;
        float damage;
        bool allowDamage;
        float after;
        int local;
        int noHealth;
    };
    for (const Case& c : {
             Case{"owned elsewhere: health only", false, 100, 30, true, 70, 0, 0},
             Case{"owned elsewhere, emptied: still no events", false, 10, 30, true, 0, 0, 0},
             Case{"owned here", true, 100, 30, true, 70, 1, 0},
             Case{"owned here at zero empties again", true, 0, 30, true, 0, 1, 1},
             Case{"allowDamage is not consulted", true, 100, 30, false, 70, 1, 0},
         }) {
        SCOPED_TRACE(c.name);
        Counts counts;
        Hitable* h = Make(c.mine, counts);
        h->SetHealth(c.start);
        h->allowDamage = c.allowDamage;
        DecreaseHealthEvent e(c.damage, "p2", {}, Guid());
        h->DecreaseHealth(e);
        EXPECT_FLOAT_EQ(h->GetHealth(), c.after);
        EXPECT_EQ(counts.local, c.local);
        EXPECT_EQ(counts.noHealth, c.noHealth);
        EXPECT_EQ(counts.hit, 0);
    }
}

// The synchronised record: the hook sees (held, arriving) first, then the held record takes
// the arriving one in place; a copy owned elsewhere raises the foreign-damage event.
TEST_F(HitableTest, SynchronisedHealthRunsTheHookThenUpdatesInPlace) {
    Counts counts;
    Hitable* h = Make(false, counts);
    StatsPtr held = h->healthStat();
    auto arriving = std::make_shared<Stats>(0, 100, 35);
    // A std::any is unpacked by its exact type, so the Stats pointer is converted to RecordPtr
    // before it is wrapped.
    h->GetComponent<NetworkView>()->OnSyncValueChange("healthStat", std::any(RecordPtr(arriving)));
    EXPECT_EQ(h->healthStat(), held) << "updated in place";
    EXPECT_FLOAT_EQ(h->GetHealth(), 35);
    EXPECT_EQ(counts.foreign, 1);

    Counts mine;
    Hitable* own = Make(true, mine);
    own->GetComponent<NetworkView>()->OnSyncValueChange("healthStat", std::any(RecordPtr(arriving)));
    EXPECT_EQ(mine.foreign, 0);
    EXPECT_FLOAT_EQ(own->GetHealth(), 35);
}

// A wrong type takes the registry's refusal path and changes nothing.
TEST_F(HitableTest, SynchronisedHealthOfTheWrongTypeIsRefused) {
    Counts counts;
    Hitable* h = Make(false, counts);
    h->SetHealth(80);
    log.Clear();
    h->GetComponent<NetworkView>()->OnSyncValueChange("healthStat", std::any(int32_t(5)));
    EXPECT_FLOAT_EQ(h->GetHealth(), 80);
    EXPECT_EQ(counts.foreign, 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(HitableTest, EnablingRefillsAndHealingClamps) {
    Counts counts;
    Hitable* h = Make(true, counts);
    h->SetHealth(20);
    h->gameObject().SetActive(false);
    h->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(h->GetHealth(), 100);
    h->SetHealth(50);
    AddHealthEvent heal;
    heal.amount = 80;
    h->AddHealth(heal);
    EXPECT_FLOAT_EQ(h->GetHealth(), 100);
    h->AddHealth(-500.0f);
    EXPECT_FLOAT_EQ(h->GetHealth(), 0);
    h->HandleDeath({});
    // The count spans the whole test: reaching 0 through AddHealth and the call to HandleDeath add
    // up to one event.
    EXPECT_EQ(counts.noHealth, 1);
}

}  // namespace
