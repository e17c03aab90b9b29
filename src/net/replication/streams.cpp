#include "net/replication/streams.hpp"
#include "engine/reflect.hpp"

#include <stdexcept>

namespace quelmark {

// ---------------------------------------------------------------- typed stream records

void AmmoPickupStream::Serialize(MessageWriter& w) const {
    DarkRiftStream::Serialize(w);
    w.Write(enabled);
}
void AmmoPickupStream::Deserialize(MessageReader& r) {
    DarkRiftStream::Deserialize(r);
    enabled = r.ReadBoolean();
}

void ThrowableStream::Serialize(MessageWriter& w) const {
    DarkRiftStream::Serialize(w);
    WriteVector3(w, velocity);
    WriteVector3(w, position);
    WriteVector3(w, rotation);
    w.Write(health);
}
void ThrowableStream::Deserialize(MessageReader& r) {
    DarkRiftStream::Deserialize(r);
    velocity = ReadVector3(r);
    position = ReadVector3(r);
    rotation = ReadVector3(r);
    health = r.ReadSingle();
}

void DroneStream::Serialize(MessageWriter& w) const {
    DarkRiftStream::Serialize(w);
    WriteVector3(w, velocity);
    WriteVector3(w, position);
    WriteVector3(w, rotation);
    WriteVector3(w, endPosition);
    w.Write(health);
    w.Write(controllerHeight);
    w.Write(static_cast<uint16_t>(state));
}
void DroneStream::Deserialize(MessageReader& r) {
    DarkRiftStream::Deserialize(r);
    velocity = ReadVector3(r);
    position = ReadVector3(r);
    rotation = ReadVector3(r);
    endPosition = ReadVector3(r);
    health = r.ReadSingle();
    controllerHeight = r.ReadSingle();
    state = static_cast<ModifyTransformState>(r.ReadUInt16() & 0xFF);
}

void OperatorStream::EnableWriting() {
    DarkRiftStream::EnableWriting();
    animators.clear();
}

void OperatorStream::Serialize(MessageWriter& w) const {
    DarkRiftStream::Serialize(w);
    WriteVector3(w, position);
    WriteVector3(w, rotation);
    WriteVector3(w, endPosition);
    w.Write(static_cast<int32_t>(animators.size()));
    for (auto& a : animators) a.Serialize(w);
    w.Write(health);
    w.Write(controllerHeight);
    w.Write(cameraRotationX);
    WriteVector3(w, fwdVector);
    WriteVector3(w, velocity);
    w.Write(leanSelector);
    w.Write(leanControl);
    w.Write(static_cast<uint16_t>(state));
    w.Write(static_cast<uint16_t>(static_cast<uint32_t>(stanceState) & 0xFFFF));
}

void OperatorStream::Deserialize(MessageReader& r) {
    DarkRiftStream::Deserialize(r);
    position = ReadVector3(r);
    rotation = ReadVector3(r);
    endPosition = ReadVector3(r);
    const int32_t n = r.ReadCount(1);  // every update holds at least its count byte
    animators.clear();
    animators.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        AnimationUpdate u;
        u.Deserialize(r);
        animators.push_back(std::move(u));
    }
    health = r.ReadSingle();
    controllerHeight = r.ReadSingle();
    cameraRotationX = r.ReadSingle();
    fwdVector = ReadVector3(r);
    velocity = ReadVector3(r);
    leanSelector = r.ReadSingle();
    leanControl = r.ReadSingle();
    state = static_cast<ModifyTransformState>(r.ReadUInt16() & 0xFF);
    stanceState = static_cast<StanceState>(r.ReadUInt16());
}

void StreamContainer::Serialize(MessageWriter& w) const {
    if (!stream) throw std::logic_error("StreamContainer written without a stream");
    w.Write(static_cast<uint16_t>(streamObjectType));
    gameobjectID.WriteBytes(w);
    w.Write(playerID);
    stream->Serialize(w);
}

void StreamContainer::Deserialize(MessageReader& r) {
    streamObjectType = static_cast<StreamObjectType>(r.ReadUInt16());
    gameobjectID = Guid::ReadBytes(r);
    r.ReadString(playerID);
    stream = StreamCreator::ReadFromStream(streamObjectType, r);
}

