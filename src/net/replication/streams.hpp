#pragma once
// The stream vocabulary: the typed stream records (one object's streamed state as a
// self-serialising record), the match stream records and the curve records that let an
// animation curve travel as a networked value. Vectors travel as Vector3Short (three float32). The animator sections carry the animator
// records of net/replication/replication_records.hpp (AnimationUpdate, Parameter).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/replication_records.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// Stance of an operator (32-bit; uint16 on the wire).
enum class StanceState : int32_t { Stand = 0, Crouch = 1, Prone = 2, KnockedOut = 3, Grapple = 4 };

// ---------------------------------------------------------------- typed stream records

// A movement state carried as uint16, of which only the low byte is the state.
template <class S>
void LowByteStateField(S& s, ModifyTransformState& state) {
    s.Custom(
        "state", [&](MessageWriter& w) { w.Write(static_cast<uint16_t>(state)); },
        [&](MessageReader& r) {
            auto raw = static_cast<uint8_t>(r.ReadUInt16() & 0xFF);
            if (!fields::EnumInRange(raw, ModifyTransformState::None, ModifyTransformState::GrappleBreach))
                fields::RefuseEnum(raw);
            state = static_cast<ModifyTransformState>(raw);
        });
}

// Base of the typed stream records: only isCurrentlyUsed travels (one byte).
class DarkRiftStream : public ISerializable {
public:
    bool isReading = false;
    bool isWriting = false;
    bool isCurrentlyUsed = false;

    virtual void EnableWriting() {
        isWriting = true;
        isReading = false;
    }
    virtual void EnableReading() {
        isReading = true;
        isWriting = false;
    }
    void Serialize(MessageWriter& w) const override { WriteFields(w, *this); }
    void Deserialize(MessageReader& r) override { ReadFields(r, *this); }
    template <class S>
    void Fields(S& s) {
        s("isCurrentlyUsed", isCurrentlyUsed);
    }
};

class AmmoPickupStream : public DarkRiftStream {
public:
    bool enabled = true;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        DarkRiftStream::Fields(s);
        s("enabled", enabled);
    }
};

class ThrowableStream : public DarkRiftStream {
public:
    engine::Vector3 velocity, position, rotation;
    float health = 0;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        DarkRiftStream::Fields(s);
        s("velocity", velocity);
        s("position", position);
        s("rotation", rotation);
        s("health", health);
    }
};

class DroneStream : public DarkRiftStream {
public:
    engine::Vector3 velocity, position, rotation, endPosition;
    float health = 0;
    float controllerHeight = 0;
    ModifyTransformState state = ModifyTransformState::None;  // uint16 on the wire

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        DarkRiftStream::Fields(s);
        s("velocity", velocity);
        s("position", position);
        s("rotation", rotation);
        s("endPosition", endPosition);
        s("health", health);
        s("controllerHeight", controllerHeight);
        LowByteStateField(s, state);
    }
};

// Layout: base byte, position, rotation, endPosition, animators (int32 count, then each),
// health, controllerHeight, cameraRotationX, fwdVector, velocity, leanSelector, leanControl,
// state uint16, stanceState uint16.
class OperatorStream : public DarkRiftStream {
public:
    engine::Vector3 position, rotation, velocity, endPosition;
    std::vector<AnimationUpdate> animators;
    float health = 0;
    float controllerHeight = 0;
    float cameraRotationX = 0;
    float leanSelector = 0;
    float leanControl = 0;
    ModifyTransformState state = ModifyTransformState::None;
    engine::Vector3 fwdVector;
    StanceState stanceState = StanceState::Stand;

    // Also empties animators.
    void EnableWriting() override;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        DarkRiftStream::Fields(s);
        s("position", position);
        s("rotation", rotation);
        s("endPosition", endPosition);
        s.Custom(
            "animators",
            [&](MessageWriter& w) {
                w.Write(static_cast<int32_t>(animators.size()));
                for (auto& a : animators) a.Serialize(w);
            },
            [&](MessageReader& r) {
                const int32_t n = r.ReadCount(1);  // every update holds at least its count byte
                animators.clear();
                animators.reserve(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) {
                    AnimationUpdate u;
                    u.Deserialize(r);
                    animators.push_back(std::move(u));
                }
            });
        s("health", health);
        s("controllerHeight", controllerHeight);
        s("cameraRotationX", cameraRotationX);
        s("fwdVector", fwdVector);
        s("velocity", velocity);
        s("leanSelector", leanSelector);
        s("leanControl", leanControl);
        LowByteStateField(s, state);
        s.Enum("stanceState", stanceState, kU16, StanceState::Stand, StanceState::Grapple);
    }
};

