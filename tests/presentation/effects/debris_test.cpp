// Debris: the pieces pooled per material, the burst sizes and batching, the push, the bodies
// switching off, the hand-back one per frame, the fortification trigger and the bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/effects/trigger_debris_component.hpp"
#include "core/services/debris_services.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "presentation/audio_world.hpp"
#include "presentation/effects/debris_manager.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::presentation;

// The paths and parameters here must match the events that the fixture and the fortification test
// build. Small and Large have both Occlusion and RoomSize, while Barricade has Occlusion alone.
constexpr const char* kDebrisBank = R"({
  "events": [
    {"path": "event:/Debris/Small", "lengthMs": 300,
     "parameters": [{"name": "Occlusion", "min": 0, "max": 5, "default": 0},
                    {"name": "RoomSize", "min": 0, "max": 4, "default": 4}]},
    {"path": "event:/Debris/Large", "lengthMs": 300,
     "parameters": [{"name": "Occlusion", "min": 0, "max": 5, "default": 0},
                    {"name": "RoomSize", "min": 0, "max": 4, "default": 4}]},
    {"path": "event:/Debris/Barricade", "lengthMs": 300,
     "parameters": [{"name": "Occlusion", "min": 0, "max": 5, "default": 0}]}
  ]
})";

GlobalFmodEvent Event(const std::string& path, std::vector<std::string> parameters) {
    GlobalFmodEvent e;
    e.eventPath = path;
    e.parameters = std::move(parameters);
    return e;
}

// Builds a debris manager from plain objects, so that pool size, templates and burst settings are
// under the test's control. Manager() assembles everything while the object is inactive and
// activates it last. Spawn() then goes through the public SpawnDebrisParticles call, Frames()
// advances the batches and timers, and Pieces(), Active() and Sounds() read the results from the
// pool and the recorded audio calls. Tests that check sounds over several bursts clear the
// recorder in between.
class DebrisTest : public presentation_test::AudioWorld {
protected:
    void SetUp() override {
        AudioWorld::SetUp();
        ASSERT_TRUE(audio->LoadBankText(kDebrisBank, "debris-test-bank.json"));
    }

    // A piece template: the root carries the switch, a child the body (without gravity, so a
    // test decides when it rests).
    engine::GameObject* Template(const std::string& name) {
        engine::GameObject* root = engine::GameObject::Create(name);
        root->AddComponent<TurnOffRigidbody>();
        engine::GameObject* body = engine::GameObject::Create(name + " body");
        body->transform().SetParent(&root->transform(), false);
        body->AddComponent<engine::BoxCollider>();
        body->AddComponent<engine::Rigidbody>()->SetUseGravity(false);
        // Nothing here sets rb, yet the pool test requires it on every piece, so the piece has to
        // find the body in its child. The template itself sleeps and only its clones are used.
        root->SetActive(false);
        return root;
    }

    // A manager with the material's templates and its burst component.
    DebrisManager* Manager(int templates = 3, float pieces = 100, DebrisMaterial material = DebrisMaterial::WOOD) {
        engine::GameObject* go = engine::GameObject::Create("DebrisManager");
        // Kept inactive until its lists are filled: activation is what fills the pool, and the
        // pieces are there as soon as SetActive(true) returns, with no frame run.
        go->SetActive(false);
        manager = go->AddComponent<DebrisManager>();
        manager->piecesToSpawn = pieces;
        auto& list = manager->objectsToInstantiate[material];
        for (int i = 0; i < templates; ++i) list.emplace_back(Template("T" + std::to_string(i)));
        engine::GameObject* b = engine::GameObject::Create("Burst");
        burst = b->AddComponent<CollisionParticleComponent>();
        burst->debrisMaterial = material;
        burst->smallBurstAudio = Event("event:/Debris/Small", {"Occlusion", "RoomSize"});
        burst->largeBurstAudio = Event("event:/Debris/Large", {"Occlusion", "RoomSize"});
        manager->particles[material] = engine::Ref<CollisionParticleComponent>(burst);
        go->SetActive(true);
        return manager;
    }

