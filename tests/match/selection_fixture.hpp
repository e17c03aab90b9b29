/*
 * Extends the replication world with an empty item catalogue, a selection screen and factories for
 * pooled test objects. SetUp installs the catalogue and the screen; a test then fills the
 * catalogue and the pools before it opens the stages that read them. Pools are keyed by identity,
 * so the pointer given to Pool has to be the one a stage or stage list refers to. The catalogue
 * pointer is shared with the manager, which lets items added during a test be found.
 */
#pragma once
// Shared set-up of the selection tests: the loopback world of "me" and "p2", a catalogue with
// operators, weapons, attachments and cosmetics, pools of code-built entries and a screen.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/item_database_manager.hpp"
#include "core/pooling.hpp"
#include "core/services/hud_services.hpp"
#include "engine/prefab.hpp"
#include "engine/ui.hpp"
#include "match/match_types.hpp"
#include "match/selection_stages.hpp"
#include "match/selection_ui_manager.hpp"
#include "net/support/replication_world.hpp"

namespace selection_test {

using namespace quelmark;
using namespace quelmark::match;

class SelectionTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        // The base goes first: it provides the `match` and its players that are changed below.
        WorldTest::SetUp();
        RegisterMatchTypes();
        db = std::make_shared<backend::ItemDatabase>();
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
        match->settings = std::make_shared<MatchSettings>();
        match->players[0]->side = PlayerSide::Attacker;
        match->players[0]->team = PlayerTeam::Resistance;
        auto* go = engine::GameObject::Create("SelectionScreen");
        // Kept off until the asset reference is emptied, because an enabled screen loads the
        // authored stage lists, and these tests supply their own.
        go->SetActive(false);
        screen = go->AddComponent<SelectionUIManager>();
        screen->stageListsAsset = {};
        go->SetActive(true);
        // Gives a pick to tests that work on a stage directly and never raise the opening event.
        screen->selectionResult = std::make_shared<SelectionResult>();
        showcaseIdentity = Identity("showcase");
        log.Clear();  // the catalogue manager's start-up lines
    }
    void TearDown() override {
        db.reset();
        WorldTest::TearDown();
    }

    static IdentityPtr Identity(const std::string& name) {
        auto id = std::make_shared<IdentityType>();
        id->name = name;
        id->addressablePath = "selection-test/" + name;
        // Comes last so that validation sees the finished name and path.
        id->OnValidate();
        return id;
    }

    // n free pooled objects of T under the identity, each built by make.
    template <class T, class F>
    std::vector<T*> Pool(const IdentityPtr& identity, int n, F make) {
        std::vector<T*> out;
        for (int i = 0; i < n; ++i) {
            auto* go = engine::GameObject::Create(identity->name);
            go->SetActive(false);
            T* e = go->template AddComponent<T>();
            e->identityType = identity;
            e->SetAllowPooling(true);
            make(*e);
            PoolingManager::AddToPool(identity, e, nullptr, false);
            out.push_back(e);
        }
        return out;
    }
    static engine::GameObject* Child(engine::Component& owner, const char* name, bool active) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&owner.transform(), false);
        go->SetActive(active);
        return go;
    }

    // The showcase pool: a template and `free` free previews (none free: the preview loads
    // over frames).
    void ShowcasePool(int free) {
        auto prefab = engine::Prefab::FromText(R"({ "objects": [ { "id": 1, "name": "Showcase", "components": [
            { "type": "Entity", "fields": { "_allowPooling": true } }, { "type": "OperatorShowcaseEntity" } ] } ] })",
                                               "showcase");
        // ASSERT returns from the enclosing function, so this helper has to be void; a failure
        // ends the helper, not the test that called it.
        ASSERT_NE(prefab, nullptr);
        engine::GameObject* go = engine::Instantiate(*prefab);
        auto* e = go->GetComponent<Entity>();
        e->identityType = showcaseIdentity;
        // The active state marks use: with 0 the object is on and cannot be handed out, with 1 it
        // is off and ready.
        go->SetActive(free == 0);  // in use when none is free
        PoolingManager::AddToPool(showcaseIdentity, e, prefab, false);
    }

    // An operator of the local player's side, usable, with its weapons in inventory order.
    std::shared_ptr<backend::OperatorObject> Operator(const std::string& id, std::vector<backend::WeaponInvData> weapons = {},
                                                      PlayerSide side = PlayerSide::Attacker) {
        auto op = std::make_shared<backend::OperatorObject>();
        op->SetItemId(id);
        op->SetItemName("Name of " + id);
        op->showcaseID.Set(showcaseIdentity);
        backend::OperatorInvData data;
        data.operatorID = id;
        data.inProduction = true;
        data.isUnlocked = true;
        // Attacker by default, matching the side SetUp gives the local player.
        data.operatorType = side;
        data.weaponsAssignable = std::move(weapons);
        op->operatorServerData = data;
        db->operatorClientDatabase.push_back(op);
        // Entered in the list and in the lookup by id, so that either way of searching finds the
        // operator.
        db->cachedOperatorClientServerData.TryAdd(id, op);
        return op;
    }
    // The item type and the slot are separate values and have to be chosen to agree, as with
    // Primary and Primary.
    std::shared_ptr<backend::WeaponObject> Weapon(const std::string& id, ItemType type, backend::TypeOfWeapon slot) {
        auto w = std::make_shared<backend::WeaponObject>();
        w->SetItemId(id);
        w->SetItemName("Weapon " + id);
        w->itemType = type;
        w->serverWeaponType = slot;
        db->weaponClientDatabase.push_back(w);
        return w;
    }
    void Attachment(const std::string& id, AttachmentType type) {
        auto a = std::make_shared<backend::AttachmentObject>();
        a->AttachmentId = id;
        a->AttachementName = "Attachment " + id;
        a->AttachmentType = type;
        db->attachmentClientDatabase.push_back(a);
    }
    void Cosmetic(const std::string& id) {
        auto c = std::make_shared<backend::CosmeticObject>();
        c->SetItemId(id);
        db->cosmeticClientDatabase.push_back(c);
    }
    static backend::WeaponInvData Inv(const std::string& weapon, backend::TypeOfWeapon slot, const std::string& op,
                                      std::vector<std::string> assigned) {
        backend::WeaponInvData w;
        w.weaponID = weapon;
        w.typeOfWeapon = slot;
        // Attachments are stored per operator: Inv("AR", Primary, "OP", {}) gives the weapon an
        // entry for "OP" with an empty list.
        w.assignedAttachments[op] = std::move(assigned);
        return w;
    }

    std::shared_ptr<backend::ItemDatabase> db;
    // Not owned here; the component belongs to its game object.
    SelectionUIManager* screen = nullptr;
    IdentityPtr showcaseIdentity;
};

}  // namespace selection_test
