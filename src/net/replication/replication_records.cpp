/*
 * Gives the records of networked objects the behaviour that a plain field list cannot express, and
 * describes them to the record catalogue. A spawn record finds its owner by comparing playerID
 * with the players of a match, and looks up its catalogue item only when asked. Animator values
 * pass through Coerce before they are written, so the bytes fit the type that the reader decodes
 * by. Shard sets keep their bits in a byte array that several indexers may share, so a change
 * through one can show in another. One table of descriptions feeds both registration and
 * reflection.
 */
#include "net/replication/replication_records.hpp"

#include <cstdio>

#include "engine/log.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"
#include "net/wire/fields.hpp"

namespace quelmark {

namespace {

// ObjectDestroyed, game response 8.
constexpr uint16_t kObjectDestroyedTag = 8;

}  // namespace

// ---------------------------------------------------------------- NetworkBaseClass

QM_WIRE_FIELDS(NetworkBaseClass)

// ---------------------------------------------------------------- NetworkedObject

NetworkedObject::NetworkedObject(std::string objectID_, engine::Vector3 position_, engine::Vector3 rotation_,
                                 engine::Vector3 scale_, std::shared_ptr<NetworkHashtable> instantiationData_,
                                 engine::Component* view)
    : objectID(std::move(objectID_)),
      position(position_),
      rotation(rotation_),
      scale(scale_),
      instantiationData(instantiationData_ ? std::move(instantiationData_) : std::make_shared<NetworkHashtable>()),
      associatedView(view) {}

// The null table passed on here becomes a new empty one in the constructor above, which keeps
// instantiationData non-null.
NetworkedObject::NetworkedObject(std::string objectID_, engine::Vector3 position_, engine::Vector3 rotation_,
                                 engine::Vector3 scale_, engine::Component* view)
    : NetworkedObject(std::move(objectID_), position_, rotation_, scale_, nullptr, view) {}

std::shared_ptr<ItemObject> NetworkedObject::itemObjectRef() {
    // A lookup that gives null is not remembered, so the next call asks again. Once an item is
    // cached, a later change of objectID does not replace it.
    if (!m_itemObjectRef) m_itemObjectRef = ItemCatalogue().GetItemFromIDSync(objectID);
    return m_itemObjectRef;
}

// Has no separate test for server objects as TryGetOwner does; their playerID is the match id, so
// they come out as null as long as no player carries that id.
MatchPlayerPtr NetworkedObject::GetOwner() const {
    IReplicationNetwork* net = ReplicationNetwork();
    const Match* match = net ? net->currentMatch() : nullptr;
    if (!match) return nullptr;
    for (const auto& p : match->players)
        if (p && p->playerID == playerID) return p;
    return nullptr;
}

bool NetworkedObject::TryGetOwner(const Match& match, MatchPlayerPtr& player) const {
    // Cleared first, so a caller who reuses the variable never keeps an earlier owner when the
    // result is false.
    player = nullptr;
    if (isServerManaged(match)) return false;
    for (const auto& p : match.players) {
        if (p && p->playerID == playerID) {
            player = p;
            return true;
        }
    }
    return false;
}

void NetworkedObject::SetAssociatedView(engine::Component* view) {
    // Only a live view blocks the change; once the associated view has been destroyed, a new one
    // can take its place.
    if (associatedView.alive()) {
        engine::Debug::LogWarning("Association was already done to this object");
        return;
    }
    associatedView = view;
}

NetworkBaseClass NetworkedObject::Destroy(OfflineUnityClient* client, bool sendImmediately) const {
    // Copies just the two ids, not the spawn data. Neither wasDestroyed nor the associated view is
    // touched, and with a null client the record is returned without anything being sent.
    NetworkBaseClass record(playerID, gameobjectID);
    if (sendImmediately && client) {
        OfflineMessageReceivedEventsArgs args(kObjectDestroyedTag, RecordPtr(std::make_shared<NetworkBaseClass>(record)));
        client->InvokeMessageReceived(args);
    }
    return record;
}

QM_WIRE_FIELDS(NetworkedObject)

// ---------------------------------------------------------------- health and death

QM_WIRE_FIELDS(DecreaseHealthEvent)

QM_WIRE_FIELDS(AddHealthEvent)

QM_WIRE_FIELDS(PlayerDiedEvent)

QM_WIRE_FIELDS(ObjectDestroyedEvent)

// ---------------------------------------------------------------- Parameter

namespace {

// Checks the kind of a value and never converts it: an int32 3 under type Float gives none, not
// 3.0. Trigger shares the bool case, and a type outside these four gives none.
AnimatorValue Coerce(const AnimatorValue& v, uint16_t type) {
    if (!v) return std::nullopt;
    switch (static_cast<AnimatorParameterType>(type)) {
        case AnimatorParameterType::Float:
            if (auto* f = std::get_if<float>(&*v)) return *f;
            return std::nullopt;
        case AnimatorParameterType::Int:
            if (auto* i = std::get_if<int32_t>(&*v)) return *i;
            return std::nullopt;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger:
            if (auto* b = std::get_if<bool>(&*v)) return *b;
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

AnimatorValue Parameter::GetParameterValue() const { return Coerce(value, parameterType); }

// parameterType must already have been read, which is why Fields lists it ahead of the value.
AnimatorValue Parameter::GetParameterValue(MessageReader& r) const {
    switch (static_cast<AnimatorParameterType>(parameterType)) {
        case AnimatorParameterType::Float: return r.ReadSingle();
        case AnimatorParameterType::Int: return r.ReadInt32();
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger: return r.ReadBoolean();
    }
    return std::nullopt;
}

void Parameter::WriteParameterValue(MessageWriter& w) const {
    // A value missing or of another kind than the type still writes the type's width, so the
    // reader stays in step.
    AnimatorValue v = Coerce(value, parameterType);
    // std::get cannot throw here, since Coerce let through only the kind that belongs to the type.
    // An Int parameter holding 1.5f is written as int32 0. An unknown type writes nothing,
    // matching the reader.
    switch (static_cast<AnimatorParameterType>(parameterType)) {
        case AnimatorParameterType::Float: w.Write(v ? std::get<float>(*v) : 0.0f); break;
        case AnimatorParameterType::Int: w.Write(v ? std::get<int32_t>(*v) : int32_t{0}); break;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger: w.Write(v ? std::get<bool>(*v) : false); break;
    }
}

QM_WIRE_FIELDS(Parameter)

// ---------------------------------------------------------------- AnimationUpdate

void AnimationUpdate::WriteParameters(MessageWriter& w) const {
    size_t n = parameters.size();
    // Without this limit the count byte would wrap: 300 parameters would be announced as 44 while
    // 300 followed, and the reader would take the rest for the next field.
    if (n > kMaxParameters) {
        engine::Debug::LogErrorf("An animation update holds {} parameters; only the first {} are sent", n, kMaxParameters);
        n = kMaxParameters;
    }
    w.Write(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) parameters[i].Serialize(w);
}

void AnimationUpdate::ReadParameters(MessageReader& r) {
    uint8_t n = r.ReadByte();
    // Counts the parameters already present, because reading appends to them.
    parameters.reserve(parameters.size() + n);
    for (uint8_t i = 0; i < n; ++i) {
        Parameter p;
        p.Deserialize(r);
        parameters.push_back(std::move(p));
    }
}

QM_WIRE_FIELDS(AnimationUpdate)

AnimationValues::AnimationValues(const engine::AnimatorControllerParameter& parameter, const engine::Animator& animator)
    : type(parameter.type) {
    switch (parameter.type) {
        case AnimatorParameterType::Float: oldValue = animator.GetFloat(parameter.nameHash); break;
        case AnimatorParameterType::Int: oldValue = animator.GetInteger(parameter.nameHash); break;
        case AnimatorParameterType::Bool: oldValue = animator.GetBool(parameter.nameHash); break;
        default: break;
    }
    // Both start equal, so no change shows until newValue is set. A Trigger takes the default case
    // above and leaves both empty.
    newValue = oldValue;
}

// ---------------------------------------------------------------- WallSharedIndexer

WallSharedIndexer::WallSharedIndexer(int32_t totalAmount)
    : cachedBytes(std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(std::max(0, totalAmount / 8 + 1)), 0)) {}

// 20 shards need 20 / 8 + 1 = 3 bytes; 16 also give 3, the last one spare. With alreadyConverted,
// 3 means 3 bytes. The lower limit of 0 matters for negative amounts: -20 gives -1, which would
// turn into a huge size when cast to size_t.
WallSharedIndexer::WallSharedIndexer(int32_t totalAmount, IReplicatedView* view, std::string propertyName,
                                     bool alreadyConverted)
    : SyncValueSerializable(view, std::move(propertyName)),
      cachedBytes(std::make_shared<std::vector<uint8_t>>(
          static_cast<size_t>(std::max(0, alreadyConverted ? totalAmount : totalAmount / 8 + 1)), 0)) {}

// A null array is accepted: byteCount then gives 0 and InRange refuses every index.
WallSharedIndexer::WallSharedIndexer(std::shared_ptr<std::vector<uint8_t>> bytes, IReplicatedView* view,
                                     std::string propertyName)
    : SyncValueSerializable(view, std::move(propertyName)), cachedBytes(std::move(bytes)) {}

bool WallSharedIndexer::InRange(int32_t index) const {
    // The sign is tested first because -3 / 8 is 0 in C++ and would pass the size test. The limit
    // is the byte count, not the shard count: a set made for 20 shards accepts index 23 and
    // refuses 24.
    if (index < 0 || static_cast<size_t>(index / 8) >= byteCount()) {
        std::puts("Index out of bounds!");
        return false;
    }
    return true;
}

// Index 13 sets bit 5 of byte 1, mask 0x20. A single change does not call Synchronize; SetIndexes
// does.
void WallSharedIndexer::SetIndex(int32_t index) {
    if (InRange(index)) (*cachedBytes)[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
}

void WallSharedIndexer::UnsetIndex(int32_t index) {
    if (InRange(index)) (*cachedBytes)[index / 8] &= static_cast<uint8_t>(~(1u << (index % 8)));
}

// Synchronize runs even when the list is empty or every index was refused.
void WallSharedIndexer::SetIndexes(const std::vector<int32_t>& indexes) {
    for (int32_t i : indexes) SetIndex(i);
    Synchronize();
}

void WallSharedIndexer::UnsetIndexes(const std::vector<int32_t>& indexes) {
    for (int32_t i : indexes) UnsetIndex(i);
    Synchronize();
}

std::vector<int32_t> WallSharedIndexer::GetIndexes() const {
    std::vector<int32_t> out;
    if (!cachedBytes) return out;
    // With byte 1 equal to 0x21, bits 0 and 5 give indexes 8 and 13.
    for (size_t i = 0; i < cachedBytes->size(); ++i) {
        uint8_t b = (*cachedBytes)[i];
        if (!b) continue;
        for (int j = 0; j < 8; ++j)
            if (b & (1u << j)) out.push_back(static_cast<int32_t>(8 * i + j));
    }
    return out;
}

// Zeroes the array in place and keeps its length, so every indexer sharing it is cleared too.
// Synchronize is not called.
void WallSharedIndexer::Reset() {
    if (cachedBytes) std::fill(cachedBytes->begin(), cachedBytes->end(), 0);
}

void WallSharedIndexer::UpdateValue(const SyncValueSerializable* value) {
    // Shares the array rather than copying it: a later SetIndex on either indexer shows in both.
    // Null or another type changes nothing.
    if (auto* other = dynamic_cast<const WallSharedIndexer*>(value)) cachedBytes = other->cachedBytes;
}

void WallSharedIndexer::WriteCachedBytes(MessageWriter& w) const {
    // A missing array travels as an empty one, so the field is still present for the reader.
    static const std::vector<uint8_t> kEmpty;
    w.Write(cachedBytes ? *cachedBytes : kEmpty);
}

void WallSharedIndexer::ReadCachedBytes(MessageReader& r) {
    // Makes a new array instead of overwriting the old one, so indexers that shared the old one
    // keep their bits. The length now comes from the message.
    cachedBytes = std::make_shared<std::vector<uint8_t>>(r.ReadBytes());
}

QM_WIRE_FIELDS(WallSharedIndexer)

RecordPtr WallSharedIndexer::CreateFrom(const ISerializable* objectToCopy) const {
    // Unlike UpdateValue this copies the bytes, so the result can change independently. Only the
    // bytes are taken over, not the source's view or property name.
    auto* other = dynamic_cast<const WallSharedIndexer*>(objectToCopy);
    if (!other) return nullptr;
    auto copy = std::make_shared<WallSharedIndexer>();
    copy->cachedBytes = std::make_shared<std::vector<uint8_t>>(other->cachedBytes ? *other->cachedBytes : std::vector<uint8_t>{});
    return copy;
}

// ---------------------------------------------------------------- catalog

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kReplicationRecords[] = {
    DescribeRecord<NetworkBaseClass>("NetworkBaseClass", "Quelmark.Net.NetworkBaseClass"),
    DescribeRecord<NetworkedObject>("NetworkedObject", "Quelmark.Net.NetworkedObject"),
    DescribeRecord<DecreaseHealthEvent>("DecreaseHealthEvent", "Quelmark.Net.DecreaseHealthEvent"),
    DescribeRecord<AddHealthEvent>("AddHealthEvent", "Quelmark.Net.AddHealthEvent"),
    DescribeRecord<PlayerDiedEvent>("PlayerDiedEvent", "Quelmark.Net.PlayerDiedEvent"),
    DescribeRecord<ObjectDestroyedEvent>("ObjectDestroyedEvent", "Quelmark.Net.ObjectDestroyedEvent"),
    DescribeRecord<Parameter>("Parameter", "Quelmark.Net.Parameter"),
    DescribeRecord<AnimationUpdate>("AnimationUpdate", "Quelmark.Net.AnimationUpdate"),
    DescribeRecord<WallSharedIndexer>("WallSharedIndexer", "Quelmark.Net.WallSharedIndexer"),
};

void RegisterReplicationRecordClasses() {
    // A function-local static is initialised once even with concurrent callers, so repeated calls
    // register nothing twice.
    static const bool once = [] {
        DeriveRecords(kReplicationRecords);
        RegisterRpcRecordClasses();
        RegisterSyncValueRecordClasses();
        RegisterInterpolationRecordClasses();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark

// Reads the same table as DeriveRecords, so a record added there reaches both.
QM_REFLECT(QmReplicationRecordsNames) { quelmark::ReflectRecords(quelmark::kReplicationRecords); }
