// The authored objects the in-process server spawns by item id: each is a catalogue item of
// the global client list with a display name and a score, and its prefab carries a view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gadgets/gadget_types.hpp"
#include "backend/item_database.hpp"
#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "core/entity.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/offline_attach.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect.hpp"
#include "match/match_types.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/net_types.hpp"
#include "net/replication/network_view.hpp"
#include "offline_server/offline_components.hpp"
#include "player/player_types.hpp"
#include "support/asset_fixture.hpp"

namespace {

using namespace quelmark;

// The type registrations run before each test body, so the component types named in a prefab are
// known by the time a test instantiates it.
class OfflineObjectsDataTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        engine::Assets::ReloadManifest();
        RegisterCoreTypes();
        RegisterNetTypes();
        backend::RegisterItemModel();
        match::RegisterMatchTypes();
        player::RegisterPlayerTypes();
        gadgets::RegisterGadgetTypes();
    }
};

TEST_F(OfflineObjectsDataTest, EveryServerObjectIsANamedCatalogueItemWithAViewedPrefab) {
    std::shared_ptr<backend::ItemDatabase> db = backend::ItemDatabase::Load();
    ASSERT_NE(db, nullptr);
    log.Clear();  // the store storage has no loader here
    struct Case {
        const char* id;
        bool botView;
        bool spawnPoint;
    } cases[] = {{"1998", false, false},
                 {"drone", false, false},
                 {"rhinoDrone", false, false},
                 {"cctv", false, false},
                 {"ammobox", false, false},
                 {"spawnpoint", false, true},
                 {"spawnpointClassicAttacker", false, true},
                 {"spawnpointClassicDefender", false, true},
                 {"bomb", false, false},
                 {"defuser", false, false},
                 {"areaToCapture", false, false},
                 {"laptopPlaceable", false, false}};
    // The flags are compared with the outcome of a cast or a search, so each row checks absence as
    // well as presence: a spawn point component on the bomb fails just as a missing one on an area
    // does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::shared_ptr<ItemObject> item = db->GetItemFromIDSync(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->itemName().empty());
        EXPECT_EQ(item->scoreForDestroying, 50);
        engine::GameObject* object = engine::Instantiate(item->address());
        ASSERT_NE(object, nullptr);
        auto* view = object->GetComponent<NetworkView>();
        ASSERT_NE(view, nullptr);
        // No row expects a bot view. The ids listed here are the ones used for players and the
        // match, and the bot's body is reached through its link further down.
        EXPECT_EQ(dynamic_cast<AINetworkView*>(view) != nullptr, c.botView);
        EXPECT_EQ(object->GetComponentInChildren<match::SpawnPointLogic>(true) != nullptr, c.spawnPoint);
        const std::string id = c.id;
        bool asksForOfflineDrone = false;
        for (engine::Component* part : object->GetComponents<engine::Component>())
            if (auto* attach = dynamic_cast<IAttachOfflineComponent*>(part)) {
                const std::vector<std::string> types = attach->GetTypesToAttach();
                // Results are gathered over all components because any one of them may ask for the
                // drone part, and a later component that does not ask must not clear the answer.
                asksForOfflineDrone |= std::find(types.begin(), types.end(), "OfflineDrone") != types.end();
            }
        EXPECT_EQ(asksForOfflineDrone, id == "drone" || id == "rhinoDrone");
    }
    std::shared_ptr<ItemObject> body = db->GetItemFromIDSync("1998");
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(body->botItem.empty());
    // The server swaps a bot's item for the one behind this link when it spawns the bot. Without
    // the link a bot would get the player's body, which has no bot view.
    EXPECT_EQ(body->botItem.get()->itemId(), "1998Bot");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

