#pragma once
// Records of networked objects: the object-message base (owner id and object id), the spawn
// record, the health, death and destroyed-object records, the animator parameter records and
// the destroyed-shard index set of a destructible surface.
//
// The object records carry the object id as 16 bytes; the health, death and destroyed-object
// records carry its 36-character text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/sync_values.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

class OfflineUnityClient;
class NetworkedObject;
class RPCEvent;

// The in-process server's authority components of the record's associated view, in order
// (none without a view; defined with the views, net/replication/network_view.cpp).
std::vector<engine::Component*> OfflineComponentsOf(const NetworkedObject& record);

// ---------------------------------------------------------------- object records

class NetworkBaseClass : public ISerializable {
public:
    std::string playerID;  // owner's backend id, or the match id for a server object
    Guid gameobjectID;

    NetworkBaseClass() = default;
    NetworkBaseClass(std::string pId, Guid gID) : playerID(std::move(pId)), gameobjectID(gID) {}

    // playerID string, gameobjectID as 16 bytes.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("playerID", playerID);
        s.Guid16("gameobjectID", gameobjectID);
    }
};
using NetworkBaseClassPtr = std::shared_ptr<NetworkBaseClass>;

// The spawn record of a networked object.
class NetworkedObject : public NetworkBaseClass {
public:
    std::string objectID;  // catalogue id of the spawned item
    engine::Vector3 position;
    engine::Vector3 rotation;  // Euler angles, degrees
    engine::Vector3 scale{1, 1, 1};
    // Never null: an empty table when none is given.
    std::shared_ptr<NetworkHashtable> instantiationData = std::make_shared<NetworkHashtable>();
    // The view of the spawned object on this client (the view component); none until spawned.
    engine::Ref<engine::Component> associatedView;
    bool wasDestroyed = false;

    NetworkedObject() = default;
    NetworkedObject(std::string objectID_, engine::Vector3 position_, engine::Vector3 rotation_, engine::Vector3 scale_,
                    std::shared_ptr<NetworkHashtable> instantiationData_, engine::Component* view = nullptr);
    NetworkedObject(std::string objectID_, engine::Vector3 position_, engine::Vector3 rotation_, engine::Vector3 scale_,
                    engine::Component* view);

    // The catalogue item, looked up by objectID on first use and cached (none when unknown).
    std::shared_ptr<ItemObject> itemObjectRef();

    // The owner in the current match of the network manager; none without one.
    MatchPlayerPtr GetOwner() const;
    bool TryGetOwner(const Match& match, MatchPlayerPtr& player) const;
    bool isServerManaged(const Match& match) const { return playerID == match.matchID; }

    // Warns "Association was already done to this object" and keeps the first live view.
    void SetAssociatedView(engine::Component* view);

    // The first offline component of type T of the associated view, or none.
    template <class T>
    T* GetComponent() const {
        for (engine::Component* c : OfflineComponentsOf(*this))
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    bool TryGetComponent(T*& component) const {
        component = GetComponent<T>();
        return component != nullptr;
    }
    // The in-process server's entry points: offered to the offline components in order until
    // one takes it; false when none did.
    bool RPC(const MatchPlayerPtr& sender, const RPCEvent& rpcEvent);
    bool OnSyncValue(const MatchPlayerPtr& sender, const std::string& name, const NetworkedValue& value);

    // Gives the record back as an object-message base; with sendImmediately, first hands
    // ObjectDestroyed (8) with it to the loopback client.
    NetworkBaseClass Destroy(OfflineUnityClient* client, bool sendImmediately) const;

    // Equal when the other is a spawn record with the same object id.
    bool operator==(const NetworkedObject& other) const { return gameobjectID == other.gameobjectID; }

    // objectID, position, rotation, scale (three float32 each), instantiationData, playerID,
    // gameobjectID (16 bytes), a reserved bool (false) and a reserved string (empty).
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("objectID", objectID);
        s("position", position);
        s("rotation", rotation);
        s("scale", scale);
        s.Shared("instantiationData", instantiationData);
        s("playerID", playerID);
        s.Guid16("gameobjectID", gameobjectID);
        bool reservedFlag = false;  // written false, read and dropped
        std::string reservedText;   // written empty, read and dropped
        s("reservedFlag", reservedFlag);
        s("reservedText", reservedText);
    }

private:
    std::shared_ptr<ItemObject> m_itemObjectRef;
};
using NetworkedObjectPtr = std::shared_ptr<NetworkedObject>;