    // The index is the pool slot, which tests use to tell which piece a position was given.
    std::vector<TurnOffRigidbody*> Pieces(DebrisMaterial material = DebrisMaterial::WOOD) {
        std::vector<TurnOffRigidbody*> out;
        for (const auto& p : manager->debris[material].debrisRigidBodies) out.push_back(p.get());
        return out;
    }
    int Active(DebrisMaterial material = DebrisMaterial::WOOD) {
        int n = 0;
        for (TurnOffRigidbody* p : Pieces(material)) n += p->gameObject().activeSelf() ? 1 : 0;
        return n;
    }
    // x counts up from 0, so a piece's x tells which position it was given.
    static std::vector<engine::Vector3> Line(int n, float y = 0) {
        std::vector<engine::Vector3> out;
        for (int i = 0; i < n; ++i) out.push_back({static_cast<float>(i), y, 5});
        return out;
    }
    void Spawn(const std::vector<engine::Vector3>& positions, bool explosion, bool sound = false) {
        SpawnDebrisParticles(DebrisMaterial::WOOD, positions, {0, 1, 0}, nullptr, explosion, sound);
    }

    struct Sound {
        std::string path;
        engine::Vector3 position;
    };
    // The sounds started, in order, with where they were placed.
    std::vector<Sound> Sounds() const {
        std::vector<Sound> out;
        // Each start is joined to its path and place by the instance. The loops run on to the end,
        // so the last recorded position wins if an instance was moved.
        for (const auto& start : audio->callsOf("Start")) {
            Sound s;
            for (const auto& c : audio->callsOf("CreateInstance"))
                if (c.instance == start.instance) s.path = c.path;
            for (const auto& c : audio->callsOf("Set3DAttributes"))
                if (c.instance == start.instance) s.position = c.position;
            out.push_back(s);
        }
        return out;
    }

    DebrisManager* manager = nullptr;
    CollisionParticleComponent* burst = nullptr;
};

TEST_F(DebrisTest, PiecesAreMadeOnceFromTheFirstTemplatesButOne) {
    Manager(3, 100);
    const auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 100u);
    int first = 0, second = 0;
    for (TurnOffRigidbody* p : pieces) {
        EXPECT_FALSE(p->gameObject().activeSelf());
        EXPECT_EQ(p->transform().parent(), &manager->transform());
        ASSERT_TRUE(p->rb);
        const std::string& name = p->gameObject().GetName();
        EXPECT_NE(name.rfind("T2", 0), 0u) << "the last of three templates is never drawn";
        first += name.rfind("T0", 0) == 0;
        second += name.rfind("T1", 0) == 0;
    }
    // The split between the two templates is not fixed, so only presence is checked; the sum shows
    // that no other name occurs.
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_EQ(first + second, 100);
}

