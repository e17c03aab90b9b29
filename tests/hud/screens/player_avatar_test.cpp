// The player cards of the mode overlays against a loopback match: the team card's preview and
// health bar by the player's state, the damage and health events, the redraw on a pick, the
// local player's border, the defuser icon seen by attackers only, the free-for-all card's
// colour, kills and badge, resets, and the listeners ending with the card.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/ui.hpp"
#include "hud/screens/player_avatar_bomb_defuse.hpp"
#include "hud/screens/player_avatar_ffa.hpp"
#include "hud/screens/player_properties.hpp"
#include "net/support/replication_world.hpp"
#include "support/item_database_holder.hpp"
#include "player/health_component.hpp"
#include "player/hitable.hpp"

namespace quelmark::hud {
namespace {

// The icon of the one operator in the test catalogue. The cases that expect an operator's picture
// need this path to yield a sprite, since a null one fails them.
constexpr const char* kIcon = "hud/icons/Fire_sprite";

// Base of both card fixtures: a match with the local player, a teammate and an enemy, a catalogue
// holding one operator, and separate sprites for a card's fixed pictures. Tests build a card with
// TeamCard, name its player with Render(player), draw with Render(), then read the sprite, fill
// and visibility back from its images.
class PlayerAvatarTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // An ill-typed property is warned of once per player and key, and some tests count exactly
        // one warning, so each test starts with none remembered.
        ResetPlayerPropertyWarnings();
        me = match->players[0];
        mate = match->players[1];
        me->side = mate->side = PlayerSide::Attacker;
        // The enemy joins after the base class's two players, which gives it index 2 in the tables
        // below.
        enemy = Player("p3", 3);
        enemy->side = PlayerSide::Defender;
        match->players.push_back(enemy);
        db = std::make_shared<backend::ItemDatabase>();
        auto op = std::make_shared<backend::OperatorObject>();
        op->SetItemId("OP01");
        op->SetItemIcon(engine::AssetReference{kIcon});
        db->operatorClientDatabase.push_back(op);
        // The list and the map by id share one operator object. "OP99" is in neither, which is how
        // the tests make a pick the catalogue lacks.
        db->cachedOperatorClientServerData.TryAdd("OP01", op);
        testing_support::HoldItemDatabase(db);
    }
    // The sprites carry no content. Tests compare the pointers, so each call must give a new
    // object or two looks could not be told apart.
    static std::shared_ptr<engine::Sprite> NewSprite() { return std::make_shared<engine::Sprite>(); }
    static engine::Image* Child(engine::GameObject& parent, const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&parent.transform(), false);
        return go->AddComponent<engine::Image>();
    }
    template <class Card>
    Card* TeamCard() {
        // Adding the component does not start it. The card begins to listen in the next frame, so
        // a test that sends events must run Frames(1) after this; one that only renders need not.
        auto* go = engine::GameObject::Create("card");
        auto* card = go->AddComponent<Card>();
        card->operatorPreview = engine::Ref<engine::Image>(Child(*go, "preview"));
        card->healthFiller = engine::Ref<engine::Image>(Child(*go, "health"));
        card->borderImage = engine::Ref<engine::Image>(Child(*go, "border"));
        card->unknownOperator = unknown;
        card->loading = loading;
        card->eliminated = eliminated;
        card->unavailable = unavailable;
        card->borderMe = borderMe;
        card->borderOthers = borderOthers;
        // For another card type this branch is discarded at compile time, so only the bomb-defuse
        // card needs a hasDefuser member.
        if constexpr (std::is_same_v<Card, PlayerAvatarBombDefuse>)
            card->hasDefuser = engine::Ref<engine::Image>(Child(*go, "defuser"));
        return card;
    }
    static std::shared_ptr<SelectionResult> Pick(const char* op) {
        auto s = std::make_shared<SelectionResult>();
        s->SetOperator(op);
        return s;
    }
    // The range is 0 to 100, so the fill to expect is current / 100: Health(40) gives 0.4.
    static player::StatsPtr Health(float current) { return std::make_shared<player::Stats>(0.0f, 100.0f, current); }
    // Returns a reference to the image's own sprite field, not a copy, so a reference kept across
    // a redraw shows the new picture.
    static const std::shared_ptr<engine::Sprite>& Preview(PlayerAvatarCQB* card) { return card->operatorPreview->sprite; }

    MatchPlayerPtr me, mate, enemy;
    std::shared_ptr<backend::ItemDatabase> db;
    std::shared_ptr<engine::Sprite> unknown = NewSprite(), loading = NewSprite(), eliminated = NewSprite(),
                                    unavailable = NewSprite(), borderMe = NewSprite(), borderOthers = NewSprite();
};