// ---------------------------------------------------------------- health and death

// Game response DecreaseHealth (15). Wire: damage, offenderID, gameobjectID (text), offenderPosition.
class DecreaseHealthEvent : public ISerializable {
public:
    float damage = 0;
    std::string offenderID;
    engine::Vector3 offenderPosition;
    Guid gameobjectID;

    DecreaseHealthEvent() = default;
    DecreaseHealthEvent(float d, std::string offender, engine::Vector3 pos, Guid id)
        : damage(d), offenderID(std::move(offender)), offenderPosition(pos), gameobjectID(id) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("damage", damage);
        s("offenderID", offenderID);
        s.GuidText("gameobjectID", gameobjectID);
        s("offenderPosition", offenderPosition);
    }
};

// Damage the local player's object took (raised by the damageable part).
class HealthRemovedEvent : public EventManager<HealthRemovedEvent, DecreaseHealthEvent> {};

// Game response AddHealth (16). Wire: amount, playerID, gameobjectID (text).
class AddHealthEvent : public ISerializable {
public:
    float amount = 0;
    std::string playerID;
    Guid gameobjectID;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("amount", amount);
        s("playerID", playerID);
        s.GuidText("gameobjectID", gameobjectID);
    }
};

// Game response PlayerDied (17). Wire in declaration order; the two Guids as text.
class PlayerDiedEvent : public ISerializable {
public:
    std::string offenderID;
    std::string playerWhoDiedID;
    std::string weaponID;
    Guid gameobjectIDOfPlayerWhoDied;
    Guid gameobjectIDOfOffender;
    engine::Vector3 position;
    bool headshot = false;

    PlayerDiedEvent() = default;
    PlayerDiedEvent(std::string offender, std::string victim, std::string weapon, Guid victimObject, Guid offenderObject,
                    engine::Vector3 pos, bool head)
        : offenderID(std::move(offender)),
          playerWhoDiedID(std::move(victim)),
          weaponID(std::move(weapon)),
          gameobjectIDOfPlayerWhoDied(victimObject),
          gameobjectIDOfOffender(offenderObject),
          position(pos),
          headshot(head) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("offenderID", offenderID);
        s("playerWhoDiedID", playerWhoDiedID);
        s("weaponID", weaponID);
        s.GuidText("gameobjectIDOfPlayerWhoDied", gameobjectIDOfPlayerWhoDied);
        s.GuidText("gameobjectIDOfOffender", gameobjectIDOfOffender);
        s("position", position);
        s("headshot", headshot);
    }
};

// Wire: offenderID, ownerID, gameobjectID (text). No message of the client carries it.
class ObjectDestroyedEvent : public ISerializable {
public:
    std::string offenderID;
    std::string ownerID;
    Guid gameobjectID;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("offenderID", offenderID);
        s("ownerID", ownerID);
        s.GuidText("gameobjectID", gameobjectID);
    }
};

// ---------------------------------------------------------------- animator records

using AnimatorParameterType = engine::AnimatorControllerParameterType;

// A value of an animator parameter: float (Float), int32 (Int), bool (Bool, Trigger), or none.
using AnimatorValue = std::optional<std::variant<float, int32_t, bool>>;

// One animator parameter value. Wire: parameterType uint16, ID int32, then the value by type
// (float32, int32, or one bool byte; nothing for another type).
class Parameter : public ISerializable {
public:
    int32_t ID = 0;  // the parameter's name hash
    AnimatorValue value;
    uint16_t parameterType = 0;

    Parameter() = default;
    Parameter(int32_t paramIndex, AnimatorValue v, AnimatorParameterType type)
        : ID(paramIndex), value(v), parameterType(static_cast<uint16_t>(type)) {}

