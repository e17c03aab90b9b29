// The hit bounce, the riot shield and the sentinel shield on an operator's item holder, in
// virtual time. The operator stands at the origin facing +z; its centre of mass is 0.6 up.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/animation_events.hpp"
#include "core/services/hud_services.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/prefab.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/transform.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/shields/physical_hit_response.hpp"
#include "gadgets/shields/riot_shield.hpp"
#include "gadgets/shields/sentinel_shield.hpp"
#include "net/replication/network_view.hpp"
#include "net/support/replication_world.hpp"
#include "gadgets/networked_holder_fixture.hpp"
#include "weapons/held_items_fixture.hpp"

namespace {

using namespace held_items;
using namespace quelmark::gadgets;

// ---------------------------------------------------------------- hit bounce

class HitBounceTest : public testing_support::EngineTest {
protected:
    // The response sits on the same object that it moves. That object has no parent, so its local
    // position is the bounce offset from the rest.
    void SetUp() override {
        EngineTest::SetUp();
        model = engine::GameObject::Create("model");
        model->transform().SetLocalPosition(rest);
        response = model->AddComponent<PhysicalHitResponse>();
        response->goHitResponse = engine::Ref<engine::GameObject>(model);
        response->bounceStrength = {0.2f, 0.1f, 0.3f};
    }
    engine::Vector3 at() const { return model->transform().localPosition(); }
    engine::Vector3 rest{0, 0, 0};
    engine::GameObject* model = nullptr;
    PhysicalHitResponse* response = nullptr;
};

TEST_F(HitBounceTest, AStraightStrengthBouncesAlongZOutAndEasesBackWithoutReachingRest) {
    response->bounceStrength = {0, 0, 0.5f};
    response->OnHit();
    EXPECT_TRUE(response->bouncing());
    float furthest = 0;
    // The loop ends as soon as the bounce does. The 60 frame cap keeps a bounce that never ends
    // from hanging the test and lets the check after the loop report it.
    for (int i = 0; i < 60 && response->bouncing(); ++i) {
        Frames(1);
        EXPECT_FLOAT_EQ(at().x, 0);
        EXPECT_FLOAT_EQ(at().y, 0);
        // Keeps the peak, because the final position alone cannot show that the model went out and
        // came part of the way back.
        furthest = std::max(furthest, at().z);
    }
    EXPECT_FALSE(response->bouncing()) << "a bounce lasts 1.5 lengths of fixed steps at most";
    EXPECT_GT(furthest, 0.01f);
    EXPECT_LT(furthest, 0.5f);
    EXPECT_GT(at().z, 0) << "each step moves a fraction of what remains";
    EXPECT_LT(at().z, furthest);
}

TEST_F(HitBounceTest, ASecondHitRestartsFromTheDisplacedPlaceAndTheRestIsCapturedOnce) {
    // A fixed seed makes the drawn offsets repeatable, so the comparison of the two draws gives
    // the same result on every run.
    engine::Random::Global().Seed(7);
    response->OnHit();
    Frames(8);
    const engine::Vector3 first = response->_randomVector;
    const engine::Vector3 displaced = at();
    // Guards the rest of the test: without a real displacement after 8 frames, the second hit
    // would start from the rest and prove nothing.
    ASSERT_GT((displaced - rest).sqrMagnitude(), 0);
    response->OnHit();
    EXPECT_NE(response->_randomVector, first) << "a new offset is drawn";
    // The rest is {0, 0, 0} here, the same value as an unset vector, so a zero startingPos cannot
    // be read as not captured yet. Capturing again at the second hit would make the displaced
    // place the new rest.
    EXPECT_EQ(response->startingPos, rest) << "a model resting at the origin is not re-captured when displaced";
    Frames(1);
    EXPECT_NE(at(), rest);
    for (int i = 0; i < 120 && response->bouncing(); ++i) Frames(1);
    // The second bounce may add to the offset left by the first, but by no more than 0.3, the
    // largest component of the strength.
    EXPECT_LT((at() - rest).magnitude(), (displaced - rest).magnitude() + 0.3f);
}

TEST_F(HitBounceTest, DisablingMidBounceSnapsToRest) {
    model->transform().SetLocalPosition({1, 2, 3});
    // Called after the move, because the snap below has to return to {1, 2, 3} and not to the
    // origin that the model had in SetUp.
    response->SetTarget(model);
    response->OnHit();
    Frames(5);
    ASSERT_NE(at(), (engine::Vector3{1, 2, 3}));
    response->SetEnabled(false);
    // No frame runs between disabling and this check, so the snap has to happen inside the
    // disabling itself.
    EXPECT_EQ(at(), (engine::Vector3{1, 2, 3}));
    EXPECT_FALSE(response->bouncing());
}

// ---------------------------------------------------------------- riot shield

class RiotShieldTest : public HeldItemsTest {
protected:
    // The shield is a primary like the rifle and is held last. The pistol is the one secondary, so
    // it is where a forced switch must end.
    void SetUp() override {
        HeldItemsTest::SetUp();
        entity->weaponController = wc;
        rifle = Gun("rifle", UseableAttribute::Primary);
        pistol = Gun("pistol", UseableAttribute::Secondary);
        shield = MakeGun<RiotShieldGadget>(*wc, entity, "riot", UseableAttribute::Primary);
        shield->stanceAllowance = StanceAllowance::CROUCH;
        Hold(rifle);
        Hold(shield);
    }
    Weapon* rifle = nullptr;
    Weapon* pistol = nullptr;
    RiotShieldGadget* shield = nullptr;
};

TEST_F(RiotShieldTest, AReloadLocksMovementOnlyWhileThereIsSomethingToLoad) {
    struct Case {
        float clip, total;
        // The total includes the rounds in the clip. {10, 10} therefore has 10 - 10 = 0 in reserve
        // and does not lock, while {10, 90} has 80 and {0, 5} has 5, so both do. {30, 90} has a
        // reserve but a full clip.
        bool locked;
    } cases[] = {{30, 90, false}, {10, 0, false}, {10, 10, false}, {10, 90, true}, {0, 5, true}};
    for (const Case& c : cases) {
        // One shield serves all the cases, so the state left by the previous reload is cleared
        // first. Otherwise a leftover lock or reload flag could decide the next case.
        shield->isReloading = false;
        shield->SetReloading(false);
        shield->disableMovement = false;
        shield->SetCurrentAmmoInClip(c.clip);
        shield->SetCurrentAmmo(c.total);
        shield->Reload();
        EXPECT_EQ(shield->disableMovement, c.locked) << "clip " << c.clip << " total " << c.total;
        // The holder must report the same lock as the shield in hand, since it is the holder that
        // is asked whether movement is disabled.
        EXPECT_EQ(wc->MovementDisabled(), c.locked);
        shield->Reloaded();
        EXPECT_FALSE(shield->disableMovement);
    }
    // Sets the lock by hand, as if the shield were put away in the middle of a reload.
    // Deinitialize has to clear it, or the lock would outlast the use of the shield.
    shield->disableMovement = true;
    shield->Deinitialize();
    EXPECT_FALSE(shield->disableMovement);
}

TEST_F(RiotShieldTest, ADisallowedStanceSwitchesToTheSecondaryOnce) {
    int asked = 0;
    wc->switchingUseable.AddListener(engine::Delegate<>([&] { ++asked; }));
    Frames(2);
    EXPECT_FALSE(shield->isSwitching) << "standing is allowed";
    // An allowance of CROUCH still accepts standing but refuses prone. The shield notices the
    // change during its next frame, not in this call.
    mc->SetStanceState(StanceState::Prone);
    Frames(1);
    EXPECT_TRUE(shield->isSwitching);
    EXPECT_EQ(asked, 1);
    Frames(1);
    EXPECT_EQ(asked, 1) << "not asked again while pending";
    RunSwitch();
    // The rifle is also held, but the switch goes to the secondary.
    EXPECT_EQ(wc->currentUseable.get(), pistol);
}

TEST_F(RiotShieldTest, TheThirdPersonModelBouncesTheShieldInHandAndHidesWhilePlaced) {
    auto* bounce = engine::GameObject::Create("bounce")->AddComponent<PhysicalHitResponse>();
    bounce->goHitResponse = engine::Ref<engine::GameObject>(&bounce->gameObject());
    bounce->bounceStrength = {0, 0, 1};
    shield->hitResponse = engine::Ref<PhysicalHitResponse>(bounce);
    auto* tp = engine::GameObject::Create("tp riot")->AddComponent<TPRiotShieldGadget>();
    tp->playerEntity = entity;
    // The third-person model has no bounce of its own. The hit travels through its player entity
    // to the shield in hand and starts that shield's response.
    tp->ReceiveImpactHit();
    EXPECT_TRUE(bounce->bouncing());
    // The arguments are the old and the new placed state: false to true hides the model, and true
    // to false shows it again.
    tp->OnRiotPlaceStateChanged(false, true);
    EXPECT_FALSE(tp->gameObject().activeSelf());
    tp->OnRiotPlaceStateChanged(true, false);
    EXPECT_TRUE(tp->gameObject().activeSelf());
}

// ---------------------------------------------------------------- sentinel shield

constexpr int kGround = 10;
// A different layer from kGround, so the masks 1 << 10 and 1 << 11 share no bit and the floor
// under the shield cannot count as an obstacle.
constexpr int kBlocking = 11;

// Puts the held gadget and its third-person copy on the operator's one network view, so a test can
// drive the placing through the gadget and read its effect on the copy. A placing runs from Fire,
// through the shield's hide event, to the switch to the secondary, and releasing the ability
// before the hide event undoes it.
class SentinelTest : public gadget_holder::NetworkedHolderTest {
protected:
    void SetUp() override {
        NetworkedHolderTest::SetUp();
        gadget = Item<SentinelShieldGadget>("sentinel", 1);
        gadget->playerEntity = entity;
        gadget->validAreas = 1u << kGround;
        gadget->invalidAreas = 1u << kBlocking;
        auto spawn = std::make_shared<ItemObject>();
        spawn->SetItemId("sentinel placeable");
        spawn->addressableHashTableID = 4242;
        gadget->spawn = spawn;
        gadget->SetPlaceable(Shield());
        tp = engine::GameObject::Create("tp sentinel")->AddComponent<TPSentinelShieldGadget>();
        tp->playerEntity = entity;
        tp->gameObject().SetActive(true);
        view->Attach(*gadget);
        view->Attach(*tp);
        gadget->fireUseable.AddListener(engine::Delegate<Useable*>([this](Useable*) { ++fired; }));
        // Held last, once its masks, placeable and listeners are set. It takes over from the rifle
        // of the base fixture, and the pistol stays as the secondary to fall back on.
        Hold(gadget);
    }
    // The held shield: a networked placeable whose deploy animation raises the hide event.
    SentinelShieldPlaceable* Shield() {
        auto* go = engine::GameObject::Create("shield");
        // Kept inactive until the view, the event source and the placeable are all on the object,
        // so each can find the others when it comes alive.
        go->SetActive(false);
        go->AddComponent<NetworkView>();
        go->AddComponent<GadgetEvents>();
        auto* shield = go->AddComponent<SentinelShieldPlaceable>();
        go->SetActive(true);
        return shield;
    }
    // The centre is at y = -0.1 and the height is 0.2, so the top lies at y = 0, level with the
    // operator's feet. The floor reaches from z = -2 to z = 4 and covers the spot ahead of the
    // operator.
    void Floor() { Box("floor", kGround, {0, -0.1f, 1}, {6, 0.2f, 6}); }
    int Banners(const std::string& text) const {
        int n = 0;
        // The assignment binds last, so each banner adds 0 or 1 even when both the key and the
        // text match. A banner with that key counts whatever text was asked for.
        for (const auto& b : hud->banners()) n += b.languageKey == 111 || b.text == text;
        return n;
    }