TEST_F(DebrisTest, ASingleTemplateIsUsedAndAMaterialWithoutTemplatesWarnsOnce) {
    testing_support::LogCapture log;
    engine::GameObject* go = engine::GameObject::Create("DebrisManager");
    go->SetActive(false);
    manager = go->AddComponent<DebrisManager>();
    manager->piecesToSpawn = 5;
    // Leaving out the last template would leave none here, so a list of one must be used as it is.
    manager->objectsToInstantiate[DebrisMaterial::METAL].emplace_back(Template("Only"));
    // The bare lookup adds the material with an empty list, which is the case that warns.
    manager->objectsToInstantiate[DebrisMaterial::DRYWALL];
    go->SetActive(true);
    ASSERT_EQ(Pieces(DebrisMaterial::METAL).size(), 5u);
    for (TurnOffRigidbody* p : Pieces(DebrisMaterial::METAL)) EXPECT_EQ(p->gameObject().GetName().rfind("Only", 0), 0u);
    EXPECT_TRUE(Pieces(DebrisMaterial::DRYWALL).empty());
    EXPECT_EQ(manager->GetPiece(DebrisMaterial::DRYWALL), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

TEST_F(DebrisTest, NonExplosiveBurstsPlaceFourPiecesAtTheFirstPositionSizedByTheirCount) {
    struct Case {
        int positions;
        BurstType type;
        float minScale, maxScale;
        const char* sound;
    };
    // The cases sit on both sides of the size limit: 3 positions are still small and 4 are large.
    // 50 is the most that still gives the four-piece burst.
    const Case cases[] = {{1, BurstType::SMALL, 0.1f, 0.5f, "event:/Debris/Small"},
                          {3, BurstType::SMALL, 0.1f, 0.5f, "event:/Debris/Small"},
                          {4, BurstType::LARGE, 0.5f, 1.0f, "event:/Debris/Large"},
                          {50, BurstType::LARGE, 0.5f, 1.0f, "event:/Debris/Large"}};
    Manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positions);
        audio->Clear();
        // iterator is the slot last handed out and starts at -1, so the pieces of this burst are
        // the next four: slots 0 to 3 in the first case, 4 to 7 in the second. The unsigned sum
        // below wraps back to 0 for -1 + 1.
        const int before = manager->debris[DebrisMaterial::WOOD].iterator;
        Spawn(Line(c.positions, 2), false, true);
        EXPECT_EQ(burst->burstType, c.type);
        for (int i = 1; i <= 4; ++i) {
            TurnOffRigidbody* p = Pieces()[static_cast<size_t>(before) + static_cast<size_t>(i)];
            EXPECT_TRUE(p->gameObject().activeSelf());
            EXPECT_EQ(p->transform().position(), (engine::Vector3{0, 2.2f, 5})) << "0.2 above the first position";
            const float s = p->transform().localScale().x;
            EXPECT_GE(s, c.minScale);
            EXPECT_LE(s, c.maxScale);
            // Both timers must restart on placing, or a reused piece would carry over the time of
            // its earlier flight.
            EXPECT_EQ(p->time, 0.0f);
            EXPECT_EQ(p->forceTime, 0.0f);
        }
        EXPECT_EQ(manager->debris[DebrisMaterial::WOOD].iterator, before + 4);
        const auto shots = Sounds();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(shots[0].path, c.sound);
        EXPECT_EQ(shots[0].position, (engine::Vector3{0, 1, 0})) << "at the impact";
    }
}

TEST_F(DebrisTest, FiftyOnePositionsArePlacedTenAFrameAndTheLastOneAfter) {
    Manager();
    // One above the four-piece limit, so each position gets a piece even without the explosion
    // flag: 10 in the call, 50 after four frames and the odd one in the fifth.
    Spawn(Line(51), false);
    EXPECT_EQ(Active(), 10) << "the first step runs inside the call";
    for (int frame = 1; frame <= 4; ++frame) {
        Frames(1);
        EXPECT_EQ(Active(), 10 * (frame + 1));
    }
    Frames(1);
    EXPECT_EQ(Active(), 51);
    Frames(3);
    EXPECT_EQ(Active(), 51);
    EXPECT_EQ(Pieces()[50]->transform().position(), (engine::Vector3{50, 0.2f, 5}));
}

