#pragma once
// Synchronised values: properties of a networked object's components whose changes go to the
// game server (request SendSnycValue, 25) and come back to every client (ReceivedSyncValue,
// 36). A change hook runs before the property takes the new value and sees the old one in the
// property; a value that synchronises itself (SyncValueSerializable) is updated in place, so
// the property keeps its object.
//
// The properties are those registered with Replicated<T>::SyncValue (net/replication/replication_registry.hpp);
// a received name selects only an entry of the view's list, and a value of the wrong type
// never reaches the property or the hook.

#include <any>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "net/replication/replication_registry.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// SyncValueSerializable, the base of values that synchronise themselves as a whole, is in
// net/protocol/sync_value_serializable.hpp; its Synchronize() is defined here.

// One synchronised-value change: owner id, object id (16 bytes), property name, value.
class SyncVar : public ISerializable {
public:
    std::string playerID;
    Guid gameobjectID;
    std::string propertyName;
    std::shared_ptr<NetworkedValue> value;

    SyncVar() = default;
    SyncVar(std::string pId, Guid gId, std::string name, std::shared_ptr<NetworkedValue> v)
        : playerID(std::move(pId)), gameobjectID(gId), propertyName(std::move(name)), value(std::move(v)) {}

    // The value formatted as text; empty without a value.
    std::string ToString() const;
    template <class T>
    bool TryGetValue(T& out) const {
        if (!value) {
            out = T{};
            return false;
        }
        return value->TryGetValue(out);
    }

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("playerID", playerID);
        s.Guid16("gameobjectID", gameobjectID);
        s("propertyName", propertyName);
        s.Custom(
            "value",
            [&](MessageWriter& w) {
                if (value) value->Serialize(w);
            },
            [&](MessageReader& r) {
                value = std::make_shared<NetworkedValue>();
                value->Deserialize(r);
            });
    }
};

// The entry of one synchronised property in a view's list.
class SyncValueAttribute {
public:
    std::optional<ResolvedMethod> onChangeCb;
    std::string nameOfProperty;
    std::optional<ResolvedProperty> property;
    engine::Ref<engine::Component> parent;
    std::string cbName;
    ViewHandle view;
    bool requirePermission = true;
    bool parsePropertyNameAsWellToCb = false;

    SyncValueAttribute() = default;
    explicit SyncValueAttribute(std::string hookName) : cbName(std::move(hookName)) {}
    SyncValueAttribute(bool needsPermission, std::string hookName)
        : cbName(std::move(hookName)), requirePermission(needsPermission) {}

    // An entry as the property's registration describes it (hook name and permission), bound
    // with Init. Null when the component has no such synchronised property.
    static std::shared_ptr<SyncValueAttribute> For(IReplicatedView* view, engine::Component& emitter,
                                                   const std::string& propertyName);

    // Binds the entry when the list is authored.
    void Init(IReplicatedView* v, engine::Component& emitter, const std::string& propertyName);
    // Binds the entry to its view at run time and resolves what is missing.
    void Validate(IReplicatedView* v);

    bool resolved() const { return property.has_value() && parent.alive(); }

    // Sends the current value / sets and sends a new one. True when sent.
    bool SendToServer();
    bool SendToServer(const std::any& newValue);

    // Applies a received value: the hook with (old, new), then the property takes the value
    // (or the held self-synchronising value takes its state). A value of the wrong type is
    // refused with an error and changes nothing; false then.
    bool Synchronize(const NetworkedValue& data);
    bool Synchronize(const std::any& value);
    bool InvokeOnChange(const std::any& oldValue, const std::any& newValue);
    void CallOnChangeMethod(const std::any& oldData, const std::any& newData);

    // The property's current value, boxed; empty when unresolved.
    std::any Get() const;

private:
    bool Allowed() const;
    bool Send(const std::any& value, int32_t ownerId);
    bool Fits(const std::any& value) const;
};
using SyncValueAttributePtr = std::shared_ptr<SyncValueAttribute>;

// A view's list of synchronised properties and the view's operations on it. NetworkView
// holds one and forwards SyncValue, OnSyncValueChange and InjectSnycValues to it.
class SyncValueTable {
public:
    std::vector<SyncValueAttributePtr> entries;

    bool empty() const { return entries.empty(); }
    void ValidateAll(IReplicatedView& view);
    // Appends validated entries / removes the first equal entry of each.
    void Attach(IReplicatedView& view, const std::vector<SyncValueAttributePtr>& more);
    void Detach(const std::vector<SyncValueAttributePtr>& gone);
    // Appends an entry for each named synchronised property the component registers (a name it
    // does not register is passed over), so the view hands received values to it.
    void AttachNamed(IReplicatedView& view, engine::Component& emitter, std::initializer_list<const char*> names);

    bool SyncValue(IReplicatedView& view, const std::string& propertyName);
    bool SyncValue(IReplicatedView& view, const std::string& propertyName, const std::any& valueToSetTo);

    // A received change: the reader stands at the property name (the owner id and object id
    // have been read). Throws WireError on a malformed value.
    void OnSyncValueChange(IReplicatedView& view, MessageReader& reader);
    void OnSyncValueChange(IReplicatedView& view, const SyncVar& syncVar);
    void OnSyncValueChange(IReplicatedView& view, const std::string& nameOfVal, const NetworkedValue& value);
    // A plain value (the in-process server's authority components).
    void OnSyncValueChange(IReplicatedView& view, const std::string& nameOfVal, const std::any& value);

    // Sets the given entries' properties from the view's instantiation data; no hook runs.
    void InjectSnycValues(IReplicatedView& view, const std::vector<SyncValueAttributePtr>& toInject);
};

}  // namespace quelmark