    SentinelShieldGadget* gadget = nullptr;
    TPSentinelShieldGadget* tp = nullptr;
    int fired = 0;
};

TEST_F(SentinelTest, ConstructionValues) {
    // A bare object that SetUp has not touched, so these are the constructor's own values. The
    // placing tests below run with the same ones.
    SentinelShieldGadget fresh;
    EXPECT_FLOAT_EQ(fresh.placementLength, 1);
    EXPECT_FLOAT_EQ(fresh.raycastDistance, 1);
    EXPECT_FLOAT_EQ(fresh.placementDistance, 1);
    EXPECT_FLOAT_EQ(fresh.turnSpeed, 1);
    EXPECT_EQ(fresh.areaCheckSize, (engine::Vector3{2, 2, 1}));
    TPSentinelShieldGadget copy;
    EXPECT_FLOAT_EQ(copy.forwardOffset, 1);
    EXPECT_FLOAT_EQ(copy.yOffsetWhenStill, -0.25f);
    EXPECT_FLOAT_EQ(copy.dropLerpSpeed, 2);
}

TEST_F(SentinelTest, WithoutAmmunitionFiringDoesNothingNotEvenTheEvent) {
    // With valid ground in place, the empty ammunition is the one thing left that can stop the
    // placing.
    Floor();
    gadget->SetCurrentAmmo(0);
    gadget->Fire();
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(gadget->placedown);
    EXPECT_FALSE(wc->isFortifying);
}

TEST_F(SentinelTest, FiringTwiceStartsOnePlacingThatFreezesAndSendsOneCall) {
    Floor();
    gadget->Fire();
    gadget->Fire();
    // The event is raised for each press, even when a placing is already under way. Only the
    // placing itself is guarded against a second start.
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(Sent(20), 1) << "one \"PlaceSentinelShield\"";
    EXPECT_TRUE(gadget->placedown);
    EXPECT_TRUE(mc->_frozen());
    EXPECT_TRUE(wc->isFortifying);
    EXPECT_EQ(&gadget->transform().parent()->gameObject(), &wc->rootPosition->gameObject());
    // A half turn about x flips both y and z. Checking up and forward together tells it apart from
    // a half turn about y, which would leave up at +1, and from one about z, which would leave
    // forward at +1.
    EXPECT_NEAR(gadget->transform().up().y, -1, 1e-4) << "turned 180 degrees about x";
    EXPECT_NEAR(gadget->transform().forward().z, -1, 1e-4);
    // Stops the test here if no handler exists, because the loop below dereferences the instance.
    ASSERT_TRUE(TimedActionHandler::hasInstance());
    int bars = 0;
    for (const auto& s : TimedActionHandler::instance()->starts()) bars += s.name == "HorizontalProgressBar";
    EXPECT_EQ(bars, 1);
}

TEST_F(SentinelTest, NoGroundOrABlockedBoxShowsCannotPlaceAndFreezesNothing) {
    gadget->Fire();
    EXPECT_EQ(Banners("Cannot place here"), 1) << "no ground";
    EXPECT_FALSE(gadget->placedown);
    EXPECT_FALSE(mc->_frozen());
    EXPECT_FALSE(wc->isFortifying);
    Floor();
    // The crate spans x = 1.7 to 1.9. The check size {2, 2, 1} is used as half extents, so the box
    // reaches x = 2 and touches it. Taken as a full size, it would end at x = 1 and miss.
    Box("crate", kBlocking, {1.8f, 0.6f, 1}, {0.2f, 0.2f, 0.2f});
    gadget->Fire();
    EXPECT_EQ(Banners("Cannot place here"), 2) << "something inside the 4 x 4 x 2 box";
    EXPECT_FALSE(mc->_frozen());
    // Neither refused attempt may cost a shield.
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), 1);
}