// The match objectives: each prefab's objective component names the authority components the
// in-process server attaches, and every name is a registered type.
TEST_F(OfflineObjectsDataTest, ObjectivesNameTheirAuthorityComponents) {
    // The fixture does not register the server's own components, and the lookup by name at the end
    // of each case would find nothing without this call.
    offline_server::RegisterOfflineComponentTypes();
    std::shared_ptr<backend::ItemDatabase> db = backend::ItemDatabase::Load();
    ASSERT_NE(db, nullptr);
    // Errors from loading the catalogue are dropped here, so the final count covers just the
    // objectives.
    log.Clear();
    const std::vector<std::string> objective = {"OfflineObjectivePlaceable", "OfflineMarkerComponent"};
    std::vector<std::string> area = objective;
    // The area takes the two common parts plus its own progress part. The lists are compared as
    // vectors, so the order in which a prefab names the types matters too.
    area.push_back("OfflineAreaToCapture");
    struct Case {
        const char* id;
        const char* displayName;
        const char* component;
        std::vector<std::string> attached;
    } cases[] = {{"bomb", "Bomb", "Bomb", objective},
                 {"defuser", "Defuser", "DefuserObject", objective},
                 {"areaToCapture", "Area", "AreaToCapture", area},
                 {"laptopPlaceable", "Intel", "ObjectiveEntity", objective}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::shared_ptr<ItemObject> item = db->GetItemFromIDSync(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->itemName(), c.displayName);
        engine::GameObject* object = engine::Instantiate(item->address());
        ASSERT_NE(object, nullptr);
        IAttachOfflineComponent* attach = nullptr;
        for (engine::Component* component : object->GetComponents<engine::Component>())
            if (std::string(component->typeName()) == c.component) attach = dynamic_cast<IAttachOfflineComponent*>(component);
        // Null has two causes: the prefab lacks the named component, or the component is there but
        // does not implement the attach interface.
        ASSERT_NE(attach, nullptr);
        EXPECT_EQ(attach->GetTypesToAttach(), c.attached);
        for (const std::string& name : c.attached) EXPECT_NE(engine::reflect::Find(name), nullptr) << name;
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

// The bot's operator is the player's operator with a bot view and the bot's own parts: the bot
// entity, controllable, item holder and movement in place of the player's (with the bot's own
// references and stance table), a navigation agent, a behaviour tree and a link mover. Anything
// else that differs between the two templates is drift (a component switched on for one and not
// the other). The bot template itself is loaded with the bots' layer (tests/ai).
TEST(OfflineBotTemplate, DiffersFromTheOperatorOnlyInItsNameViewTypeAndBotParts) {
    const char* env = std::getenv("QM_ASSETS_DIR");
    const std::string root = env ? env : "assets";
    auto load = [&](const char* name) {
        std::ifstream in(root + "/prefabs/operators/" + name);
        // With exceptions switched off, a missing or broken file gives a discarded value instead
        // of a throw, and the assertions below report it.
        return nlohmann::json::parse(in, nullptr, false);
    };
    nlohmann::json op = load("Operator.prefab.json");
    nlohmann::json bot = load("OperatorBot.prefab.json");
    ASSERT_FALSE(op.is_discarded());
    ASSERT_FALSE(bot.is_discarded());
    const nlohmann::json::json_pointer name("/objects/0/name");
    const nlohmann::json::json_pointer view("/objects/0/components/0/type");
    // Both paths are checked before they are used because the index operator on a mutable document
    // may create a missing entry as null, which would change the very data being compared. The
    // path also fixes the view as the first component.
    ASSERT_TRUE(op.contains(name) && op.contains(view));
    ASSERT_TRUE(bot.contains(name) && bot.contains(view));
    EXPECT_EQ(op[view], "NetworkView");
    EXPECT_EQ(bot[view], "AINetworkView");
    // Name and view type are meant to differ and were checked above, so they are made equal and
    // drop out of the final comparison.
    bot[name] = op[name];
    bot[view] = op[view];
    // Bot type, player type, the bot's own fields.
    const struct {
        const char* botType;
        const char* playerType;
        std::vector<std::string> botFields;
    } parts[] = {
        {"AIEntity", "PlayerEntity", {"aiView", "aiMovementController", "sightBlockingLayermask"}},
        {"AIOperatorController", "OperatorController", {"aiView"}},
        {"AIWeaponController", "WeaponController", {"aiView", "aiEntity"}},
        {"AIMovementController", "MovementController",
         {"aiView", "aiAgent", "StandHeight", "standRadius", "standCameraHeight", "crouchHeight", "crouchRadius",
          "crouchCameraHeight", "proneHeight", "proneRadius", "proneCameraHeight", "StandSpeed", "crouchSpeed",
          "proneSpeed"}},
    };
    // These components have no counterpart on the player's side. They are left out of the copy,
    // whereas a component missing from this list and from the table above stays in and shows up as
    // a difference.
    const std::vector<std::string> added = {"NavMeshAgent", "BehaviorTree", "AgentLinkMover"};
    nlohmann::json& botParts = bot["objects"][0]["components"];
    nlohmann::json& opParts = op["objects"][0]["components"];
    nlohmann::json kept = nlohmann::json::array();
    for (nlohmann::json& c : botParts) {
        const std::string type = c.value("type", "");
        if (std::find(added.begin(), added.end(), type) != added.end()) continue;
        for (const auto& part : parts) {
            if (type != part.botType) continue;
            // The bot's component takes the player's type name, after which the rest of its
            // content can be compared field by field.
            c["type"] = part.playerType;
            for (nlohmann::json& o : opParts)
                if (o.value("type", "") == part.playerType)
                    for (nlohmann::json* side : {&c, &o}) {
                        if (!side->contains("fields")) continue;
                        // The fields are erased on both sides, since some of them may exist in
                        // both templates with different values.
                        for (const std::string& f : part.botFields) (*side)["fields"].erase(f);
                        // An empty object and a missing key are not equal in JSON. If the bot's
                        // part had nothing but aiView, erasing it would leave an empty "fields"
                        // that the player's part may not have.
                        if ((*side)["fields"].empty()) side->erase("fields");
                    }
        }
        kept.push_back(c);
    }
    // The filtered list replaces the original after the loop has ended, because the loop walks the
    // original by reference. The order is kept, so the shared components must stand in the same
    // order in both templates.
    botParts = kept;
    EXPECT_EQ(op, bot) << nlohmann::json::diff(op, bot).dump();
}

}  // namespace
