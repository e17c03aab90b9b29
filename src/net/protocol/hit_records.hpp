#pragma once
// Records of hits, explosion results, scans and position pings, and the serialisable
// transform records of the per-map data files.
//
// A Guid "as bytes" is an int32 length 16 then its 16 bytes; "as text" its 36-character
// hyphenated lower-case form as a string. V is three float32.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/services/gadget_services.hpp"
#include "engine/math.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace engine {
class Transform;
}

namespace quelmark {

enum class TypeOfHit : int32_t { Shot = 0, Melee = 1, Shotgun = 2, Knife = 3 };  // uint16 on the wire
enum class HitRequestType : uint8_t { Default = 0, BodyPart = 1 };
enum class BodyPartTypes : int16_t { Head = 0, Body = 1, ArmsLegs = 2, Breakables = 3 };
enum class PingType : int32_t { DefaultPing = 0, Danger = 1, Defend = 2, Plant = 3, Push = 4, CheckHere = 5, RallyOnMe = 6 };

// One surface hit of one projectile or blow. Wire: hitType uint8, position V, weaponID,
// hitPlayerID, gameobjectID as bytes, rootPosition V, normalPosition V, typeOfHit uint16.
// The record's own reading starts behind the leading byte (ReadTagged reads it and picks the kind).
class HitObjectRequest : public ISerializable {
public:
    std::shared_ptr<Vector3Short> position;
    std::shared_ptr<Vector3Short> rootPosition;
    std::shared_ptr<Vector3Short> normalPosition;
    std::string weaponID;
    std::string hitPlayerID;  // empty for a hit on an object that is not networked
    Guid gameobjectID;        // empty for a hit on an object that is not networked
    TypeOfHit typeOfHit = TypeOfHit::Shot;

    HitObjectRequest() = default;
    HitObjectRequest(engine::Vector3 rootPos, engine::Vector3 pos, engine::Vector3 normalPos, std::string weapon,
                     std::string playerID, Guid id, TypeOfHit hit);
    HitObjectRequest(engine::Vector3 rootPos, engine::Vector3 pos, engine::Vector3 normalPos, std::string weapon,
                     TypeOfHit hit);

    virtual HitRequestType hitType() const { return HitRequestType::Default; }

    // Throws std::logic_error while a vector is unset (a record from the empty constructor).
    void Serialize(MessageWriter& w) const override;
    // Reads fields 2 to 8 (the caller has read the leading byte).
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        if constexpr (S::kWriting) {
            HitRequestType kind = hitType();  // read by ReadTagged, which picks the kind
            s.Enum("hitType", kind, kU8, HitRequestType::Default, HitRequestType::BodyPart);
        }
        s.Required("position", position);
        s("weaponID", weaponID);
        s("hitPlayerID", hitPlayerID);
        s.Guid16("gameobjectID", gameobjectID);
        s.Required("rootPosition", rootPosition);
        s.Required("normalPosition", normalPosition);
        s.Enum("typeOfHit", typeOfHit, kU16, TypeOfHit::Shot, TypeOfHit::Knife);
    }

    // The requests of a received payload: one request (as RecordPtr) or a list of them. Other
    // elements are skipped.
    static std::vector<std::shared_ptr<HitObjectRequest>> ReadRequests(const std::any& data);
    // Reads one request of either kind from bytes, leading byte included (WireError on an
    // unknown kind).
    static std::shared_ptr<HitObjectRequest> ReadTagged(MessageReader& r);
};
using HitObjectRequestPtr = std::shared_ptr<HitObjectRequest>;

// A hit on a body part: the request's layout (leading byte 1), then bodyPart uint16.
class HitBodyPartRequest : public HitObjectRequest {
public:
    BodyPartTypes bodyPart = BodyPartTypes::Head;

    HitBodyPartRequest() = default;
    HitBodyPartRequest(std::string playerID, Guid id, BodyPartTypes part, engine::Vector3 shotStart, engine::Vector3 hitPoint,
                       engine::Vector3 normal, std::string weapon, TypeOfHit hit);

    HitRequestType hitType() const override { return HitRequestType::BodyPart; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        HitObjectRequest::Fields(s);
        s.Enum("bodyPart", bodyPart, kU16, BodyPartTypes::Head, BodyPartTypes::Breakables);
    }
};

// The server's verdict on one hit. Wire: position V, weaponID, senderID, gameobjectID as text,
// rootPosition V, damage float32, normalPosition V, typeOfHit uint16.
class HitObjectReponse : public ISerializable {
public:
    std::shared_ptr<Vector3Short> position = std::make_shared<Vector3Short>();
    std::shared_ptr<Vector3Short> rootPosition = std::make_shared<Vector3Short>();
    std::shared_ptr<Vector3Short> normalPosition = std::make_shared<Vector3Short>();
    std::string weaponID;
    std::string senderID;
    Guid gameobjectID;
    float damage = 0;
    TypeOfHit typeOfHit = TypeOfHit::Shot;