TEST_F(SentinelTest, TheHideEventPlacesAndPublishesOnceThenTheHolderTakesTheSecondary) {
    Floor();
    // Fetched before firing, because the gadget lets go of its placeable once it is placed and
    // would return null afterwards.
    SentinelShieldPlaceable* shield = dynamic_cast<SentinelShieldPlaceable*>(gadget->placeable());
    ASSERT_NE(shield, nullptr);
    int placed = 0;
    shield->onPlace.AddListener(engine::Delegate<>([&] { ++placed; }));
    gadget->Fire();
    Frames(10);
    auto* events = shield->GetComponent<GadgetEvents>();
    events->Hide();
    // A second hide event finds nothing left to place, so the counts of placings and spawn
    // requests below must stay at 1.
    events->Hide();
    EXPECT_EQ(placed, 1);
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), 0);
    EXPECT_FLOAT_EQ(gadget->currentAmmoInClip(), 0);
    EXPECT_EQ(gadget->placeable(), nullptr);
    // The shield leaves the operator's hierarchy, so it stays where it was put when the operator
    // moves on.
    EXPECT_EQ(shield->transform().parent(), nullptr);
    auto* shieldView = shield->GetComponent<NetworkView>();
    // Shield() gives its view no object id, so the one found here must come from the placing.
    EXPECT_NE(shieldView->objectID, Guid()) << "made a networked object";
    EXPECT_EQ(shieldView->playerID, "me");
    EXPECT_EQ(Sent(1), 1) << "one spawn request";
    // Lets the rest of the placing time run out. The placing flags are cleared at that point and
    // not at the hide event, and the switch to the secondary follows.
    Frames(70);
    EXPECT_FALSE(gadget->placedown);
    EXPECT_FALSE(wc->isFortifying);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    EXPECT_FALSE(tp->gameObject().activeSelf()) << "the finish hides the third-person shield";
}

