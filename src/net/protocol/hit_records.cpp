#include "net/protocol/hit_records.hpp"

#include <stdexcept>

#include "engine/transform.hpp"

namespace quelmark {

namespace {

void WriteV(MessageWriter& w, const std::shared_ptr<Vector3Short>& v, const char* field) {
    if (!v) throw std::logic_error(std::string("HitObjectRequest: ") + field + " is not set");
    v->Serialize(w);
}

std::shared_ptr<Vector3Short> ReadV(MessageReader& r) {
    auto v = std::make_shared<Vector3Short>();
    v->Deserialize(r);
    return v;
}


}  // namespace

// ---------------------------------------------------------------- HitObjectRequest

HitObjectRequest::HitObjectRequest(engine::Vector3 rootPos, engine::Vector3 pos, engine::Vector3 normalPos,
                                   std::string weapon, std::string playerID, Guid id, TypeOfHit hit)
    : position(std::make_shared<Vector3Short>(pos)),
      rootPosition(std::make_shared<Vector3Short>(rootPos)),
      normalPosition(std::make_shared<Vector3Short>(normalPos)),
      weaponID(std::move(weapon)),
      hitPlayerID(std::move(playerID)),
      gameobjectID(id),
      typeOfHit(hit) {}

HitObjectRequest::HitObjectRequest(engine::Vector3 rootPos, engine::Vector3 pos, engine::Vector3 normalPos,
                                   std::string weapon, TypeOfHit hit)
    : HitObjectRequest(rootPos, pos, normalPos, std::move(weapon), std::string(), Guid(), hit) {}

void HitObjectRequest::Serialize(MessageWriter& w) const {
    w.Write(static_cast<uint8_t>(hitType()));
    WriteV(w, position, "position");
    w.Write(weaponID);
    w.Write(hitPlayerID);
    gameobjectID.WriteBytes(w);
    WriteV(w, rootPosition, "rootPosition");
    WriteV(w, normalPosition, "normalPosition");
    w.Write(static_cast<uint16_t>(typeOfHit));
}

void HitObjectRequest::Deserialize(MessageReader& r) {
    position = ReadV(r);
    r.ReadString(weaponID);
    r.ReadString(hitPlayerID);
    gameobjectID = Guid::ReadBytes(r);
    rootPosition = ReadV(r);
    normalPosition = ReadV(r);
    typeOfHit = static_cast<TypeOfHit>(r.ReadUInt16());
}

std::vector<std::shared_ptr<HitObjectRequest>> HitObjectRequest::ReadRequests(const std::any& data) {
    std::vector<std::shared_ptr<HitObjectRequest>> out;
    auto take = [&](const RecordPtr& rec) {
        if (auto req = std::dynamic_pointer_cast<HitObjectRequest>(rec)) out.push_back(std::move(req));
    };
    if (auto* one = std::any_cast<RecordPtr>(&data)) take(*one);
    else if (auto* many = std::any_cast<std::vector<RecordPtr>>(&data))
        for (const auto& rec : *many) take(rec);
    return out;
}

std::shared_ptr<HitObjectRequest> HitObjectRequest::ReadTagged(MessageReader& r) {
    uint8_t kind = r.ReadByte();
    std::shared_ptr<HitObjectRequest> req;
    if (kind == static_cast<uint8_t>(HitRequestType::Default)) req = std::make_shared<HitObjectRequest>();
    else if (kind == static_cast<uint8_t>(HitRequestType::BodyPart)) req = std::make_shared<HitBodyPartRequest>();
    else throw WireError("Unknown hit request kind " + std::to_string(kind));
    req->Deserialize(r);
    return req;
}

HitBodyPartRequest::HitBodyPartRequest(std::string playerID, Guid id, BodyPartTypes part, engine::Vector3 shotStart,
                                       engine::Vector3 hitPoint, engine::Vector3 normal, std::string weapon, TypeOfHit hit)
    : HitObjectRequest(shotStart, hitPoint, normal, std::move(weapon), std::move(playerID), id, hit), bodyPart(part) {}

void HitBodyPartRequest::Serialize(MessageWriter& w) const {
    HitObjectRequest::Serialize(w);
    w.Write(static_cast<uint16_t>(bodyPart));
}

void HitBodyPartRequest::Deserialize(MessageReader& r) {
    HitObjectRequest::Deserialize(r);
    bodyPart = static_cast<BodyPartTypes>(r.ReadUInt16());
}

// ---------------------------------------------------------------- HitObjectReponse

void HitObjectReponse::Serialize(MessageWriter& w) const {
    Vector3Short zero;
    (position ? *position : zero).Serialize(w);
    w.Write(weaponID);
    w.Write(senderID);
    gameobjectID.WriteText(w);
    (rootPosition ? *rootPosition : zero).Serialize(w);
    w.Write(damage);
    (normalPosition ? *normalPosition : zero).Serialize(w);
    w.Write(static_cast<uint16_t>(typeOfHit));
}

void HitObjectReponse::Deserialize(MessageReader& r) {
    position = ReadV(r);
    r.ReadString(weaponID);
    r.ReadString(senderID);
    gameobjectID = Guid::ReadText(r);
    rootPosition = ReadV(r);
    damage = r.ReadSingle();
    normalPosition = ReadV(r);
    typeOfHit = static_cast<TypeOfHit>(r.ReadUInt16());
}

// ---------------------------------------------------------------- others

void ExplosiveHitableResult::Serialize(MessageWriter& w) const {
    objectID.WriteBytes(w);
    WriteVector3(w, position);
}

void ExplosiveHitableResult::Deserialize(MessageReader& r) {
    objectID = Guid::ReadBytes(r);
    position = ReadVector3(r);
}

void ScanObjectsResult::Serialize(MessageWriter& w) const {
    if (scannedObjects.size() > kMaxObjects)
        throw std::length_error("A scan of " + std::to_string(scannedObjects.size()) +
                                " objects does not fit one record; split it");
    amountOfScannedObjects = static_cast<uint16_t>(scannedObjects.size());
    w.Write(amountOfScannedObjects);
    for (const Guid& g : scannedObjects) g.WriteBytes(w);
}

void ScanObjectsResult::Deserialize(MessageReader& r) {
    amountOfScannedObjects = r.ReadUInt16();
    // Each Guid takes 20 bytes: refuse a count that cannot fit before reserving.
    if (static_cast<size_t>(amountOfScannedObjects) * 20 > r.remaining())
        throw WireError("Scan result announces " + std::to_string(amountOfScannedObjects) + " objects, more than the message holds");
    scannedObjects.reserve(scannedObjects.size() + amountOfScannedObjects);
    for (uint16_t i = 0; i < amountOfScannedObjects; ++i) scannedObjects.push_back(Guid::ReadBytes(r));
}

void PingPositionResponse::Serialize(MessageWriter& w) const {
    WriteVector3(w, pingPosition);
    w.Write(senderID);
    w.Write(static_cast<int32_t>(pingType));
    WriteVector3(w, normal);
    w.Write(physicsLayer);
}

void PingPositionResponse::Deserialize(MessageReader& r) {
    pingPosition = ReadVector3(r);
    r.ReadString(senderID);
    pingType = static_cast<PingType>(r.ReadInt32());
    normal = ReadVector3(r);
    physicsLayer = r.ReadInt32();
}

void ConstructFortification::Serialize(MessageWriter& w) const {
    objectID.WriteText(w);
    w.Write(constructed);
}

void ConstructFortification::Deserialize(MessageReader& r) {
    objectID = Guid::ReadText(r);
    constructed = r.ReadBoolean();
}

SerializeableTransform::SerializeableTransform(const engine::Transform* transform) {
    if (!transform) return;
    position = Vector3Short(transform->position());
    rotation = Vector3Short(transform->eulerAngles());
    scale = Vector3Short(transform->localScale());
}

void RegisterHitRecordClasses() {
    static const bool once = [] {
        RecordClassCatalog::Add<HitObjectRequest>("Quelmark.Net.HitObjectRequest");
        RecordClassCatalog::Add<HitBodyPartRequest>("Quelmark.Net.HitBodyPartRequest");
        RecordClassCatalog::Add<HitObjectReponse>("Quelmark.Net.HitObjectReponse");
        RecordClassCatalog::Add<ExplosiveHitableResult>("Quelmark.Net.ExplosiveHitableResult");
        RecordClassCatalog::Add<ScanObjectsResult>("Quelmark.Net.ScanObjectsResult");
        RecordClassCatalog::Add<PingPositionResponse>("Quelmark.Net.PingPositionResponse");
        RecordClassCatalog::Add<ConstructFortification>("Quelmark.Net.ConstructFortification");
        return true;
    }();
    (void)once;
}

}  // namespace quelmark
