/*
 * Makes, reads and converts the stream records whose wire layouts the header's Fields templates
 * give. Reading starts in StreamContainer, which takes the type off the wire first and passes it
 * to StreamCreator; that picks the record class and lets the new record read the bytes that
 * follow. The curve records turn an engine curve into shared keyframes and back.
 */
#include "net/replication/streams.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"

#include <stdexcept>

#include "net/wire/fields.hpp"

namespace quelmark {

// ---------------------------------------------------------------- typed stream records

QM_WIRE_FIELDS(AmmoPickupStream)

QM_WIRE_FIELDS(ThrowableStream)

QM_WIRE_FIELDS(DroneStream)

void OperatorStream::EnableWriting() {
    // Animator updates left from an earlier pass would be written again with the new ones, since
    // the record writes its whole list.
    DarkRiftStream::EnableWriting();
    animators.clear();
}

QM_WIRE_FIELDS(OperatorStream)

QM_WIRE_FIELDS(StreamContainer)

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
        // A type without a record class of its own still gets a stream, not null, so
        // ReadFromStream can call Deserialize unchecked. For it just the one byte of
        // isCurrentlyUsed is read.
        default:
            return std::make_shared<DarkRiftStream>();
    }
}

std::shared_ptr<DarkRiftStream> StreamCreator::ReadFromStream(StreamObjectType type, MessageReader& reader) {
    // The record doesn't carry its own type, so a wrong one here would read the bytes under
    // another layout.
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
    // The constructor takes value before time and outTangent before inTangent, the reverse of the
    // engine's keyframe. All four are floats, so a swap would compile unnoticed.
    for (const auto& k : curve->keys)
        keys.push_back(std::make_shared<NetworkedKeyframe>(k.value, k.time, k.outTangent, k.inTangent));
}

engine::AnimationCurve NetworkedAnimationCurve::ToAnimationCurve() const {
    std::vector<engine::Keyframe> out;
    out.reserve(keys.size());
    // A null key is dropped, so the curve can have fewer keys than length() reports.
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

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kStreamRecords[] = {
    DescribeRecord<DarkRiftStream>("DarkRiftStream"),
    DescribeRecord<AmmoPickupStream>("AmmoPickupStream"),
    DescribeRecord<ThrowableStream>("ThrowableStream"),
    DescribeRecord<DroneStream>("DroneStream"),
    DescribeRecord<OperatorStream>("OperatorStream"),
    DescribeRecord<StreamContainer>("StreamContainer"),
    DescribeRecord<MatchStream>("MatchStream"),
    DescribeRecord<FreeForAllStream>("FreeForAllStream"),
    DescribeRecord<NetworkedKeyframe>("NetworkedKeyframe"),
    DescribeRecord<NetworkedAnimationCurve>("NetworkedAnimationCurve", "Quelmark.Net.NetworkedAnimationCurve", "AnimationCurve"),
};

void RegisterStreamRecordClasses() {
    DeriveRecords(kStreamRecords);
}

}  // namespace quelmark

QM_REFLECT(QmStreamsNames) { quelmark::ReflectRecords(quelmark::kStreamRecords); }