    // The value as the record's type; none for another type.
    AnimatorValue GetParameterValue() const;
    // Reads a value of the record's type (reads nothing for another type).
    AnimatorValue GetParameterValue(MessageReader& r) const;
    void WriteParameterValue(MessageWriter& w) const;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("parameterType", parameterType);
        s("ID", ID);
        s.Custom(
            "value", [&](MessageWriter& w) { WriteParameterValue(w); },
            [&](MessageReader& r) { value = GetParameterValue(r); });
    }
};

// The parameters of one animator at one stream tick. Wire: uint8 count, then the records.
class AnimationUpdate : public ISerializable {
public:
    static constexpr size_t kMaxParameters = 255;
    std::vector<Parameter> parameters;

    AnimationUpdate() = default;
    explicit AnimationUpdate(std::vector<Parameter> p) : parameters(std::move(p)) {}

    // At most 255 parameters travel: a longer list logs an error and writes its first 255
    // (the count byte always equals the parameters that follow).
    void Serialize(MessageWriter& w) const override;
    // Appends the read parameters.
    void Deserialize(MessageReader& r) override;
    void WriteParameters(MessageWriter& w) const;
    void ReadParameters(MessageReader& r);
    template <class S>
    void Fields(S& s) {
        s.Bounded(
            "parameters", parameters, MaxLen{kMaxParameters}, [&](MessageWriter& w) { WriteParameters(w); },
            [&](MessageReader& r) { ReadParameters(r); });
    }
};

// An animator parameter's old and new value (not a wire record).
struct AnimationValues {
    AnimatorValue oldValue;
    AnimatorValue newValue;
    AnimatorParameterType type = AnimatorParameterType::Float;

    AnimationValues() = default;
    // type from the parameter; both values = the animator's current value (none for a Trigger).
    AnimationValues(const engine::AnimatorControllerParameter& parameter, const engine::Animator& animator);
};

// ---------------------------------------------------------------- destroyed shards

// Bit j (from the least significant) of byte i stands for shard index 8i + j; set = destroyed.
// Wire: one byte array.
class WallSharedIndexer : public SyncValueSerializable, public INetworkedValue {
public:
    std::shared_ptr<std::vector<uint8_t>> cachedBytes;

    WallSharedIndexer() = default;
    // totalAmount / 8 + 1 bytes, all zero.
    explicit WallSharedIndexer(int32_t totalAmount);
    // totalAmount bytes when alreadyConverted, else totalAmount / 8 + 1.
    WallSharedIndexer(int32_t totalAmount, IReplicatedView* view, std::string propertyName, bool alreadyConverted);
    // Keeps the given array itself.
    WallSharedIndexer(std::shared_ptr<std::vector<uint8_t>> bytes, IReplicatedView* view, std::string propertyName);

    size_t byteCount() const { return cachedBytes ? cachedBytes->size() : 0; }
    // Out of range: "Index out of bounds!" on the standard output, nothing changes.
    void SetIndex(int32_t index);
    void UnsetIndex(int32_t index);
    // Each index, then one Synchronize().
    void SetIndexes(const std::vector<int32_t>& indexes);
    void UnsetIndexes(const std::vector<int32_t>& indexes);
    // Ascending.
    std::vector<int32_t> GetIndexes() const;
    void Reset();
    // Takes over the other set's byte array (the same array).
    void UpdateValue(const SyncValueSerializable* value) override;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    void WriteCachedBytes(MessageWriter& w) const;
    void ReadCachedBytes(MessageReader& r);
    template <class S>
    void Fields(S& s) {
        s.Custom(
            "cachedBytes", [&](MessageWriter& w) { WriteCachedBytes(w); },
            [&](MessageReader& r) { ReadCachedBytes(r); });
    }
    RecordPtr CreateFrom(const ISerializable* objectToCopy) const override;

private:
    bool InRange(int32_t index) const;
};

// Declares this file's record classes to the record catalog. Safe to call more than once.
void RegisterReplicationRecordClasses();
// The derived registrations (converters, JSON mappings) of the remote-call, synchronised-value
// and interpolation records; RegisterReplicationRecordClasses runs them.
void RegisterRpcRecordClasses();
void RegisterSyncValueRecordClasses();
void RegisterInterpolationRecordClasses();

}  // namespace quelmark
