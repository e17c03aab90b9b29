/*
 * Copies scene spawn points, their child transforms and their trigger boxes into plain records,
 * and picks a random loadout for a point. The records build on one another: the attacker and
 * defender constructors first run the shared ClassicSpawnPoint one, which takes its base part from
 * MakeSpawnPoint, and then add their own list. These builders accept a null scene point and then
 * leave the record at its defaults.
 */
#include "match/spawn_point_records.hpp"

#include <algorithm>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

namespace {

// Makes one record per reference, in order. An empty reference is passed on as a null pointer and
// not skipped, so an index in the result still belongs to the same index in the scene list.
std::vector<SerializeableTransform> Transforms(const std::vector<engine::Ref<engine::Transform>>& list) {
    std::vector<SerializeableTransform> out;
    out.reserve(list.size());
    for (const auto& t : list) out.emplace_back(t.get());
    return out;
}

}  // namespace

SpawnPoint MakeSpawnPoint(const SpawnPointLogic* point) {
    SpawnPoint out;
    if (!point) return out;
    // Assigns only the transform base of the record; side, floor and id are separate members
    // filled below.
    static_cast<SerializeableTransform&>(out) = SerializeableTransform(&point->transform());
    out.team = point->forTeam;
    out.floor = point->floor;
    out.ID = point->ID();
    return out;
}

BoxColliderData MakeBoxColliderData(const engine::BoxCollider* box) {
    BoxColliderData out;
    if (!box) return out;
    out.transform = SerializeableTransform(&box->transform());
    out.center = Vector3Short(box->center());
    out.size = Vector3Short(box->size());
    return out;
}

ClassicSpawnPoint::ClassicSpawnPoint(const CQBSpawnPointLogic* scenePoint) {
    if (!scenePoint) return;
    static_cast<SpawnPoint&>(*this) = MakeSpawnPoint(scenePoint);
    childSpawnPoints = Transforms(scenePoint->childSpawns);
    for (const auto& box : scenePoint->triggerBoxes) boxColliders.push_back(MakeBoxColliderData(box.get()));
    // The custom transform is written only together with its flag; one that is set in the scene
    // while the flag is off stays out of the record.
    if (scenePoint->useCustomObjectiveSpawn) {
        useCustomObjetiveSpawn = true;
        customObjectiveSpawnTransform = SerializeableTransform(scenePoint->customObjectiveSpawn.get());
    }
}

ClassicSpawnPointAttacker::ClassicSpawnPointAttacker(const CQBAttackerSpawnPointLogic* scenePoint)
    : ClassicSpawnPoint(scenePoint) {
    if (scenePoint) droneSpawns = Transforms(scenePoint->droneSpawns);
}

ClassicSpawnPointDefender::ClassicSpawnPointDefender(const CQBSpawnPointLogic* scenePoint)
    : ClassicSpawnPoint(scenePoint) {
    if (scenePoint) childObjectiveSpawns = Transforms(scenePoint->childSpawnsForObjective);
}

SelectionResult MakeSelectionResult(const SpawnPointLogic* point) {
    SelectionResult out;
    const std::string& account = StormvaleNetwork::playfabId();
    backend::ItemDatabase* db = backend::ItemDatabaseManager::GetDatabase();
    std::shared_ptr<backend::OperatorObject> op = db ? db->GetRandomOperator() : nullptr;
    if (!op || !op->operatorServerData) {
        engine::Debug::LogError(account + " has no operators in his server data - CRUCIAL");
        return out;
    }
    const backend::OperatorInvData& data = *op->operatorServerData;
    out.selectedOperator = data.operatorID;
    for (const backend::WeaponInvData& w : data.weaponsAssignable) out.selectedWeapons->push_back(w.weaponID);
    // With the listings A, B, A, selectedWeapons holds three ids, but this loop writes two
    // attachment entries, one for A and one for B.
    for (const std::string& weaponId : *out.selectedWeapons) {
        // A weapon listed twice keeps the entry of its first listing.
        const bool taken = std::any_of(out.selectedAttachments.begin(), out.selectedAttachments.end(),
                                       [&](const auto& entry) { return entry.first == weaponId; });
        if (taken) continue;
        // The ids were copied from this same list, so the search ends on an element and the
        // iterator can be dereferenced below.
        auto weapon = std::find_if(data.weaponsAssignable.begin(), data.weaponsAssignable.end(),
                                   [&](const backend::WeaponInvData& w) { return w.weaponID == weaponId; });
        std::vector<std::string> attachments;
        // Attachments are looked up by the operator's item id, not by the operatorID copied into
        // the record above.
        if (auto it = weapon->assignedAttachments.find(op->itemId()); it != weapon->assignedAttachments.end())
            attachments = it->second;
        out.selectedAttachments.emplace_back(weaponId, std::move(attachments));
    }
    SetSpawnPoint(out, point);
    out.selectionOfPlayerID = account;
    return out;
}

SelectionResult& SetSpawnPoint(SelectionResult& result, const SpawnPointLogic* point) {
    result.spawnPointID = point ? point->ID() : -1;
    return result;
}

}  // namespace quelmark::match
