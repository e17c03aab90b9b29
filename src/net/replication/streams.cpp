#include "net/replication/streams.hpp"

#include <stdexcept>

#include "net/wire/fields.hpp"

namespace quelmark {

// ---------------------------------------------------------------- typed stream records

QM_WIRE_FIELDS(AmmoPickupStream)

QM_WIRE_FIELDS(ThrowableStream)

QM_WIRE_FIELDS(DroneStream)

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

QM_WIRE_FIELDS(FreeForAllStream)

// ---------------------------------------------------------------- curve records

QM_WIRE_FIELDS(NetworkedKeyframe)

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

QM_WIRE_FIELDS(NetworkedAnimationCurve)

void RegisterStreamRecordClasses() {
    RecordClassCatalog::Add<NetworkedAnimationCurve>("Quelmark.Net.NetworkedAnimationCurve", "AnimationCurve");
}

}  // namespace quelmark