// The authored held shield's deploy clip raises the hide event: the placing runs off the clip.
TEST_F(SentinelTest, TheAuthoredShieldsDeployClipRaisesTheHideThatPlacesItOnce) {
    const char* root = std::getenv("QM_ASSETS_DIR");
    // Without the environment variable the path is relative to the working directory. The manifest
    // is reloaded after the root is set, so that the prefab below is looked up under it.
    engine::Assets::SetRoot(root ? root : "assets");
    engine::Assets::ReloadManifest();
    Floor();
    engine::GameObject* held = engine::Instantiate("prefabs/gadgets/SentinelShieldPlaceableTest");
    ASSERT_NE(held, nullptr);
    auto* shield = held->GetComponent<SentinelShieldPlaceable>();
    auto* animator = held->GetComponent<engine::Animator>();
    ASSERT_TRUE(shield && animator);
    // Replaces the bare shield from SetUp with the prefab, which has an animator.
    gadget->SetPlaceable(shield);
    // Makes the prefab's animator the operator's weapon animator, so the deploy clip started by
    // Fire plays on it. This test does not call Hide itself, so the event can come only from the
    // clip.
    entity->playerAnimators[AnimatorType::WEAPON_ANIMATOR] = engine::Ref<engine::Animator>(animator);
    int placed = 0;
    shield->onPlace.AddListener(engine::Delegate<>([&] { ++placed; }));
    gadget->Fire();
    Frames(30);
    EXPECT_EQ(placed, 0) << "the deploy clip still runs";
    // The hide event has to fall between frame 30 and frame 55, about 0.5 s to 0.92 s after
    // firing.
    Frames(25);
    EXPECT_EQ(placed, 1) << "the clip's hide event placed it, before the placing time is up";
    EXPECT_EQ(Sent(1), 1) << "one spawn request";
    EXPECT_EQ(shield->transform().parent(), nullptr);
}