// The picture a case expects. OperatorIcon has no sprite in the fixture to compare with, as the
// card gets it through the catalogue, so it is checked by being set and differing from the unknown
// and loading sprites.
enum class Look { Unknown, Loading, Eliminated, Unavailable, OperatorIcon };

// The rows show which state wins: a teammate out of the round is Eliminated even with a pick, an
// enemy stays Unknown until "spotted" is a bool true, and only then does the pick decide. The bar
// is hidden in those two situations and shown otherwise, even if the catalogue lacks the operator.
TEST_F(PlayerAvatarTest, TheTeamCardsPreviewAndHealthBarFollowThePlayersState) {
    struct Case {
        const char* name;
        int player;  // 0 me, 1 mate, 2 enemy
        bool spectating;
        std::any spotted;  // none: no property
        const char* pick;  // nullptr: no selection yet
        Look look;
        bool bar;
    };
    const Case cases[] = {
        {"teammate out of the round", 1, true, {}, "OP01", Look::Eliminated, false},
        {"unspotted enemy", 2, false, {}, "OP01", Look::Unknown, false},
        {"enemy spotted false", 2, false, std::any(false), "OP01", Look::Unknown, false},
        {"spotted enemy", 2, false, std::any(true), "OP01", Look::OperatorIcon, true},
        {"spotted of the wrong type", 2, false, std::any(int32_t{1}), "OP01", Look::Unknown, false},
        {"teammate before a pick", 1, false, {}, nullptr, Look::Loading, true},
        {"teammate with an operator the catalogue lacks", 1, false, {}, "OP99", Look::Unknown, true},
        {"teammate with a catalogue operator", 1, false, {}, "OP01", Look::OperatorIcon, true},
        {"the local player", 0, false, {}, "OP01", Look::OperatorIcon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchPlayerPtr p = match->players[c.player];
        p->spectating = c.spectating;
        // The rows share the players, so the key is removed first; otherwise a value from an
        // earlier row could stand where a row means "no property".
        p->customProperties->RemoveKey("spotted");
        // The value goes in with the type it has in the table. That lets the int32_t 1 through,
        // which must not count as true.
        if (c.spotted.has_value()) p->customProperties->UpdateBoxed("spotted", c.spotted);
        p->selectionResult = c.pick ? Pick(c.pick) : nullptr;
        auto* card = TeamCard<PlayerAvatarCQB>();
        // 0.3 is neither empty nor full, so the check below can tell a bar the card filled (1.0)
        // from one it left alone. The bar is also switched on first, so a hidden bar was hidden by
        // the card.
        card->healthFiller->SetFillAmount(0.3f);
        card->healthFiller->gameObject().SetActive(true);
        card->Render(p);
        card->Render();
        const auto& sprite = Preview(card);
        switch (c.look) {
            case Look::Unknown: EXPECT_EQ(sprite, unknown); break;
            case Look::Loading: EXPECT_EQ(sprite, loading); break;
            case Look::Eliminated: EXPECT_EQ(sprite, eliminated); break;
            case Look::Unavailable: EXPECT_EQ(sprite, unavailable); break;
            case Look::OperatorIcon:
                EXPECT_TRUE(sprite);
                EXPECT_NE(sprite, unknown);
                EXPECT_NE(sprite, loading);
                break;
        }
        EXPECT_EQ(card->healthBarShown(), c.bar);
        // The own side's bar is full; a spotted enemy's is left as it was.
        if (c.bar) {
            EXPECT_FLOAT_EQ(card->healthFiller->fillAmount(), p->side == me->side ? 1.0f : 0.3f);
        }
        EXPECT_EQ(card->borderImage->sprite, c.player == 0 ? borderMe : borderOthers);
        p->spectating = false;
    }
    // One warning for the wrongly typed "spotted" of p3, however often it was read.
    EXPECT_EQ(log.CountSubstring("\"spotted\" of player p3"), 1);
}

// Damage to others is addressed by player id, while the local player's health update carries none.
// Each event may move only the bar of the card bound to its player, and an enemy's bar moves only
// once that enemy is spotted.
TEST_F(PlayerAvatarTest, HealthBarsFollowDamageOfTheOwnSideAndTheSpottedOnly) {
    auto* mateCard = TeamCard<PlayerAvatarCQB>();
    auto* enemyCard = TeamCard<PlayerAvatarCQB>();
    auto* myCard = TeamCard<PlayerAvatarCQB>();
    mateCard->Render(mate);
    enemyCard->Render(enemy);
    myCard->Render(me);
    Frames(1);  // the cards start and listen
    // Listeners belong to the event type and not to the instance, so an event object made on the
    // spot reaches the cards.
    player::OnForeignObjectReceivedDamage damage;
    damage.Invoke("p2", Health(40));
    damage.Invoke("p3", Health(20));  // unspotted: no change
    EXPECT_FLOAT_EQ(mateCard->healthFiller->fillAmount(), 0.4f);
    EXPECT_FLOAT_EQ(enemyCard->healthFiller->fillAmount(), 1.0f);
    // The same hit is sent again after the spotting: now the enemy's bar goes from 1.0 to 20 / 100
    // = 0.2.
    enemy->SetHasBeenSpotted(true);
    damage.Invoke("p3", Health(20));
    EXPECT_FLOAT_EQ(enemyCard->healthFiller->fillAmount(), 0.2f);
    // A player on no card changes no card.
    damage.Invoke("p9", Health(5));
    EXPECT_FLOAT_EQ(mateCard->healthFiller->fillAmount(), 0.4f);
    EXPECT_FLOAT_EQ(enemyCard->healthFiller->fillAmount(), 0.2f);
    EXPECT_FLOAT_EQ(myCard->healthFiller->fillAmount(), 1.0f);
    player::LocalHealthUpdate local;
    local.Invoke(Health(75));
    EXPECT_FLOAT_EQ(myCard->healthFiller->fillAmount(), 0.75f);
    EXPECT_FLOAT_EQ(mateCard->healthFiller->fillAmount(), 0.4f);
}

// The overlay redraws every card on any change of the match's properties (a kill, the defuser
// picked up, a plant): mid-round such a redraw reset the local player's bar to full at health 25.
TEST_F(PlayerAvatarTest, ARedrawMidRoundKeepsTheBarAtTheBoundPlayersHealth) {
    auto* myCard = TeamCard<PlayerAvatarBombDefuse>();
    auto* mateCard = TeamCard<PlayerAvatarBombDefuse>();
    myCard->Render(me);
    myCard->Render();
    mateCard->Render(mate);
    mateCard->Render();
    Frames(1);  // the cards start and listen
    player::LocalHealthUpdate local;
    local.Invoke(Health(25));
    player::OnForeignObjectReceivedDamage damage;
    damage.Invoke("p2", Health(40));
    // Two passes, because a value that survives one redraw could still be lost at the next. The
    // player is named again each time, and naming the same one must not count as a new binding.
    for (int redraw = 0; redraw < 2; ++redraw) {
        myCard->Render(me);
        myCard->Render();
        mateCard->Render(mate);
        mateCard->Render();
        EXPECT_FLOAT_EQ(myCard->healthFiller->fillAmount(), 0.25f);
        EXPECT_FLOAT_EQ(mateCard->healthFiller->fillAmount(), 0.4f);
        EXPECT_TRUE(myCard->healthBarShown());
    }
    // Bound to another player, the card shows none of the former's health: it starts full.
    mateCard->Render(me);
    mateCard->Render();
    // Full, so neither the teammate's 0.4 nor the 0.25 last sent for the local player, who is now
    // bound here.
    EXPECT_FLOAT_EQ(mateCard->healthFiller->fillAmount(), 1.0f);
    // The round's reset empties it; the next round's binding starts full.
    myCard->Disable();
    myCard->Render(me);
    myCard->Render();
    EXPECT_FLOAT_EQ(myCard->healthFiller->fillAmount(), 1.0f);
    // Disable does not end the listening, so the card still takes this update. The redraw after it
    // keeps 60 / 100 = 0.6 instead of refilling the bar.
    local.Invoke(Health(60));
    myCard->Render();
    EXPECT_FLOAT_EQ(myCard->healthFiller->fillAmount(), 0.6f);
}

// No Render call follows the pick: the card must redraw itself on the event, and only for its own
// player's id.
TEST_F(PlayerAvatarTest, ACardLoadingBeforeAPickRedrawsWhenThePlayerPicks) {
    auto* card = TeamCard<PlayerAvatarCQB>();
    card->Render(mate);
    card->Render();
    EXPECT_EQ(Preview(card), loading);
    Frames(1);
    me->SelectedLoadout(Pick("OP01"));  // another player's pick: no redraw
    EXPECT_EQ(Preview(card), loading);
    // The selection is put on the player before the event goes out, because the card draws from
    // the player's selectionResult.
    mate->selectionResult = Pick("OP01");
    PlayerSelectedLoadout picked;
    picked.Invoke("p2", mate->selectionResult);
    EXPECT_TRUE(Preview(card));
    EXPECT_NE(Preview(card), loading);
}

// The icon needs three things: an attacker as local player, an attacker as carrier, and a
// "hasObjectiveUtility" that is a bool true. A missing key, false and a string all count as not
// carrying.
TEST_F(PlayerAvatarTest, TheDefuserIconShowsToAttackersForAnAttackerCarryingIt) {
    struct Case {
        PlayerSide localSide;
        PlayerSide carrierSide;
        std::any utility;
        bool shown;
    };
    const Case cases[] = {
        {PlayerSide::Attacker, PlayerSide::Attacker, std::any(true), true},
        {PlayerSide::Defender, PlayerSide::Attacker, std::any(true), false},  // a defender never sees it
        {PlayerSide::Attacker, PlayerSide::Attacker, std::any(false), false},
        {PlayerSide::Attacker, PlayerSide::Attacker, {}, false},
        {PlayerSide::Attacker, PlayerSide::Attacker, std::any(std::string("yes")), false},  // wrong type
        {PlayerSide::Attacker, PlayerSide::Defender, std::any(true), false},
    };
    for (const Case& c : cases) {
        // The local player's side decides what this client sees, so it matters although the card
        // shows the teammate. Both sides are set for each row because the rows share the players.
        me->side = c.localSide;
        mate->side = c.carrierSide;
        mate->customProperties->RemoveKey("hasObjectiveUtility");
        if (c.utility.has_value()) mate->customProperties->UpdateBoxed("hasObjectiveUtility", c.utility);
        auto* card = TeamCard<PlayerAvatarBombDefuse>();
        card->Render(mate);
        card->Render();
        EXPECT_EQ(card->defuserShown(), c.shown) << int(c.localSide) << " sees " << int(c.carrierSide);
        card->Disable();
        card->Render();  // nobody: no icon
        EXPECT_FALSE(card->defuserShown());
    }
    // Only the row with the string may warn; a missing key is no error.
    EXPECT_EQ(log.CountSubstring("\"hasObjectiveUtility\" of player p2"), 1);
}

// Two ways lead to the same reset card: an explicit Disable, and a drawing step that finds its
// player gone from the match.
TEST_F(PlayerAvatarTest, DisableAndAPlayerWhoLeftResetTheTeamCard) {
    auto* card = TeamCard<PlayerAvatarCQB>();
    card->Render(me);
    card->Render();
    EXPECT_EQ(card->associatedPlayerID, "me");
    card->Disable();
    EXPECT_TRUE(card->associatedPlayerID.empty());
    EXPECT_EQ(Preview(card), unavailable);
    EXPECT_EQ(card->borderImage->sprite, borderOthers);
    // The fill goes back to full although the bar is hidden, so the next player does not start
    // with the former one's health.
    EXPECT_FLOAT_EQ(card->healthFiller->fillAmount(), 1.0f);
    EXPECT_FALSE(card->healthBarShown());
    // Bound to a player who then leaves: the card is reset, not drawn from a stale player.
    card->Render(mate);
    card->Render();
    EXPECT_TRUE(card->healthBarShown());
    // The fixture's own pointer keeps the player object alive, so the card can learn of the
    // departure only from the match's list.
    std::erase(match->players, mate);
    // The card is bound anew for each step, since the first reset clears the id and would leave
    // the second step nobody to miss.
    for (auto step : {&PlayerAvatarCQB::UpdatePlayerAvatar, &PlayerAvatarCQB::Spotted}) {
        card->Render(mate);
        (card->*step)();
        EXPECT_TRUE(card->associatedPlayerID.empty());
        EXPECT_EQ(Preview(card), unavailable);
    }
    card->Render(mate);
    card->Render();
    EXPECT_TRUE(card->associatedPlayerID.empty());
    EXPECT_FALSE(card->healthBarShown());
    // Without a match, nobody is associated.
    card->Render(me);
    // The player is looked up in the current match, so without one the answer is null although the
    // card was just bound.
    net->SetCurrentMatch(nullptr);
    EXPECT_EQ(card->associatedPlayer(), nullptr);
}

// The counts cover all listeners of an event type, so they are compared with a baseline taken
// before the card exists.
TEST_F(PlayerAvatarTest, TheCardsListenFromTheirStartUntilDestroyed) {
    const int damage = player::OnForeignObjectReceivedDamage::listenerCount();
    const int health = player::LocalHealthUpdate::listenerCount();
    const int picks = PlayerSelectedLoadout::listenerCount();
    auto* card = TeamCard<PlayerAvatarBombDefuse>();
    EXPECT_FALSE(card->listening());
    Frames(1);
    EXPECT_TRUE(card->listening());
    EXPECT_EQ(player::OnForeignObjectReceivedDamage::listenerCount(), damage + 1);
    EXPECT_EQ(player::LocalHealthUpdate::listenerCount(), health + 1);
    EXPECT_EQ(PlayerSelectedLoadout::listenerCount(), picks + 1);
    engine::Destroy(&card->gameObject());
    // The counts are read only after a frame, which lets the destruction run its course.
    Frames(1);
    EXPECT_EQ(player::OnForeignObjectReceivedDamage::listenerCount(), damage);
    EXPECT_EQ(player::LocalHealthUpdate::listenerCount(), health);
    EXPECT_EQ(PlayerSelectedLoadout::listenerCount(), picks);
    player::OnForeignObjectReceivedDamage event;
    // A listener left behind would be called on the destroyed card here.
    event.Invoke("me", Health(10));
}

// Adds the free-for-all card to the players and sprites of the base class. Here Render(player) is
// enough to draw; no second call follows it.
class PlayerAvatarFFATest : public PlayerAvatarTest {
protected:
    PlayerAvatarFFA* Card() {
        auto* go = engine::GameObject::Create("ffa");
        auto* card = go->AddComponent<PlayerAvatarFFA>();
        card->statsImage = engine::Ref<engine::Image>(Child(*go, "stats"));
        auto* text = engine::GameObject::Create("kills");
        text->transform().SetParent(&go->transform(), false);
        card->statsText = engine::Ref<engine::Text>(text->AddComponent<engine::Text>());
        card->rankDisplayImage = engine::Ref<engine::Image>(Child(*go, "rank"));
        card->colorOfLocalClient = {1, 1, 0, 1};
        card->colorOfEnemy = {1, 0, 0, 1};
        card->disabledColor = {0.5f, 0.5f, 0.5f, 1};
        // Second has no entry, so a test can check that a rank without a sprite gets no badge.
        card->rankIcons = {{PlayerFFAState::First, first}, {PlayerFFAState::Third, third}};
        return card;
    }
    std::shared_ptr<engine::Sprite> first = NewSprite(), third = NewSprite();
};

// The colour depends on whether the player is the local one, the badge on the state, and the kills
// are padded to two digits: 7 gives "07", 12 stays "12". A missing or ill-typed count reads as 0
// and leaves the badge alone, as the last row shows.
TEST_F(PlayerAvatarFFATest, ColourKillsAndBadgeByPlayerAndRank) {
    struct Case {
        int player;
        std::any kills;
        PlayerFFAState state;
        const char* text;
        bool badge;
    };
    const Case cases[] = {
        {0, std::any(int32_t{7}), PlayerFFAState::First, "07", true},
        {1, std::any(int32_t{12}), PlayerFFAState::Third, "12", true},
        {1, std::any(int32_t{0}), PlayerFFAState::Second, "00", false},  // no sprite for Second
        {2, std::any(int32_t{3}), PlayerFFAState::None, "03", false},
        {2, {}, PlayerFFAState::None, "00", false},                           // no "Kills": 0
        {2, std::any(std::string("many")), PlayerFFAState::First, "00", true},  // wrong type: 0
    };
    for (const Case& c : cases) {
        MatchPlayerPtr p = match->players[c.player];
        p->customProperties->RemoveKey("Kills");
        if (c.kills.has_value()) p->customProperties->UpdateBoxed("Kills", c.kills);
        PlayerFFAState wanted = c.state;
        auto* card = Card();
        card->SetState(wanted);
        card->Render(p);
        EXPECT_EQ(card->statsText->text, c.text);
        EXPECT_TRUE(card->statsText->gameObject().activeSelf());
        EXPECT_EQ(card->statsImage->color, c.player == 0 ? card->colorOfLocalClient : card->colorOfEnemy);
        EXPECT_EQ(card->rankDisplayImage->gameObject().activeSelf(), c.badge) << c.text;
        if (c.badge) {
            EXPECT_EQ(card->rankDisplayImage->sprite, wanted == PlayerFFAState::First ? first : third);
        }
        // A reset card shows neither text nor badge, only the disabled colour. Keeping the id sets
        // it apart from the team card, whose Disable clears it.
        card->Disable();
        EXPECT_FALSE(card->statsText->gameObject().activeSelf());
        EXPECT_FALSE(card->rankDisplayImage->gameObject().activeSelf());
        EXPECT_EQ(card->statsImage->color, card->disabledColor);
        EXPECT_EQ(card->associatedPlayerID, p->playerID);  // the id stays
    }
    EXPECT_EQ(log.CountSubstring("\"Kills\" of player p3"), 1);
    // The enumerators' numbers are fixed too: a state inserted between None and Third would shift
    // Third from 2 and fail here.
    EXPECT_EQ(static_cast<int32_t>(PlayerFFAState::None), -1);
    EXPECT_EQ(static_cast<int32_t>(PlayerFFAState::Third), 2);
}

}  // namespace
}  // namespace quelmark::hud
