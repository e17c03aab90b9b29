// The authored test gadgets: the explosives' catalogue entries, the thrown templates with their
// bodies, colliders and views, the blast's impact effects, and the layer table's entries.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "backend/item_damage.hpp"
#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/physics.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/grenades.hpp"
#include "gadgets/placeable.hpp"
#include "gadgets/placement/placement_gadgets.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "core/animation_events.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "player/player_types.hpp"
#include "support/asset_fixture.hpp"

using namespace quelmark;
using namespace quelmark::gadgets;

namespace {

// Shared fixture for the cases below: they resolve authored addresses into live objects and
// compare the fields with the values written in the assets. A changed asset value therefore needs
// its expectation here changed with it. Most cases end by requiring that nothing was logged as an
// error, which also covers loads that returned an object but complained on the way.
class AuthoredGadgets : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        // The base set-up comes first, then the manifest reload, then the type registrations. All
        // of it is finished before a test body resolves a link or instantiates a template, so a
        // new component family used by a template should get its registration call here too.
        AuthoredAssetsTest::SetUp();
        engine::Assets::ReloadManifest();
        RegisterCoreTypes();
        RegisterNetTypes();
        backend::RegisterItemModel();
        match::RegisterMatchTypes();
        player::RegisterPlayerTypes();
        RegisterGadgetTypes();
    }
    // Resolves a catalogue address through an item link, the same route the assets' own references
    // take. Callers check the returned pointer with ASSERT_TRUE before reading through it.
    static std::shared_ptr<backend::ExplosiveObject> Explosive(const std::string& address) {
        ItemLink<backend::ExplosiveObject> link;
        link.asset = address;
        return link.get();
    }
};