TEST_F(DebrisTest, AnExplosionOfTwentyFiveIsBatchedTenTenFive) {
    Manager();
    // 25 is well under the four-piece limit of 50, but the explosion flag still gives one piece
    // per position; ten a step makes 10, 20 and 25.
    Spawn(Line(25), true);
    EXPECT_EQ(Active(), 10);
    Frames(1);
    EXPECT_EQ(Active(), 20);
    Frames(1);
    EXPECT_EQ(Active(), 25);
    Frames(2);
    EXPECT_EQ(Active(), 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(Pieces()[static_cast<size_t>(i)]->transform().position(),
                  (engine::Vector3{static_cast<float>(i), 0.2f, 5}));
}

TEST_F(DebrisTest, AnExplosionWithoutPositionsPlacesNothingAndAPlainBurstUsesTheImpact) {
    Manager();
    Spawn({}, true);
    Frames(1);
    EXPECT_EQ(Active(), 0);
    Spawn({}, false);
    EXPECT_EQ(Active(), 4);
    // The empty explosion took no slot, so the plain burst starts at slot 0. The impact's height
    // of 1 plus the 0.2 lift gives 1.2.
    EXPECT_EQ(Pieces()[0]->transform().position(), (engine::Vector3{0, 1.2f, 0}));
}

TEST_F(DebrisTest, PiecesArePushedAwayFromTheBurst) {
    Manager();
    // The template bodies have no gravity, so a speed after two frames cannot come from falling.
    SpawnDebrisParticles(DebrisMaterial::WOOD, {{0, 0, 0}}, {0, 0.5f, 0}, nullptr, false, false);
    Frames(2);
    // Pushed from just above the impact within a radius of 1.
    const engine::Rigidbody* body = Pieces()[0]->rb.get();
    ASSERT_TRUE(body);
    EXPECT_GT(body->velocity().magnitude(), 0.0f);
}

TEST_F(DebrisTest, MorePiecesThanThePoolHoldsReuseTheOldest) {
    Manager(3, 10);
    // Ten positions fill slots 0 to 9 inside the call; the next frame puts positions 10 to 14 into
    // slots 0 to 4, which leaves the iterator at 4.
    Spawn(Line(15), true);
    Frames(2);
    EXPECT_EQ(Active(), 10);
    // Pieces 0..4 were taken over by positions 10..14.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Pieces()[static_cast<size_t>(i)]->transform().position(),
                  (engine::Vector3{static_cast<float>(10 + i), 0.2f, 5}));
    EXPECT_EQ(Pieces()[5]->transform().position(), (engine::Vector3{5, 0.2f, 5}));
    EXPECT_EQ(manager->debris[DebrisMaterial::WOOD].iterator, 4);
}

TEST_F(DebrisTest, PiecesAreHandedBackOnePerFrameAfterTheirTime) {
    Manager();
    // Equal limits take the chance out of the despawn time.
    burst->minDespawnTime = burst->maxDespawnTime = 10;
    Spawn({{0, 0, 0}}, false);
    ASSERT_EQ(Active(), 4);
    // 9.5 s in, nothing may have gone. The loop below then samples 9.6 to 10.7 s, enough for four
    // pieces to leave on separate frames.
    Frames(95, 0.1);
    EXPECT_EQ(Active(), 4);
    std::vector<int> counts;
    for (int i = 0; i < 12; ++i) {
        Frames(1, 0.1);
        counts.push_back(Active());
    }
    // Never more than one piece a frame, and all of them in the end.
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i - 1] - counts[i], 1);
    EXPECT_EQ(counts.back(), 0);
    EXPECT_NE(std::find(counts.begin(), counts.end(), 3), counts.end());
    EXPECT_NE(std::find(counts.begin(), counts.end(), 1), counts.end());
}

TEST_F(DebrisTest, BodiesSwitchOffAfterASecondAtRestOrFiveSecondsWhileRolling) {
    Manager();
    Spawn({{0, 0, 0}}, false);
    TurnOffRigidbody* resting = Pieces()[0];
    TurnOffRigidbody* rolling = Pieces()[1];
    for (TurnOffRigidbody* p : {resting, rolling}) {
        // Cancels the burst's push, so that from here the test alone decides which body moves.
        p->rb->SetDrag(0);
        p->rb->SetVelocity(engine::Vector3::zero());
        p->rb->SetAngularVelocity(engine::Vector3::zero());
    }
    // Apart from the other pieces, so nothing touches them.
    resting->transform().SetPosition({100, 0, 0});
    rolling->transform().SetPosition({-100, 0, 0});
    Frames(5, 0.1);  // 0.5 s
    // Set at 0.5 s, before a full second at rest could switch this body off too.
    rolling->rb->SetVelocity({1, 0, 0});
    Frames(7, 0.1);  // 1.2 s
    EXPECT_FALSE(resting->rb->gameObject().activeSelf()) << "at rest for more than a second";
    EXPECT_TRUE(resting->gameObject().activeSelf()) << "the piece itself stays until handed back";
    for (int i = 0; i < 36; ++i) {
        // Renewed before each frame so that the body does not count as resting. 1.2 s plus 36
        // frames of 0.1 s makes 4.8 s, and the four frames after that pass 5 s.
        rolling->rb->SetVelocity({1, 0, 0});
        Frames(1, 0.1);
    }
    EXPECT_TRUE(rolling->rb->gameObject().activeSelf()) << "4.8 s in and still moving";
    for (int i = 0; i < 4; ++i) {
        rolling->rb->SetVelocity({1, 0, 0});
        Frames(1, 0.1);
    }
    EXPECT_FALSE(rolling->rb->gameObject().activeSelf()) << "switched off 5 s after it was placed";
}