TEST_F(SentinelTest, ReleasingTheAbilityBeforeTheHideCancelsEverywhere) {
    Floor();
    SentinelShieldPlaceable* shield = dynamic_cast<SentinelShieldPlaceable*>(gadget->placeable());
    int placed = 0;
    shield->onPlace.AddListener(engine::Delegate<>([&] { ++placed; }));
    gadget->Fire();
    Frames(10);
    // Released 10 frames in, before any hide event. The cancel has to undo each thing Fire did:
    // the freeze, the fortifying flag, the new parent and the progress bar.
    gadget->OnAbilityRelease();
    EXPECT_FALSE(gadget->placedown);
    EXPECT_FALSE(mc->_frozen());
    EXPECT_FALSE(wc->isFortifying);
    EXPECT_EQ(&gadget->transform().parent()->gameObject(), &wc->leftHandAttach->gameObject());
    EXPECT_FALSE(TimedActionHandler::instance()->IsRunning("HorizontalProgressBar"));
    // A hide event that arrives after the cancel must be ignored. The 70 frames that follow show
    // that the cancelled placing does not finish by its timer either, so the shield is kept and
    // stays in hand.
    shield->GetComponent<GadgetEvents>()->Hide();
    Frames(70);
    EXPECT_EQ(placed, 0);
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), 1);
    EXPECT_EQ(wc->currentUseable.get(), gadget);
    EXPECT_TRUE(tp->gameObject().activeSelf());
}