TEST_F(AuthoredGadgets, TheTestExplosivesCarryTheirCurvesAndDamage) {
    auto frag = Explosive("items/frag_test");
    ASSERT_TRUE(frag);
    EXPECT_EQ(frag->itemId(), "frag_test");
    EXPECT_FLOAT_EQ(backend::ExplosionRadius(*frag), 5);
    // The damage curve starts at 1 for input 0, while the destructible curve has fallen to 0 by
    // input 5, the same figure as the radius expected above.
    EXPECT_FLOAT_EQ(frag->damageCurve.Evaluate(0), 1);
    EXPECT_FLOAT_EQ(frag->destructableDamageCurve.Evaluate(5), 0);
    EXPECT_FLOAT_EQ(frag->maxDamage, 100);
    EXPECT_FLOAT_EQ(frag->destructableDamageMult, 0.8f);
    auto breach = Explosive("items/breach_test");
    ASSERT_TRUE(breach);
    EXPECT_FLOAT_EQ(backend::ExplosionRadius(*breach), 3);
    // Placed last so that it counts errors from both lookups; on failure the messages themselves
    // are printed.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(AuthoredGadgets, TheThrownTemplatesHaveABodyASphereAndAView) {
    // An ASSERT inside this loop ends the whole test, not just the current pass, so templates
    // later in the list go unchecked once an earlier one fails. The trace puts the address into
    // each failure message.
    for (const char* address : {"prefabs/gadgets/FragTest", "prefabs/gadgets/SmokeTest", "prefabs/gadgets/AmpTest"}) {
        SCOPED_TRACE(address);
        engine::GameObject* go = engine::Instantiate(address);
        ASSERT_NE(go, nullptr);
        EXPECT_NE(go->GetComponent<engine::Rigidbody>(), nullptr);
        EXPECT_NE(go->GetComponent<engine::SphereCollider>(), nullptr);
        // ASSERT rather than EXPECT, because the next line reads through the pointer.
        ASSERT_NE(go->GetComponent<NetworkView>(), nullptr);
        EXPECT_EQ(go->GetComponent<NetworkView>()->objectType, StreamObjectType::Throwable);
    }
    engine::GameObject* frag = engine::Instantiate("prefabs/gadgets/FragTest");
    auto* grenade = frag->GetComponent<FragGrenade>();
    ASSERT_NE(grenade, nullptr);
    ASSERT_TRUE(grenade->explosiveID);
    EXPECT_EQ(grenade->explosiveID->itemId(), "frag_test");
    EXPECT_EQ(grenade->damageProfile, DamageProfile::Sphere);
    // The masks hold one bit per layer index: bits 8 and 16 give 256 + 65536 = 65792. The blocker
    // mask below is 1, which is bit 0 alone.
    EXPECT_EQ(grenade->validLayers, (1u << 8) | (1u << 16));
    EXPECT_EQ(grenade->blockerLayerMask, 1u);
    EXPECT_EQ(grenade->bulletImpactID.size(), 9u) << "an impact effect per material";
    EXPECT_NE(engine::Instantiate("prefabs/gadgets/SmokeTest")->GetComponent<SmokeGrenade>(), nullptr);
    EXPECT_NE(engine::Instantiate("prefabs/gadgets/AmpTest")->GetComponent<AmpGrenadeGadget>(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

// The blast's impact effect: the concrete one, taken active from the pool, placed at the
// explosive's position with each coordinate times particleOffsetMultiplied and turned to face
// 1.5 times the explosive's position; at the world origin there is no direction and the effect
// keeps its rotation.
TEST_F(AuthoredGadgets, TheImpactEffectIsTakenFromThePoolPlacedAndTurnedAsTheExplosiveSays) {
    // The pool is static state shared between cases. Starting from an empty one matters because
    // the lookup below accepts exactly one pooled effect, and one left by another case would upset
    // that count.
    PoolingManager::ResetForTests();
    engine::GameObject* frag = engine::Instantiate("prefabs/gadgets/FragTest");
    auto* grenade = frag->GetComponent<FragGrenade>();
    ASSERT_NE(grenade, nullptr);
    // Cleared before the loop because this one grenade goes through EvaluateExplosion three times.
    grenade->disableAfterDetonation = false;
    // With at(), a template lacking a concrete entry fails here by exception instead of silently
    // inserting an empty one.
    const IdentityPtr concrete = grenade->bulletImpactID.at(ImpactMaterial::CONCRETE);
    // Returns the single pooled concrete effect, or null when the pool has no list for it or holds
    // any number other than one. A second effect created instead of reusing the first therefore
    // also gives null, and the ASSERT_NE in the loop catches it.
    auto effect = [&]() -> Entity* {
        const auto* pooled = PoolingManager::EntitiesOf(*concrete);
        return pooled && pooled->size() == 1 ? (*pooled)[0].get() : nullptr;
    };
    // Second case traced: the explosive at (2, 1, 0) with multiplier 2 puts the effect at (4, 2,
    // 0). The point to face is 1.5 times the explosive's position, (3, 1.5, 0), so the direction
    // is (3, 1.5, 0) - (4, 2, 0) = (-1, -0.5, 0), pointing back towards the origin. With
    // multiplier 1 the difference is (1, 0.5, 0), which normalises to the same direction as (2, 1,
    // 0).
    struct Case {
        engine::Vector3 at;
        float multiplied;
        engine::Vector3 position;
        engine::Vector3 forward;
    } cases[] = {
        {{2, 1, 0}, 1, {2, 1, 0}, engine::Vector3{2, 1, 0}.normalized()},
        {{2, 1, 0}, 2, {4, 2, 0}, engine::Vector3{-1, -0.5f, 0}.normalized()},
        {{0, 0, 0}, 1, {0, 0, 0}, engine::Vector3{1, 0, 0}},  // kept from the turn below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiplied);
        // Skipped on the first pass, when the pool is still empty. On later passes the effect is
        // made inactive so it can be taken again, and the turn to +x wipes out the previous case's
        // rotation. That gives the origin case a known rotation to keep, and means the second case
        // passes only if the effect is really turned.
        if (Entity* e = effect()) {
            e->gameObject().SetActive(false);  // back in the pool, turned to +x
            e->transform().SetForward({1, 0, 0});
        }
        // The transform and the argument to EvaluateExplosion get the same point, so the expected
        // values hold whichever of the two is read.
        frag->transform().SetPosition(c.at);
        grenade->particleOffsetMultiplied = c.multiplied;
        grenade->EvaluateExplosion(c.at, 5);
        // Looked up again after the blast, since on the first pass there was no effect before it.
        Entity* e = effect();
        ASSERT_NE(e, nullptr) << "one effect, reused from the pool";
        EXPECT_TRUE(e->gameObject().activeSelf());
        // Position and direction are compared by distance with a small tolerance, because
        // normalising and multiplying floats need not give exactly equal components.
        EXPECT_LT(engine::Vector3::Distance(e->transform().position(), c.position), 1e-3f);
        EXPECT_LT(engine::Vector3::Distance(e->transform().forward(), c.forward), 1e-3f);
    }
    PoolingManager::ResetForTests();
}

TEST_F(AuthoredGadgets, TheLayerTableNamesTheGadgetsLayersAndTags) {
    // Without the environment variable the path falls back to "assets", relative to the working
    // directory.
    const char* root = std::getenv("QM_ASSETS_DIR");
    std::ifstream in(std::string(root ? root : "assets") + "/physics_layers.json");
    // Reads the whole file as plain text. If it cannot be opened the text is empty and every entry
    // below is reported as not found.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The quotes are part of each search string: a bare 6 would also be found inside "16". The
    // search shows only that an entry occurs somewhere in the text, not under which key.
    for (const char* entry : {"\"6\"", "\"9\"", "\"16\"", "\"22\"", "\"Breakable\"", "\"WindowBarricade\"",
                              "\"PlayerController\"", "\"Metal\""})
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
}

}  // namespace

namespace {

using namespace quelmark::gadgets;

TEST_F(AuthoredGadgets, ThePlacedTemplatesCarryTheirPlaceablesAndParts) {
    engine::GameObject* breach = engine::Instantiate("prefabs/gadgets/BreachChargeTest");
    ASSERT_NE(breach, nullptr);
    auto* charge = breach->GetComponent<C4Placeable>();
    ASSERT_NE(charge, nullptr);
    // A layer index, not a mask; the held gadget's validAreas names the same layer as the bit 1u
    // << 6.
    EXPECT_EQ(charge->defaultLayer, 6);
    EXPECT_EQ(charge->layerChange.size(), 2u);
    EXPECT_NE(breach->GetComponent<GadgetEvents>(), nullptr);
    auto* explosive = breach->GetComponent<DetonationComponent>();
    ASSERT_NE(explosive, nullptr);
    ASSERT_TRUE(explosive->explosiveID);
    EXPECT_EQ(explosive->explosiveID->itemId(), "breach_test");
    auto* debris = breach->GetComponentInChildren<IndestructibleExplosion>(true);
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(debris->rigidBodies.size(), 2u);
    // Compares pointers, so the charge must be linked to the debris part found in this very
    // instance, not to one belonging to another copy.
    EXPECT_EQ(charge->indestructible(), debris) << "the charge's debris part is linked";
    EXPECT_NE(breach->GetComponent<CheckForLayerDespawn>(), nullptr);

    engine::GameObject* trap = engine::Instantiate("prefabs/gadgets/MagTrapTest");
    ASSERT_NE(trap, nullptr);
    EXPECT_NE(trap->GetComponent<MagTrapPlaceable>(), nullptr);
    auto* volume = trap->GetComponent<engine::BoxCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->isTrigger()) << "the trap's volume is a trigger";
    EXPECT_EQ(volume->size(), (engine::Vector3{1.5f, 0.5f, 1.5f}));
    engine::GameObject* hologram = engine::Instantiate("prefabs/gadgets/HologramTest");
    ASSERT_NE(hologram, nullptr);
    auto* nop = hologram->GetComponent<NopPlaceable>();
    ASSERT_NE(nop, nullptr);
    // Both references must be set; the message does not tell which one was missing.
    EXPECT_TRUE(nop->scaledObject && nop->gadgetCollider);
    EXPECT_EQ(nop->verticalRayCount, 6);
    EXPECT_EQ(nop->checksPerFrame, 4);
    engine::GameObject* scanner = engine::Instantiate("prefabs/gadgets/ScannerTest");
    ASSERT_NE(scanner, nullptr);
    auto* devil = scanner->GetComponent<DevilPlaceableGadget>();
    ASSERT_NE(devil, nullptr);
    EXPECT_TRUE(devil->detectLight);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(AuthoredGadgets, TheHeldTestGadgetsCarryTheirAuthoredValues) {
    engine::GameObject* breach = engine::Instantiate("prefabs/items/BreachGadgetTest");
    ASSERT_NE(breach, nullptr);
    auto* wall = breach->GetComponent<PlaceWallAndFloorGadget>();
    ASSERT_NE(wall, nullptr);
    // Bits 16 and 6, so 65536 + 64 = 65600.
    EXPECT_EQ(wall->validAreas, (1u << 16) | (1u << 6));
    EXPECT_FLOAT_EQ(wall->placementLength, 1);
    EXPECT_TRUE(wall->trackPlaceable);
    // Prints the log's messages without filtering by type, unlike the error checks, so warnings or
    // other notes about an unresolved link can show up too.
    ASSERT_TRUE(wall->spawn) << testing::PrintToString(log.messages());
    // The link is checked by address, which ties this held gadget to the placed template examined
    // in the previous case. The frag gadget's throwableID below does the same for the thrown
    // template.
    EXPECT_EQ(wall->spawn->address(), "prefabs/gadgets/BreachChargeTest");
    engine::GameObject* frag = engine::Instantiate("prefabs/items/FragGadgetTest");
    ASSERT_NE(frag, nullptr);
    auto* cook = frag->GetComponent<ThrowableExplodeInHandGadget>();
    ASSERT_NE(cook, nullptr);
    EXPECT_FLOAT_EQ(cook->timer, 3);
    EXPECT_FLOAT_EQ(cook->throwStrength, 10);
    EXPECT_EQ(cook->stepSize, 5);
    ASSERT_TRUE(cook->throwableID);
    EXPECT_EQ(cook->throwableID->address(), "prefabs/gadgets/FragTest");
    EXPECT_TRUE(cook->detonationComponent);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}


// The shipped breach charge: the held gadget "breachChargeGadget" places the explosive "PL04"
// (two of them), whose template is a placeable charge with its blast, the deploy clips that let
// it go, and every visible part on the charges' layer once placed.
TEST_F(AuthoredGadgets, TheShippedBreachGadgetPlacesTwoPL04ChargesThatShowOnTheChargesLayer) {
    // The two catalogue entries have to point at each other: the explosive names the held gadget
    // in weaponGadgetReferenceID, and the held item's itemObjectReference leads back to the
    // explosive. Changing either id means changing both entries.
    ItemLink<backend::WeaponObject> heldLink;
    heldLink.asset = "items/breachChargeGadget";
    auto held = heldLink.get();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->itemType, ItemType::Gadget);
    auto charge = Explosive("items/PL04");
    ASSERT_TRUE(charge);
    EXPECT_EQ(charge->weaponGadgetReferenceID, "breachChargeGadget");
    ASSERT_TRUE(held->itemObjectReference);
    EXPECT_EQ(held->itemObjectReference.get()->itemId(), "PL04");

    engine::GameObject* item = engine::Instantiate(held->addressablePath.value_or(""));
    ASSERT_NE(item, nullptr);
    auto* gadget = item->GetComponent<PlaceWallAndFloorGadget>();
    ASSERT_NE(gadget, nullptr);
    EXPECT_TRUE(gadget->trackPlaceable);
    EXPECT_FLOAT_EQ(gadget->maxAmmoInTotal(), 2);
    // Built from the same constant as the layer check after Place() below, so the layer a charge
    // ends on is also one the gadget accepts as a valid area.
    EXPECT_EQ(gadget->validAreas, (1u << 16) | (1u << PlaceWallAndFloorGadget::kWallChargeLayer));
    ASSERT_TRUE(gadget->spawn);
    EXPECT_EQ(gadget->spawn->address(), "prefabs/items/PL04");

    engine::GameObject* placed = engine::Instantiate("prefabs/items/PL04");
    ASSERT_NE(placed, nullptr);
    auto* c4 = placed->GetComponent<C4Placeable>();
    ASSERT_NE(c4, nullptr);
    auto* blast = placed->GetComponent<DetonationComponent>();
    ASSERT_NE(blast, nullptr);
    ASSERT_TRUE(blast->explosiveID);
    EXPECT_EQ(blast->explosiveID->itemId(), "PL04");
    // Tests bit 16 alone; other layers in the mask are free to change.
    EXPECT_TRUE(blast->validLayers & (1u << 16)) << "the breakable walls";
    EXPECT_NE(placed->GetComponent<GadgetEvents>(), nullptr) << "the clips' hide event";
    engine::Animator* clips = placed->GetComponentInChildren<engine::Animator>(true);
    ASSERT_NE(clips, nullptr);
    // Shows only that the animator has a parameter for each name, looked up by hash; no clip is
    // played here.
    for (const char* trigger : {"Deploy", "AltAction", "InSwitch"})
        EXPECT_TRUE(clips->HasParameter(engine::Animator::StringToHash(trigger))) << trigger;
    // Gathered once and used both before and after Place(), so the same renderers are compared.
    // Requiring at least two also keeps the loops below from passing on an empty list.
    const auto renderers = placed->GetComponentsInChildren<engine::MeshRenderer>(true);
    ASSERT_GE(renderers.size(), 2u);
    for (auto* r : renderers) EXPECT_EQ(r->gameObject().layer(), 7) << "in hand: the gun camera's";
    // The layer 7 check has to come before this call, which moves the renderers to the charges'
    // layer.
    c4->Place();
    for (auto* r : renderers)
        EXPECT_EQ(r->gameObject().layer(), PlaceWallAndFloorGadget::kWallChargeLayer) << r->gameObject().GetName();
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

// The operators' detonator: the arms' "UseDetonator" clip shows the detonator, sets off what
// was placed (its "Detonate" event) and hides it again, once per trigger.
TEST_F(AuthoredGadgets, TheArmsDetonatorClipRaisesTheDetonateEventOncePerUse) {
    for (const char* address : {"prefabs/items/FPArms_attacker", "prefabs/items/FPArms_defender"}) {
        engine::GameObject* arms = engine::Instantiate(address);
        ASSERT_NE(arms, nullptr) << address;
        auto* events = arms->GetComponentInChildren<AnimationEventHandler>(true);
        ASSERT_NE(events, nullptr) << address;
        // The animator is taken from the object that holds the event handler, not from the root of
        // the arms.
        engine::Animator* animator = events->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr) << address;
        int shown = 0, detonated = 0, hidden = 0;
        // Builds a listener that adds one to the counter it is given, so the three events are
        // counted separately.
        auto count = [](int* n) { return engine::Delegate<>([n] { ++*n; }); };
        events->showDetonator.AddListener(count(&shown));
        events->detonate.AddListener(count(&detonated));
        events->hideDetonator.AddListener(count(&hidden));
        // A few frames without a trigger show that the detonate event does not fire by itself when
        // the arms start up.
        Frames(2);
        EXPECT_EQ(detonated, 0) << address;
        animator->SetTrigger("UseDetonator");
        // The clip has to raise all three events within these 60 frames. Expecting exactly 1
        // catches a clip that repeats its events as well as one that never reaches them.
        Frames(60);
        EXPECT_EQ(shown, 1) << address;
        EXPECT_EQ(detonated, 1) << address;
        EXPECT_EQ(hidden, 1) << address;
        // The counters are not reset, so the second use is expected to bring the total to 2. This
        // also shows that the trigger works again after the first run.
        animator->SetTrigger("UseDetonator");
        Frames(60);
        EXPECT_EQ(detonated, 2) << address << " a second use";
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace
