// The blood decal (placed facing the surface with a whole-degree roll, kept 10 s after its
// latest hit, then free for the pool) and the simple impact effect.

#include <gtest/gtest.h>

#include "core/effects/blood_decal.hpp"
#include "core/services/hud_services.hpp"
#include "engine/input.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "presentation/audio_world.hpp"
#include "presentation/effects/impact_script.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::presentation;

// Fixture that builds decals and raycast hits by hand, so a test decides the point, the normal and
// whether a projector exists. The recorded sounds in `audio` and the frame stepping come from the
// base fixture.
class DecalImpactTest : public presentation_test::AudioWorld {
protected:
    BloodDecalEntity* Decal(bool withProjector = true) {
        engine::GameObject* go = engine::GameObject::Create("BloodDecal");
        auto* decal = go->AddComponent<BloodDecalEntity>();
        if (withProjector) {
            engine::GameObject* child = engine::GameObject::Create("Projector");
            child->transform().SetParent(&go->transform(), false);
            // The tilt is not zero so that the roll test can tell a kept x and y angle from a
            // reset one.
            child->transform().SetLocalEulerAngles({90, 30, 0});
            decal->baseProjector = child->AddComponent<engine::DecalProjector>();
            decal->baseProjector->SetEnabled(true);
            // The component was added to an active object, before it had its projector. Switching
            // the object off and on runs its activation again with `baseProjector` set, which is
            // what hides the projector that was just enabled.
            go->SetActive(false);
            go->SetActive(true);
        }
        return decal;
    }
    // Fills in the point and the normal only; the other fields keep their defaults.
    static engine::RaycastHit Hit(engine::Vector3 point, engine::Vector3 normal) {
        engine::RaycastHit hit;
        hit.point = point;
        hit.normal = normal;
        return hit;
    }
};

TEST_F(DecalImpactTest, ADecalFacesTheSurfaceWithAWholeDegreeRoll) {
    BloodDecalEntity* decal = Decal();
    EXPECT_FALSE(decal->baseProjector->enabled()) << "hidden while it waits for a hit";
    decal->HandleDecal(Hit({1, 2, 3}, {0, 0, -1}));
    EXPECT_EQ(decal->transform().position(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(decal->transform().forward(), (engine::Vector3{0, 0, -1}));
    EXPECT_TRUE(decal->baseProjector->enabled());
    // The projector keeps its tilt (90, 30) and takes a roll of a whole number of degrees.
    const engine::Quaternion local = decal->baseProjector->transform().localRotation();
    // The roll is not known in advance, so all 360 whole degrees are tried. Two axes that agree
    // fix the whole rotation, and one degree of difference moves at least one of them by more than
    // 0.01, far above the 1e-3 tolerance. A whole roll therefore matches exactly once, and a roll
    // such as 12.5 would match nothing.
    int matches = 0;
    for (int roll = 0; roll < 360; ++roll) {
        const engine::Quaternion q = engine::Quaternion::Euler(90, 30, static_cast<float>(roll));
        if ((q * engine::Vector3::forward() - local * engine::Vector3::forward()).magnitude() < 1e-3f &&
            (q * engine::Vector3::up() - local * engine::Vector3::up()).magnitude() < 1e-3f)
            ++matches;
    }
    EXPECT_EQ(matches, 1);
}

TEST_F(DecalImpactTest, ADecalHitTwiceStaysTenSecondsAfterTheSecondHit) {
    BloodDecalEntity* decal = Decal();
    decal->HandleDecal(Hit({0, 0, 0}, {0, 1, 0}));
    Frames(50, 0.1);  // 5 s
    decal->HandleDecal(Hit({0, 0, 1}, {0, 1, 0}));
    // A countdown left over from the first hit would have ended at 10 s, so the projector still
    // being enabled at 14.5 s shows that the second hit restarted the wait.
    Frames(95, 0.1);  // 14.5 s: 9.5 s after the second hit
    EXPECT_TRUE(decal->baseProjector->enabled());
    EXPECT_FALSE(decal->allowPooling());
    // Brings the time since the second hit to 10.2 s, just past the limit. Hiding the projector,
    // freeing the decal and ending the despawn routine are all expected by then.
    Frames(7, 0.1);
    EXPECT_FALSE(decal->baseProjector->enabled());
    EXPECT_TRUE(decal->allowPooling()) << "free for the pool again";
    EXPECT_FALSE(decal->despawnRunning());
}

// Without `baseProjector` the hit is dropped before anything changes: the decal is not moved to
// (5, 5, 5) and no despawn routine is started.
TEST_F(DecalImpactTest, ADecalWithoutAProjectorIgnoresHits) {
    BloodDecalEntity* decal = Decal(false);
    decal->HandleDecal(Hit({5, 5, 5}, {0, 1, 0}));
    EXPECT_EQ(decal->transform().position(), engine::Vector3::zero());
    EXPECT_FALSE(decal->despawnRunning());
}

TEST_F(DecalImpactTest, AnImpactHidesAfterTenSecondsAndSoundsOnce) {
    engine::GameObject* go = engine::GameObject::Create("Impact");
    // The object stays off while its position and event path are set, because activation itself
    // plays the sound: the one shot is already recorded before any frame has run.
    go->SetActive(false);
    go->transform().SetPosition({2, 0, 0});
    auto* impact = go->AddComponent<ImpactScript>();
    impact->fmodReference.eventPath = "event:/OneShot";
    go->SetActive(true);
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].position, (engine::Vector3{2, 0, 0}));
    // 9.5 s keeps the impact active and 10.2 s has hidden it. The one-shot count is read again at
    // the end to show that hiding adds no second sound.
    Frames(95, 0.1);
    EXPECT_TRUE(go->activeSelf());
    Frames(7, 0.1);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(audio->oneShots().size(), 1u);
}