TEST_F(DebrisTest, TheBurstSoundsNeedTheLargeBurstsRoomParameter) {
    testing_support::LogCapture log;
    Manager();
    // Two positions make a small burst, whose own parameters are intact, yet the large burst's
    // list silences it as well.
    burst->largeBurstAudio.parameters = {"Occlusion"};
    Spawn(Line(2), false, true);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    EXPECT_EQ(Active(), 4) << "the pieces still fly";
}

TEST_F(DebrisTest, PositionsThatAreNotFiniteAreSkipped) {
    testing_support::LogCapture log;
    Manager();
    // Twelve positions less the two spoiled ones leave ten pieces, and both are covered by a
    // single warning.
    std::vector<engine::Vector3> positions = Line(12);
    positions[3].x = std::nanf("");
    positions[7].y = INFINITY;
    Spawn(positions, true);
    Frames(2);
    EXPECT_EQ(Active(), 10);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

TEST_F(DebrisTest, SpawningWithoutAManagerOrWithoutTheMaterialLogsAndSkips) {
    {
        testing_support::LogCapture log;
        Spawn(Line(3), false);
        EXPECT_TRUE(log.Contains("(DebrisManager - SpawnParticles) DebrisManager instance is null"));
    }
    Manager();
    testing_support::LogCapture log;
    SpawnDebrisParticles(DebrisMaterial::METAL, Line(3), {}, nullptr, false, true);
    EXPECT_TRUE(log.Contains("(DebrisManager - SpawnParticles) Debris manager doesn't contain particles of type: METAL"));
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(DebrisManager::instance(), manager);
}

TEST_F(DebrisTest, AFortificationBurstTwiceStaysInPlaceAndSoundsAboveItself) {
    Manager();
    engine::GameObject* go = engine::GameObject::Create("Barricade");
    go->transform().SetPosition({3, 0, 4});
    auto* trigger = go->AddComponent<TriggerDebrisComponent>();
    // The object's place (3, 0, 4) plus this offset puts the burst centre at (3, 1, 4), around
    // which the points are spread by up to 1 on each axis.
    trigger->explosionCenterOffset = {0, 1, 0};
    trigger->debrisAudio = Event("event:/Debris/Barricade", {"Occlusion"});
    // The second round shows that the object does not drift and that the 24 points are replaced,
    // not added to.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        audio->Clear();
        trigger->CallBurst();
        EXPECT_EQ(go->transform().position(), (engine::Vector3{3, 0, 4}));
        ASSERT_EQ(trigger->particlePositions.size(), 24u);
        for (const engine::Vector3& p : trigger->particlePositions) {
            EXPECT_LE(std::abs(p.x - 3), 1.0f);
            EXPECT_LE(std::abs(p.y - 1), 1.0f);
            EXPECT_LE(std::abs(p.z - 4), 1.0f);
        }
        EXPECT_EQ(burst->burstType, BurstType::LARGE);
        const auto shots = Sounds();
        ASSERT_EQ(shots.size(), 2u);
        EXPECT_EQ(shots[0].path, "event:/Debris/Large");
        EXPECT_EQ(shots[0].position, (engine::Vector3{3, 1, 4}));
        EXPECT_EQ(shots[1].path, "event:/Debris/Barricade");
        EXPECT_EQ(shots[1].position, (engine::Vector3{3, 0.5f, 4}));
    }
    EXPECT_EQ(Active(), 8) << "4 pieces at the first point each time";
    // particlePositions now holds the second call's points, and its burst began at slot 4, after
    // slots 0 to 3 of the first.
    const engine::Vector3 first = trigger->particlePositions[0] + engine::Vector3{0, 0.2f, 0};
    EXPECT_EQ(Pieces()[4]->transform().position(), first);
}

}  // namespace
