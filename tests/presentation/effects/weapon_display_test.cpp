// The HUD weapon display: health and armour rounded half to even and clamped, the stance
// sprites, the local player's two gun slots, and the global listeners it keeps from its set-up
// until it is destroyed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/replication/network_view.hpp"
#include "player/health_component.hpp"
#include "net/session/stormvale_network.hpp"
#include "presentation/effects/weapon_display.hpp"
#include "support/log_capture.hpp"
#include "weapons/held_items_fixture.hpp"
#include "weapons/useable_events.hpp"

namespace {

using namespace quelmark;
using quelmark::presentation::WeaponDisplay;

// Feeds a weapon display with health, stance and gun changes and reads back the texts, sliders and
// sprites it sets. SetUp wires each widget by hand, and Operator builds a character whose view
// carries either the local player's id or another one, which decides whether its guns may appear.
// Most tests call the display's handlers directly; the last one goes through the global events and
// so needs FinishedSetup first, which is where the display starts listening.
class WeaponDisplayTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::GameObject* go = engine::GameObject::Create("WeaponDisplay");
        display = go->AddComponent<WeaponDisplay>();
        display->healthText = Text("health");
        display->amorText = Text("armour");
        display->healthSlider = Slider("health slider");
        display->amorSlider = Slider("armour slider");
        for (WeaponDisplay::Slot* slot : {&display->primary, &display->secondary}) {
            slot->weaponIcon = Image("icon");
            slot->currentAmmoText = Text("clip");
            slot->reserveText = Text("reserve");
            slot->background = Image("background");
            slot->ammoSlider = Slider("ammo");
        }
        display->playerStanceImage = Image("stance");
        // The sprites are blank, but each is an object of its own; the tests tell them apart by
        // pointer.
        display->selectedBackground = std::make_shared<engine::Sprite>();
        display->unSelectedBackground = std::make_shared<engine::Sprite>();
        display->playerStandStanceSprite = std::make_shared<engine::Sprite>();
        display->playerProneStanceSprite = std::make_shared<engine::Sprite>();
    }
    engine::Text* Text(const char* name) { return engine::GameObject::Create(name)->AddComponent<engine::Text>(); }
    engine::Image* Image(const char* name) { return engine::GameObject::Create(name)->AddComponent<engine::Image>(); }
    engine::Slider* Slider(const char* name) { return engine::GameObject::Create(name)->AddComponent<engine::Slider>(); }

    // An operator whose view is the local player's (or another player's).
    held_items::OperatorParts Operator(bool mine) {
        held_items::OperatorParts parts = held_items::MakeOperator();
        auto* view = parts.op->AddComponent<NetworkView>();
        // Appending to the local id guarantees a different one, whatever the local id happens to
        // be.
        view->playerID = mine ? StormvaleNetwork::playfabId() : StormvaleNetwork::playfabId() + "-someone-else";
        parts.entity->view = view;
        return parts;
    }

    // Belongs to its game object. Once that object is destroyed, as at the end of the last test,
    // the pointer must not be used again.
    WeaponDisplay* display = nullptr;
};