    // For an in-process match server: the request's vectors (the same objects), weapon, object
    // and hit type, the offender's id, and damage from the server's rule at the distance
    // between rootPosition and position.
    template <class DamageRule>
    static std::shared_ptr<HitObjectReponse> CreateFromRequest(const HitObjectRequest& request,
                                                               const std::string& offenderPlayerID,
                                                               DamageRule&& damageForHit) {
        auto r = std::make_shared<HitObjectReponse>();
        r->senderID = offenderPlayerID;
        r->position = request.position;
        r->rootPosition = request.rootPosition;
        r->normalPosition = request.normalPosition;
        r->weaponID = request.weaponID;
        r->gameobjectID = request.gameobjectID;
        r->typeOfHit = request.typeOfHit;
        float distance = 0;
        if (request.position && request.rootPosition)
            distance = engine::Vector3::Distance(request.rootPosition->GetVector3(), request.position->GetVector3());
        r->damage = damageForHit(request, distance);
        return r;
    }

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.Shared("position", position);
        s("weaponID", weaponID);
        s("senderID", senderID);
        s.GuidText("gameobjectID", gameobjectID);
        s.Shared("rootPosition", rootPosition);
        s("damage", damage);
        s.Shared("normalPosition", normalPosition);
        s.Enum("typeOfHit", typeOfHit, kU16, TypeOfHit::Shot, TypeOfHit::Knife);
    }
};
using HitObjectReponsePtr = std::shared_ptr<HitObjectReponse>;

// One object an explosion reached. Wire: objectID as bytes, position V.
class ExplosiveHitableResult : public ISerializable {
public:
    Guid objectID;
    engine::Vector3 position;

    ExplosiveHitableResult() = default;
    ExplosiveHitableResult(Guid id, engine::Vector3 pos) : objectID(id), position(pos) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.Guid16("objectID", objectID);
        s("position", position);
    }
};

// The objects a scan spotted. Wire: count uint16, then the Guids as bytes. At most 65,535
// travel in one record: a longer list is refused (std::length_error) so the caller splits it.
class ScanObjectsResult : public ISerializable {
public:
    static constexpr size_t kMaxObjects = 65535;
    std::vector<Guid> scannedObjects;
    mutable uint16_t amountOfScannedObjects = 0;

    ScanObjectsResult() = default;
    explicit ScanObjectsResult(std::vector<Guid> objects) : scannedObjects(std::move(objects)) {}

    void Serialize(MessageWriter& w) const override;
    // Appends the read Guids.
    void Deserialize(MessageReader& r) override;
    void WriteObjects(MessageWriter& w) const;
    void ReadObjects(MessageReader& r);
    template <class S>
    void Fields(S& s) {
        s.Bounded(
            "scannedObjects", scannedObjects, MaxLen{kMaxObjects}, [&](MessageWriter& w) { WriteObjects(w); },
            [&](MessageReader& r) { ReadObjects(r); });
    }
};

// A position ping as the server relays it. Wire: pingPosition V, senderID, pingType int32,
// normal V, physicsLayer int32.
class PingPositionResponse : public ISerializable {
public:
    engine::Vector3 pingPosition;
    PingType pingType = PingType::DefaultPing;
    std::string senderID;
    engine::Vector3 normal;
    int32_t physicsLayer = 0;

    PingPositionResponse() = default;
    PingPositionResponse(engine::Vector3 pos, std::string sender, PingType type, engine::Vector3 n, int32_t layer)
        : pingPosition(pos), pingType(type), senderID(std::move(sender)), normal(n), physicsLayer(layer) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("pingPosition", pingPosition);
        s("senderID", senderID);
        s.Enum("pingType", pingType, kI32, PingType::DefaultPing, PingType::RallyOnMe);
        s("normal", normal);
        s("physicsLayer", physicsLayer);
    }
};

// Wire: objectID as text, constructed bool. No message of the client carries it.
class ConstructFortification : public ISerializable {
public:
    Guid objectID;
    bool constructed = false;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.GuidText("objectID", objectID);
        s("constructed", constructed);
    }
};

// ---------------------------------------------------------------- map data (JSON only)

struct SerializeableTransform {
    Vector3Short position;
    Vector3Short rotation;  // Euler angles, degrees
    Vector3Short scale;

    SerializeableTransform() = default;
    // World position, Euler angles and local scale; a missing transform leaves zero vectors.
    explicit SerializeableTransform(const engine::Transform* transform);
    // Scale (1, 1, 1).
    SerializeableTransform(engine::Vector3 pos, engine::Vector3 rot)
        : position(pos), rotation(rot), scale(1, 1, 1) {}
};

struct BaseDestructionInfo : SerializeableTransform {
    float boundScaleX = 0, boundScaleY = 0;
    int32_t internalScaleX = 0, internalScaleY = 0, totalShards = 0;
};

struct SerializeableShardex : BaseDestructionInfo {
    int32_t subRegionScaleX = 0, subRegionScaleY = 0;
};

struct DestructibleObject : SerializeableShardex {
    std::string objectID;
};

struct FortificationTransform : BaseDestructionInfo {
    std::string fortificationID;
    Fortifications fortifications = Fortifications::WINDOWBARRICADE;
    bool enableOnStartup = false;
};

struct BoxColliderData {
    SerializeableTransform transform;
    Vector3Short center;
    Vector3Short size;
};

// Declares this file's record classes to the record catalog. Safe to call more than once.
void RegisterHitRecordClasses();

}  // namespace quelmark