std::shared_ptr<DarkRiftStream> StreamCreator::CreateNewStream(StreamObjectType type) {
    switch (type) {
        case StreamObjectType::Operator:
            return std::make_shared<OperatorStream>();
        case StreamObjectType::AmmoPickup: {
            auto s = std::make_shared<AmmoPickupStream>();
            s->enabled = true;
            return s;
        }
        case StreamObjectType::Throwable:
            return std::make_shared<ThrowableStream>();
        case StreamObjectType::Drone:
            return std::make_shared<DroneStream>();
        default:
            return std::make_shared<DarkRiftStream>();
    }
}

std::shared_ptr<DarkRiftStream> StreamCreator::ReadFromStream(StreamObjectType type, MessageReader& reader) {
    auto s = CreateNewStream(type);
    s->Deserialize(reader);
    return s;
}

// ---------------------------------------------------------------- match stream records

void FreeForAllStream::Serialize(MessageWriter& w) const {
    MatchStream::Serialize(w);
    w.Write(highestKills);
}
void FreeForAllStream::Deserialize(MessageReader& r) {
    MatchStream::Deserialize(r);
    highestKills = r.ReadUInt32();
}

// ---------------------------------------------------------------- curve records

void NetworkedKeyframe::Serialize(MessageWriter& w) const {
    w.Write(value);
    w.Write(time);
    w.Write(inTangent);
    w.Write(outTangent);
}
void NetworkedKeyframe::Deserialize(MessageReader& r) {
    value = r.ReadSingle();
    time = r.ReadSingle();
    inTangent = r.ReadSingle();
    outTangent = r.ReadSingle();
}

NetworkedAnimationCurve::NetworkedAnimationCurve(const engine::AnimationCurve* curve) {
    if (!curve) return;
    keys.reserve(curve->keys.size());
    for (const auto& k : curve->keys)
        keys.push_back(std::make_shared<NetworkedKeyframe>(k.value, k.time, k.outTangent, k.inTangent));
}

engine::AnimationCurve NetworkedAnimationCurve::ToAnimationCurve() const {
    std::vector<engine::Keyframe> out;
    out.reserve(keys.size());
    for (const auto& k : keys)
        if (k) out.push_back(engine::Keyframe{k->time, k->value, k->inTangent, k->outTangent});
    return engine::AnimationCurve(std::move(out));
}

RecordPtr NetworkedAnimationCurve::CreateFrom(const ISerializable* objectToCopy) const {
    auto* other = dynamic_cast<const NetworkedAnimationCurve*>(objectToCopy);
    if (!other) return nullptr;
    auto copy = std::make_shared<NetworkedAnimationCurve>();
    copy->keys = other->keys;
    return copy;
}

void NetworkedAnimationCurve::Serialize(MessageWriter& w) const {
    w.Write(static_cast<int32_t>(keys.size()));
    for (const auto& k : keys) (k ? *k : NetworkedKeyframe{}).Serialize(w);
}

void NetworkedAnimationCurve::Deserialize(MessageReader& r) {
    const int32_t n = r.ReadCount(16);
    keys.clear();
    keys.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto k = std::make_shared<NetworkedKeyframe>();
        k->Deserialize(r);
        keys.push_back(std::move(k));
    }
}

void RegisterStreamRecordClasses() {
    RecordClassCatalog::Add<NetworkedAnimationCurve>("Quelmark.Net.NetworkedAnimationCurve", "AnimationCurve");
}

}  // namespace quelmark

// The records of this file in the type registry: their names, as carried on the wire.
QM_REFLECT(QmStreamsNames) {
    engine::reflect::Type<quelmark::DarkRiftStream>("DarkRiftStream");
    engine::reflect::Type<quelmark::AmmoPickupStream>("AmmoPickupStream");
    engine::reflect::Type<quelmark::ThrowableStream>("ThrowableStream");
    engine::reflect::Type<quelmark::DroneStream>("DroneStream");
    engine::reflect::Type<quelmark::OperatorStream>("OperatorStream");
    engine::reflect::Type<quelmark::StreamContainer>("StreamContainer");
    engine::reflect::Type<quelmark::MatchStream>("MatchStream");
    engine::reflect::Type<quelmark::FreeForAllStream>("FreeForAllStream");
    engine::reflect::Type<quelmark::NetworkedKeyframe>("NetworkedKeyframe");
    engine::reflect::Type<quelmark::NetworkedAnimationCurve>("NetworkedAnimationCurve");
}