TEST_F(WeaponDisplayTest, HealthAndArmourRoundHalfToEvenClampedAndTwoDigits) {
    struct Case {
        float amount;
        const char* health;
        const char* armour;
        float healthValue, armourValue;
    };
    // Health takes the first 100 and armour shows what lies above, itself capped at 100: 130 gives
    // 100 and 30, while 250 leaves 150 and shows 100. Halves go to the even neighbour, so 99.5
    // becomes 100 and 100.5 stays at 100 with no armour, but 101.5 gives an armour of 2. Two
    // digits are a minimum: 7.4 reads "07", and 100 keeps its three.
    const Case cases[] = {{130, "100", "30", 100, 30},  {99.5f, "100", "00", 100, 0}, {100.5f, "100", "00", 100, 0},
                          {101.5f, "100", "02", 100, 2}, {70, "70", "00", 70, 0},     {7.4f, "07", "00", 7, 0},
                          {250, "100", "100", 100, 100}, {0, "00", "00", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        display->UpdateHealth(std::make_shared<player::Stats>(0, 300, c.amount));
        EXPECT_EQ(display->healthText->text, c.health);
        EXPECT_EQ(display->amorText->text, c.armour);
        EXPECT_EQ(display->healthSlider->value(), c.healthValue);
        EXPECT_EQ(display->amorSlider->value(), c.armourValue);
        // Both sliders run to 100, although the stats passed in go beyond that.
        EXPECT_EQ(display->healthSlider->maxValue, 100);
        EXPECT_EQ(display->amorSlider->maxValue, 100);
    }
}

TEST_F(WeaponDisplayTest, StancesShowTheirSpriteAndOthersClearIt) {
    display->StanceStateResult(StanceState::Prone);
    EXPECT_EQ(display->playerStanceImage->sprite, display->playerProneStanceSprite);
    display->StanceStateResult(StanceState::Stand);
    EXPECT_EQ(display->playerStanceImage->sprite, display->playerStandStanceSprite);
    // A value that is neither of the two stances with a sprite. The image must lose the standing
    // sprite set just before and not keep showing it.
    display->StanceStateResult(static_cast<StanceState>(9));
    EXPECT_EQ(display->playerStanceImage->sprite, nullptr);
}

TEST_F(WeaponDisplayTest, MountedGunsFillTheirSlotsAndTheCurrentOneIsSelected) {
    auto parts = Operator(true);
    Weapon* rifle = held_items::MakeGun(*parts.wc, parts.entity, "rifle", UseableAttribute::Primary);
    Weapon* pistol = held_items::MakeGun(*parts.wc, parts.entity, "pistol", UseableAttribute::Secondary, 0, 0,
                                         ItemType::Secondary);
    rifle->SetCurrentAmmoInClip(7);
    pistol->SetMaxAmmoInClip(12);
    pistol->SetCurrentAmmoInClip(12);
    // Set before the weapons are announced, because the display reads it then to decide which slot
    // gets the selected background.
    parts.wc->currentUseable = pistol;
    display->WeaponsInitialized(parts.wc);
    EXPECT_EQ(display->primary.currentAmmoText->text, "07");
    // The 90 in reserve and the clip size of 30 come from the gun the fixture makes; the test sets
    // only the 7 rounds in the clip.
    EXPECT_EQ(display->primary.reserveText->text, "90");
    EXPECT_EQ(display->primary.ammoSlider->maxValue, 30);
    EXPECT_EQ(display->primary.ammoSlider->value(), 7);
    EXPECT_EQ(display->secondary.currentAmmoText->text, "12");
    EXPECT_EQ(display->secondary.background->sprite, display->selectedBackground);
    EXPECT_EQ(display->primary.background->sprite, display->unSelectedBackground);

    rifle->SetCurrentAmmoInClip(3);
    // The display is told of the new ammo explicitly; the text then goes from "07" to "03".
    display->UpdateStatsText(rifle);
    EXPECT_EQ(display->primary.currentAmmoText->text, "03");
    display->ShowCurrentSelectedWeapon(rifle);
    EXPECT_EQ(display->primary.background->sprite, display->selectedBackground);
    // Selecting one gun must also release the other slot, or both would look selected.
    EXPECT_EQ(display->secondary.background->sprite, display->unSelectedBackground);
}

TEST_F(WeaponDisplayTest, AGadgetOrAnotherPlayersGunLeavesThePanelUnchanged) {
    auto mine = Operator(true);
    Weapon* rifle = held_items::MakeGun(*mine.wc, mine.entity, "rifle", UseableAttribute::Primary);
    display->ShowCurrentSelectedWeapon(rifle);
    // The checks at the end look for this same state, so there is no point in going on if it was
    // not reached.
    ASSERT_EQ(display->primary.background->sprite, display->selectedBackground);
    const std::string clip = display->primary.currentAmmoText->text;

    auto theirs = Operator(false);
    Weapon* other = held_items::MakeGun(*theirs.wc, theirs.entity, "other", UseableAttribute::Secondary, 0, 0,
                                        ItemType::Secondary);
    // A clip of 5 would read "05" in the secondary slot if the other player's gun got through.
    other->SetCurrentAmmoInClip(5);
    display->ShowCurrentSelectedWeapon(other);
    // This one is on the local player's own operator, so it has to be turned away for being a
    // gadget and not for its owner.
    Weapon* gadget = held_items::MakeGun(*mine.wc, mine.entity, "gadget", UseableAttribute::Misc, 0, 0, ItemType::Gadget);
    display->ShowCurrentSelectedWeapon(gadget);
    // No weapon at all is a valid call too, and it leaves the last selection standing.
    display->ShowCurrentSelectedWeapon(nullptr);
    EXPECT_EQ(display->primary.background->sprite, display->selectedBackground);
    EXPECT_EQ(display->secondary.background->sprite, display->unSelectedBackground);
    EXPECT_EQ(display->primary.currentAmmoText->text, clip);
    EXPECT_EQ(display->secondary.currentAmmoText->text, "");
}

TEST_F(WeaponDisplayTest, ListensFromItsSetUpUntilItIsDestroyed) {
    // The listener count is static and covers the whole process, so the test compares with the
    // count at its start and does not expect zero.
    const int before = player::LocalHealthUpdate::listenerCount();
    {
        testing_support::LogCapture log;
        // Switching off and on again comes before FinishedSetup but after the count was taken, so
        // a listener added by enabling alone would show up as one too many below.
        display->gameObject().SetActive(false);
        display->gameObject().SetActive(true);
        EXPECT_TRUE(log.Contains("Enabled"));
    }
    display->FinishedSetup();
    EXPECT_EQ(player::LocalHealthUpdate::listenerCount(), before + 1);
    // Any instance of the event will do as a sender: the listeners belong to the event type, not
    // to the object that invokes it.
    player::LocalHealthUpdate event;
    event.Invoke(std::make_shared<player::Stats>(0, 300, 130));
    EXPECT_EQ(display->amorText->text, "30");
    player::StanceStateEvent stance;
    stance.Invoke(StanceState::Prone);
    EXPECT_EQ(display->playerStanceImage->sprite, display->playerProneStanceSprite);
    // Destroyed at once and not at the end of a frame, so that the counts on the next lines
    // already reflect the removal.
    engine::DestroyImmediate(&display->gameObject());
    EXPECT_EQ(player::LocalHealthUpdate::listenerCount(), before);
    EXPECT_EQ(player::StanceStateEvent::listenerCount(), 0);
    EXPECT_EQ(WeaponsMountedEvent::listenerCount(), 0);
}

}  // namespace