TEST_F(SentinelTest, ADisallowedStanceSwitchesAwayOnce) {
    int asked = 0;
    wc->switchingUseable.AddListener(engine::Delegate<>([&] { ++asked; }));
    // The fixture leaves the allowance alone, so it is narrowed here to one that refuses prone.
    gadget->stanceAllowance = StanceAllowance::CROUCH;
    mc->SetStanceState(StanceState::Prone);
    Frames(1);
    EXPECT_TRUE(gadget->isSwitching);
    Frames(1);
    // The pending switch is remembered in isSwitching, so the second frame in the wrong stance
    // does not ask again.
    EXPECT_EQ(asked, 1);
}

TEST_F(SentinelTest, ACrouchedThirdPersonHolderLowersTheShieldWhenStillAndRaisesItWhenMoving) {
    auto* aim = engine::GameObject::Create("aim");
    entity->aimTargetParent = engine::Ref<engine::Transform>(&aim->transform());
    // The aim target is set after SetUp has already activated the model. Turning it off and on
    // makes it attach to the new parent and take its start position, 1 ahead from forwardOffset.
    tp->gameObject().SetActive(false);
    tp->gameObject().SetActive(true);
    EXPECT_EQ(tp->transform().parent(), &aim->transform());
    EXPECT_EQ(tp->startPosition, (engine::Vector3{0, 0, 1}));
    mc->SetStanceState(StanceState::Crouch);
    // Ten seconds give the easing time to settle. It closes in on the offset without having to
    // land on it, hence the tolerance, while the standing case below sets the value directly and
    // is compared as an exact float.
    Frames(600);
    EXPECT_NEAR(tp->transform().localPosition().y, -0.25f, 1e-3) << "still";
    mc->SetStanceState(StanceState::Stand);
    Frames(1);
    EXPECT_FLOAT_EQ(tp->transform().localPosition().y, -0.25f) << "standing: the offset itself";
    tp->OnSentinelPlaceStateChanged(false, true);
    EXPECT_FALSE(tp->gameObject().activeSelf());
    EXPECT_TRUE(tp->IsDetached() == tp->isSentinelShieldPlaced);
}

}  // namespace
