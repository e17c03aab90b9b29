// Stand-in bodies of the server's object registry and request handling until they land.
#include "offline_server/offline_gamemode.hpp"

namespace quelmark::offline_server {

void OfflineGamemodeBase::DispatchRequest(const MatchPlayerPtr& sender, OfflineMessageReceivedEventsArgs& args) {
    if (args.Tag == static_cast<uint16_t>(GameServerClientRequestTags::LoadedIntoScene)) LoadedIntoScene(sender);
}
void OfflineGamemodeBase::LoadedIntoScene(const MatchPlayerPtr& player) {
    if (player) player->loadedIntoScene = true;
}
std::vector<std::shared_ptr<NetworkedObject>> OfflineGamemodeBase::GenerateMapObjects() { return {}; }
std::vector<std::shared_ptr<NetworkedObject>> OfflineGamemodeBase::SpawnSpawnPoints() { return {}; }
void OfflineGamemodeBase::HandleAssistsOnPlayerDeath(const std::shared_ptr<NetworkedObject>&,
                                                     const std::shared_ptr<NetworkedObject>&) {}
void OfflineGamemodeBase::AddIntelGatherScore(const std::string&, const std::shared_ptr<NetworkedObject>&,
                                              const std::shared_ptr<NetworkedObject>&) {}
bool OfflineGamemodeBase::AllowApplyingDamage(const std::shared_ptr<NetworkedObject>&,
                                              const std::shared_ptr<NetworkedObject>&) {
    return true;
}
float OfflineGamemodeBase::GetDamageForHitImpact(const HitObjectRequest&, float) { return 0; }
void OfflineGamemodeBase::OnPlayerDied(const std::shared_ptr<NetworkedObject>&, const std::shared_ptr<NetworkedObject>&) {}
void OfflineGamemodeBase::InstantiateServerObject(const std::shared_ptr<NetworkedObject>&, bool) {}
void OfflineGamemodeBase::InstantiateObject(const MatchPlayerPtr&, const std::shared_ptr<NetworkedObject>&) {}
void OfflineGamemodeBase::InstantiateObjectForPlayer(const MatchPlayerPtr&, const std::shared_ptr<NetworkedObject>&) {}
std::string OfflineGamemodeBase::GetAiObjectFromItem(const MatchPlayerPtr&, NetworkedObject& object) {
    return object.objectID;
}
void OfflineGamemodeBase::Destroy(const NetworkedObject&) {}
void OfflineGamemodeBase::OnObjectDestroyedInternal(MatchPlayerPtr, std::shared_ptr<NetworkedObject>, bool) {}
std::shared_ptr<SpawnPoint> OfflineGamemodeBase::GetSelectedSpawnPointFromPlayer(const MatchPlayerPtr&) {
    return nullptr;
}
std::shared_ptr<NetworkedObject> OfflineGamemodeBase::FindObject(const Guid&) const { return nullptr; }
std::shared_ptr<NetworkedObject> OfflineGamemodeBase::FindObject(
    const std::function<bool(const NetworkedObject&)>&) const {
    return nullptr;
}
std::vector<std::shared_ptr<NetworkedObject>> OfflineGamemodeBase::FindObjects(const std::vector<Guid>&) const {
    return {};
}
std::vector<std::shared_ptr<NetworkedObject>> OfflineGamemodeBase::FindAllObjectsByItemId(const std::string&) const {
    return {};
}
void OfflineGamemodeBase::InitAllNetworkedObjects() {}
void OfflineGamemodeBase::PlayerSelectedLoadout(const MatchPlayerPtr&, std::shared_ptr<SelectionResult>) {}
void OfflineGamemodeBase::HitObject(const MatchPlayerPtr&, const std::vector<std::shared_ptr<HitObjectRequest>>&) {}
void OfflineGamemodeBase::DetectedObjects(const MatchPlayerPtr&, const ScanObjectsResult&) {}
void OfflineGamemodeBase::VerifiedExplosive(const MatchPlayerPtr&, const VerifiedDetonationResult&) {}
void OfflineGamemodeBase::OnRPC(const MatchPlayerPtr&, const RPCEvent&) {}
void OfflineGamemodeBase::OnReceiveSyncValue(const MatchPlayerPtr&, MessageReader&) {}
void OfflineGamemodeBase::RequestSelfDestruct(const MatchPlayerPtr&) {}
void OfflineGamemodeBase::OnConstructFortification(const MatchPlayerPtr&, const ConstructFortification&) {}

}  // namespace quelmark::offline_server