TEST_F(DecalImpactTest, AnImpactWithoutAudioAllowedIsSilent) {
    engine::GameObject* go = engine::GameObject::Create("Impact");
    go->SetActive(false);
    auto* impact = go->AddComponent<ImpactScript>();
    // The event path is set as in the test above, so the silence comes from `allowAudio` and not
    // from a missing event.
    impact->fmodReference.eventPath = "event:/OneShot";
    impact->allowAudio = false;
    go->SetActive(true);
    EXPECT_TRUE(audio->oneShots().empty());
}

// A left click shows the hit indicator from the offender's position toward the victim, once per
// click; without the HUD, the victim or the offender nothing is shown.
TEST_F(DecalImpactTest, AClickShowsTheHitFromTheOffenderOnce) {
    auto* hud = engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
    engine::GameObject* victim = engine::GameObject::Create("Victim");
    engine::GameObject* offender = engine::GameObject::Create("Offender");
    offender->transform().SetPosition({4, 1, -2});
    auto* show = engine::GameObject::Create("ShowHit")->AddComponent<ShowHit>();
    show->uiManager = hud;
    show->me = victim;
    show->offender = offender;
    Frames(2);
    EXPECT_TRUE(hud->hitImages().empty());
    // The button stays down for the next three frames, yet one hit image is expected: the press
    // counts, not the holding.
    engine::InputInjector::MouseButtonDown(0);
    Frames(3);
    ASSERT_EQ(hud->hitImages().size(), 1u);
    EXPECT_EQ(hud->hitImages()[0].offenderPosition, (engine::Vector3{4, 1, -2}));
    EXPECT_EQ(hud->hitImages()[0].victim.get(), victim);
    engine::InputInjector::MouseButtonUp(0);
    // Button 1 is pressed with everything still assigned, so the unchanged count shows that only
    // the left button triggers the indicator.
    engine::InputInjector::MouseButtonDown(1);
    Frames(2);
    EXPECT_EQ(hud->hitImages().size(), 1u);
    engine::InputInjector::MouseButtonUp(1);
    // Button 0 was released above, so the press that follows is a new click, and the cleared
    // offender is the only reason for it to show nothing.
    show->offender = nullptr;
    engine::InputInjector::MouseButtonDown(0);
    Frames(2);
    EXPECT_EQ(hud->hitImages().size(), 1u);
}

}  // namespace
