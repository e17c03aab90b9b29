/*
 * Builds and reads the hit, scan and map-transform records. A shot or blow becomes a
 * HitObjectRequest or its body-part subclass; on the receiving side ReadTagged turns bytes back
 * into the right kind, while ReadRequests picks requests out of a payload that is already decoded.
 * Scan lists have their own counted writer and reader, which ScanObjectsResult::Fields calls. One
 * record table feeds both the catalogue registration and the reflection block, so an entry added
 * there reaches both.
 */
#include "net/protocol/hit_records.hpp"

#include <stdexcept>

#include "engine/transform.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"

namespace quelmark {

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

// The wire layout follows the order of the calls in Fields, so reordering them in the header
// changes the bytes sent.
QM_WIRE_FIELDS(HitObjectRequest)

std::vector<std::shared_ptr<HitObjectRequest>> HitObjectRequest::ReadRequests(const std::any& data) {
    std::vector<std::shared_ptr<HitObjectRequest>> out;
    auto take = [&](const RecordPtr& rec) {
        if (auto req = std::dynamic_pointer_cast<HitObjectRequest>(rec)) out.push_back(std::move(req));
    };
    // The pointer form of any_cast gives null instead of throwing, and it matches the held type
    // exactly: a payload holding a shared_ptr<HitObjectRequest> rather than a RecordPtr yields an
    // empty list.
    if (auto* one = std::any_cast<RecordPtr>(&data)) take(*one);
    else if (auto* many = std::any_cast<std::vector<RecordPtr>>(&data))
        for (const auto& rec : *many) take(rec);
    return out;
}

std::shared_ptr<HitObjectRequest> HitObjectRequest::ReadTagged(MessageReader& r) {
    // This byte must be consumed here, because writing emits hitType but the record's own reading
    // starts at position.
    uint8_t kind = r.ReadByte();
    std::shared_ptr<HitObjectRequest> req;
    if (kind == static_cast<uint8_t>(HitRequestType::Default)) req = std::make_shared<HitObjectRequest>();
    else if (kind == static_cast<uint8_t>(HitRequestType::BodyPart)) req = std::make_shared<HitBodyPartRequest>();
    else throw WireError("Unknown hit request kind " + std::to_string(kind));
    // Virtual call: the object already has its final kind, so a body-part request also reads its
    // trailing bodyPart.
    req->Deserialize(r);
    return req;
}

// The parameter order differs from the base constructor's: shotStart becomes rootPosition and
// hitPoint becomes position.
HitBodyPartRequest::HitBodyPartRequest(std::string playerID, Guid id, BodyPartTypes part, engine::Vector3 shotStart,
                                       engine::Vector3 hitPoint, engine::Vector3 normal, std::string weapon, TypeOfHit hit)
    : HitObjectRequest(shotStart, hitPoint, normal, std::move(weapon), std::move(playerID), id, hit), bodyPart(part) {}

QM_WIRE_FIELDS(HitBodyPartRequest)

// ---------------------------------------------------------------- HitObjectReponse

QM_WIRE_FIELDS(HitObjectReponse)

// ---------------------------------------------------------------- others

QM_WIRE_FIELDS(ScanObjectsResult)

QM_WIRE_FIELDS(ExplosiveHitableResult)

void ScanObjectsResult::WriteObjects(MessageWriter& w) const {
    // Checked before the cast below, which would wrap: 65,536 objects would be announced as 0.
    if (scannedObjects.size() > kMaxObjects)
        throw std::length_error("A scan of " + std::to_string(scannedObjects.size()) +
                                " objects does not fit one record; split it");
    amountOfScannedObjects = static_cast<uint16_t>(scannedObjects.size());
    w.Write(amountOfScannedObjects);
    for (const Guid& g : scannedObjects) g.WriteBytes(w);
}

void ScanObjectsResult::ReadObjects(MessageReader& r) {
    // With a count of 100, 1,999 remaining bytes are refused and 2,000 are accepted.
    amountOfScannedObjects = r.ReadUInt16();
    // Each Guid takes 20 bytes: refuse a count that cannot fit before reserving.
    if (static_cast<size_t>(amountOfScannedObjects) * 20 > r.remaining())
        throw WireError("Scan result announces " + std::to_string(amountOfScannedObjects) + " objects, more than the message holds");
    // The count covers this read only: a record already holding 3 Guids that reads 2 more ends
    // with 5 in the list and a count of 2.
    scannedObjects.reserve(scannedObjects.size() + amountOfScannedObjects);
    for (uint16_t i = 0; i < amountOfScannedObjects; ++i) scannedObjects.push_back(Guid::ReadBytes(r));
}

QM_WIRE_FIELDS(PingPositionResponse)

QM_WIRE_FIELDS(ConstructFortification)

SerializeableTransform::SerializeableTransform(const engine::Transform* transform) {
    if (!transform) return;
    position = Vector3Short(transform->position());
    rotation = Vector3Short(transform->eulerAngles());
    scale = Vector3Short(transform->localScale());
}

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kHitRecords[] = {
    DescribeRecord<HitObjectRequest>("HitObjectRequest", "Quelmark.Net.HitObjectRequest"),
    DescribeRecord<HitBodyPartRequest>("HitBodyPartRequest", "Quelmark.Net.HitBodyPartRequest"),
    DescribeRecord<HitObjectReponse>("HitObjectReponse", "Quelmark.Net.HitObjectReponse"),
    DescribeRecord<ExplosiveHitableResult>("ExplosiveHitableResult", "Quelmark.Net.ExplosiveHitableResult"),
    DescribeRecord<ScanObjectsResult>("ScanObjectsResult", "Quelmark.Net.ScanObjectsResult"),
    DescribeRecord<PingPositionResponse>("PingPositionResponse", "Quelmark.Net.PingPositionResponse"),
    DescribeRecord<ConstructFortification>("ConstructFortification", "Quelmark.Net.ConstructFortification"),
};

// The initialiser of the local static runs on the first call only, so later calls do not derive
// the records again.
void RegisterHitRecordClasses() {
    static const bool once = [] {
        DeriveRecords(kHitRecords);
        return true;
    }();
    (void)once;
}

}  // namespace quelmark

QM_REFLECT(QmHitRecordsNames) { quelmark::ReflectRecords(quelmark::kHitRecords); }