// One object's stream: type uint16, object id (16-byte array), owner id string, then the
// stream record. Must hold a stream to be written.
class StreamContainer : public ISerializable {
public:
    StreamObjectType streamObjectType = StreamObjectType::NotBuildIn;
    Guid gameobjectID;
    std::string playerID;
    std::shared_ptr<DarkRiftStream> stream;

    StreamContainer() = default;
    StreamContainer(StreamObjectType type, Guid id, std::string player)
        : streamObjectType(type), gameobjectID(id), playerID(std::move(player)) {}

    void UpdateStream(std::shared_ptr<DarkRiftStream> s) { stream = std::move(s); }

    // std::logic_error when no stream is held.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s);
};

// Maps a stream type to its record class: Operator, AmmoPickup, Throwable and Drone to their
// own, every other value to the base.
struct StreamCreator {
    static std::shared_ptr<DarkRiftStream> CreateNewStream(StreamObjectType type);
    static std::shared_ptr<DarkRiftStream> ReadFromStream(StreamObjectType type, MessageReader& reader);
};

template <class S>
void StreamContainer::Fields(S& s) {
    s.Enum("streamObjectType", streamObjectType, kU16, StreamObjectType::NotBuildIn,
           StreamObjectType::DeathCamera);
    s.Guid16("gameobjectID", gameobjectID);
    s("playerID", playerID);
    s.Custom(
        "stream",
        [&](MessageWriter& w) {
            if (!stream) throw std::logic_error("StreamContainer written without a stream");
            stream->Serialize(w);
        },
        [&](MessageReader& r) { stream = StreamCreator::ReadFromStream(streamObjectType, r); });
}

// ---------------------------------------------------------------- match stream records

// Only timeLeft travels (uint32); currentState and matchData stay local.
class MatchStream : public ISerializable {
public:
    uint32_t timeLeft = 0;
    MatchState currentState = MatchState::WaitingForMorePlayersInLobbyPhase;
    NetworkHashtable matchData;

    MatchStream() = default;
    MatchStream(uint32_t time, MatchState state, NetworkHashtable data)
        : timeLeft(time), currentState(state), matchData(std::move(data)) {}

    // currentState and matchData travel outside the record (the match stream's head).
    void Serialize(MessageWriter& w) const override { WriteFields(w, *this); }
    void Deserialize(MessageReader& r) override { ReadFields(r, *this); }
    template <class S>
    void Fields(S& s) {
        s("timeLeft", timeLeft);
    }
};

class FreeForAllStream : public MatchStream {
public:
    uint32_t highestKills = 0;

    using MatchStream::MatchStream;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        MatchStream::Fields(s);
        s("highestKills", highestKills);
    }
};

// ---------------------------------------------------------------- curve records

// Wire: value, time, inTangent, outTangent (float32 each).
class NetworkedKeyframe : public ISerializable {
public:
    float value = 0, time = 0, outTangent = 0, inTangent = 0;

    NetworkedKeyframe() = default;
    NetworkedKeyframe(float v, float t, float outT, float inT) : value(v), time(t), outTangent(outT), inTangent(inT) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("value", value);
        s("time", time);
        s("inTangent", inTangent, AnyFloat{});  // a stepped key has infinite tangents
        s("outTangent", outTangent, AnyFloat{});
    }
};

// An animation curve as a networked value (bound name "AnimationCurve"): keys as an array of
// keyframe records. Copies made by CreateFrom share the keyframe objects but not the list.
class NetworkedAnimationCurve : public ISerializable, public INetworkedValue, public IDisposable, public NetworkedValueMarked {
public:
    std::vector<std::shared_ptr<NetworkedKeyframe>> keys;

    NetworkedAnimationCurve() = default;
    // One keyframe per key of the curve; none for a missing curve.
    explicit NetworkedAnimationCurve(const engine::AnimationCurve* curve);
    explicit NetworkedAnimationCurve(const engine::AnimationCurve& curve) : NetworkedAnimationCurve(&curve) {}

    engine::AnimationCurve ToAnimationCurve() const;
    int length() const { return static_cast<int>(keys.size()); }
    void SetLength(int) {}  // assigning the length has no effect

    RecordPtr CreateFrom(const ISerializable* objectToCopy) const override;
    void Dispose() override { keys.clear(); }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.List("keys", keys, 16);
    }
};

// Declares the curve record to the networked-value registry under "AnimationCurve". Safe to
// call more than once.
void RegisterStreamRecordClasses();

}  // namespace quelmark
