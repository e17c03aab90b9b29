/*
 * Keeps named component properties in step between a local object and its remote copies. A
 * SyncValueTable holds a view's entries, and an entry ties one property of a component to an
 * optional change hook. A local change runs from SyncValue to the entry's SendToServer, which
 * checks permission, calls the hook and sends a SyncVar. A received change runs from
 * OnSyncValueChange to Synchronize, which checks the type, calls the hook and stores the value.
 * InjectSnycValues fills properties from the view's instantiation data, with no hook call and no
 * send. Entries need a view and a resolved property before they can send.
 */
#include "net/replication/sync_values.hpp"

#include <algorithm>
#include <exception>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"
#include "net/wire/fields.hpp"

namespace quelmark {

namespace {

// SendSnycValue, game request 25.
constexpr uint16_t kSendSyncValueTag = 25;

std::string ObjectNameOf(const engine::Ref<engine::Component>& c) {
    auto* p = c.get();
    return p ? p->gameObject().GetName() : std::string("(destroyed)");
}

std::string ViewName(const ViewHandle& v) {
    auto* p = v.get();
    return p ? p->viewObjectName() : std::string("(no view)");
}

// Null for a value that is no record, for a null record and for a record of another class, so
// callers can use the result as the test for self-synchronising values.
SyncValueSerializable* AsSelfSynchronising(const std::any& v) {
    if (auto* r = std::any_cast<RecordPtr>(&v)) return dynamic_cast<SyncValueSerializable*>(r->get());
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- SyncValueSerializable

bool SyncValueSerializable::Synchronize() {
    // The record doesn't send itself: it asks its view's table for the entry of its name, and that
    // entry reads the property and sends what it holds.
    IReplicatedView* v = view.get();
    if (!v) return false;
    return v->syncValues().SyncValue(*v, propertyName);
}

// ---------------------------------------------------------------- SyncVar

std::string SyncVar::ToString() const { return value ? wire_args::FormatValue(value->Value) : std::string(); }

QM_WIRE_FIELDS(SyncVar)

// ---------------------------------------------------------------- SyncValueAttribute

std::shared_ptr<SyncValueAttribute> SyncValueAttribute::For(IReplicatedView* view, engine::Component& emitter,
                                                            const std::string& propertyName) {
    SyncPropertyPtr info = replication::FindSyncPropertyInfo(emitter, propertyName);
    // An unknown property gives null rather than an unbound entry; AttachNamed relies on this to
    // leave such names out.
    if (!info) return nullptr;
    auto entry = std::make_shared<SyncValueAttribute>(info->requirePermission, info->hookName);
    entry->Init(view, emitter, propertyName);
    return entry;
}

void SyncValueAttribute::Init(IReplicatedView* v, engine::Component& emitter, const std::string& propertyName) {
    parent = &emitter;
    view.Set(v);
    nameOfProperty = propertyName;
    if (!cbName.empty()) {
        onChangeCb = replication::FindHook(emitter, cbName);
        if (onChangeCb) {
            // A hook takes either (old, new) or (name, old, new). With n == 3 the flag is set and
            // CallOnChangeMethod puts the property name in front.
            size_t n = onChangeCb->paramCount();
            if (n != 2 && n != 3) {
                engine::Debug::LogError("Parameter amount for callback " + cbName + " isn't valid");
                onChangeCb.reset();
                return;
            }
            parsePropertyNameAsWellToCb = n == 3;
        }
    }
    property = replication::FindSyncProperty(emitter, nameOfProperty);
}

void SyncValueAttribute::Validate(IReplicatedView* v) {
    view.Set(v);
    engine::Component* c = parent.get();
    if (!c) return;
    // A property that is already resolved is kept; the lookup is repeated just for an entry still
    // without one.
    if (!property) property = replication::FindSyncProperty(*c, nameOfProperty);
    if (!onChangeCb && !cbName.empty()) onChangeCb = replication::FindHook(*c, cbName);
}

std::any SyncValueAttribute::Get() const {
    engine::Component* c = parent.get();
    // An empty value stands for both a component that is gone and a property that was not
    // resolved.
    if (!c || !property) return {};
    return replication::Get(*property, *c);
}

bool SyncValueAttribute::Fits(const std::any& value) const {
    if (!property || !property->info) return false;
    // Tries the conversion to the property's type without storing anything, so a value can be
    // turned down before the hook or the setter sees it. A type with no converter fits nothing.
    wire_args::Converter convert = wire_args::Find(property->info->type);
    return convert && convert(value) != nullptr;
}

bool SyncValueAttribute::Allowed() const {
    // Any one of three things is enough: the entry asks for no permission, the view allows
    // changes, or the match is offline. Without a view the offline check still decides.
    if (!requirePermission) return true;
    IReplicatedView* v = view.get();
    if (v && v->AllowChangingSyncValues()) return true;
    IReplicationNetwork* net = ReplicationNetwork();
    return net && net->isOfflineMatch();
}

bool SyncValueAttribute::Send(const std::any& value, int32_t ownerId) {
    IReplicatedView* v = view.get();
    if (!v) return false;
    // Checked before the value is wrapped, so an unsupported type ends in a logged error and false
    // instead of a record that can't be written.
    if (!NetworkedValue::IsSupported(value)) {
        engine::Debug::LogErrorf("Couldnt send syncValue {} of {}: a value of type {} can't be sent", nameOfProperty,
                                 v->viewObjectName(), wire_args::DescribeType(value));
        return false;
    }
    IReplicationNetwork* net = ReplicationNetwork();
    if (!net) return false;
    // The receiver finds the property by object id and name, which is why no record can be built
    // once the view is gone.
    auto record = std::make_shared<SyncVar>(v->currentPlayerID(), v->currentObjectID(), nameOfProperty,
                                            std::make_shared<NetworkedValue>(value));
    return net->SendGameRecord(kSendSyncValueTag, record, true, true, ownerId);
}

bool SyncValueAttribute::SendToServer() {
    if (!resolved()) return false;
    if (!Allowed()) {
        engine::Debug::LogWarning("Couldnt update syncValue for " + nameOfProperty +
                                  ", because it requires permission from " + ViewName(view));
        return false;
    }
    std::any current = Get();
    // The property isn't written here, so the hook gets the present value as both old and new. It
    // runs before the send, so it has been called even when the send then fails.
    CallOnChangeMethod(current, current);
    return Send(current, 0);
}

bool SyncValueAttribute::SendToServer(const std::any& newValue) {
    if (!resolved()) return false;
    // Permission first: a refused change leaves the local value as it was, so the local and
    // the remote copies never diverge.
    if (!Allowed()) {
        engine::Debug::LogWarningf("Couldnt update syncValue for {} to {}, because it requires permission from {}",
                                   nameOfProperty, wire_args::FormatValue(newValue), ViewName(view));
        return false;
    }
    std::any oldValue;
    // A getter that throws costs only the old value: the hook then gets an empty one, and the
    // change still goes ahead.
    try {
        oldValue = Get();
    } catch (const std::exception&) {
        oldValue.reset();
    }
    // Fits comes first and short-circuits, so the setter isn't called with a value that can't be
    // converted. On either failure the hook isn't called and nothing is sent.
    if (!Fits(newValue) || !replication::Set(*property, *parent.get(), newValue)) {
        engine::Debug::LogErrorf("Tried to update value for {} with wrong value: {}", nameOfProperty,
                                 wire_args::FormatValue(newValue));
        return false;
    }
    // The hook runs after the property was set, so reading the property inside it gives the new
    // value. For received values InvokeOnChange uses the opposite order.
    CallOnChangeMethod(oldValue, newValue);
    // Looked up after the hook, which may have ended the view. The 0 is then never sent, because
    // Send returns false without a view.
    IReplicatedView* v = view.get();
    return Send(newValue, v ? v->currentPlayerIDHash() : 0);
}

bool SyncValueAttribute::Synchronize(const NetworkedValue& data) { return Synchronize(data.Value); }

bool SyncValueAttribute::Synchronize(const std::any& value) {
    if (!resolved()) return false;
    // A received value that doesn't fit is dropped before the hook, so the property keeps its
    // value. This path sends nothing itself, so applying a value doesn't echo it back.
    if (!Fits(value)) {
        engine::Debug::LogErrorf("The value received for the synchronised value {} of {} isn't valid: {}", nameOfProperty,
                                 ViewName(view), wire_args::DescribeType(value));
        return false;
    }
    return InvokeOnChange(Get(), value);
}

bool SyncValueAttribute::InvokeOnChange(const std::any& oldValue, const std::any& newValue) {
    if (!resolved()) return false;
    // Called before the value is stored, so a hook that reads the property still sees the old one.
    CallOnChangeMethod(oldValue, newValue);
    // A self-synchronising record is updated in place and the property isn't set, so other holders
    // of the record see the change too. UpdateValue gets a null pointer when the new value is no
    // such record. The record stays alive through oldValue even if the hook replaces the property.
    if (SyncValueSerializable* held = AsSelfSynchronising(oldValue)) {
        held->UpdateValue(AsSelfSynchronising(newValue));
        return true;
    }
    return replication::Set(*property, *parent.get(), newValue);
}

void SyncValueAttribute::CallOnChangeMethod(const std::any& oldData, const std::any& newData) {
    engine::Component* c = parent.get();
    if (!onChangeCb || !c) return;
    // The arguments are passed as pointers, so the name needs a std::any that lives until Invoke
    // returns.
    std::any name = nameOfProperty;
    std::vector<const std::any*> args;
    if (parsePropertyNameAsWellToCb) args = {&name, &oldData, &newData};
    else args = {&oldData, &newData};
    // A failed call is only logged; the callers go on to store or send the value.
    if (replication::Invoke(*onChangeCb, *c, args) != InvokeResult::Ok)
        engine::Debug::LogErrorf("Parameters parsed to the callback {} of {} aren't valid!", cbName, nameOfProperty);
}

// ---------------------------------------------------------------- SyncValueTable

void SyncValueTable::ValidateAll(IReplicatedView& view) {
    for (auto& e : entries)
        if (e) e->Validate(&view);
}

void SyncValueTable::Attach(IReplicatedView& view, const std::vector<SyncValueAttributePtr>& more) {
    // Null entries are stored as well, which is why the loops over the table test each entry
    // first. Nothing is checked for duplicates.
    for (const auto& e : more) {
        if (e) e->Validate(&view);
        entries.push_back(e);
    }
}

void SyncValueTable::AttachNamed(IReplicatedView& view, engine::Component& emitter,
                                 std::initializer_list<const char*> names) {
    std::vector<SyncValueAttributePtr> found;
    for (const char* name : names)
        if (auto entry = SyncValueAttribute::For(&view, emitter, name)) found.push_back(std::move(entry));
    Attach(view, found);
}

void SyncValueTable::Detach(const std::vector<SyncValueAttributePtr>& gone) {
    for (const auto& e : gone) {
        // Removes one occurrence for each time an entry is listed: with A, B, A in the table,
        // detaching A once leaves B, A. An entry that isn't there is ignored.
        auto it = std::find(entries.begin(), entries.end(), e);
        if (it != entries.end()) entries.erase(it);
    }
}

namespace {
template <class List>
bool HasEntryNamed(const List& entries, const std::string& propertyName) {
    // An entry whose property isn't resolved doesn't count, the same test as in the loops that
    // follow a call to this.
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& e) { return e && e->property && e->nameOfProperty == propertyName; });
}
}  // namespace

bool SyncValueTable::SyncValue(IReplicatedView& view, const std::string& propertyName) {
    if (entries.empty()) {
        engine::Debug::LogWarning("Couldn't set SyncValue " + propertyName + " on " + view.viewObjectName() +
                                  ", because there are no syncValues on this View");
        return false;
    }
    // Copied only when an entry of the name is there (a send may change the table).
    if (!HasEntryNamed(entries, propertyName)) {
        engine::Debug::LogWarningf("Couldnt not find {} on {}", propertyName, view.viewObjectName());
        return false;
    }
    // The copy shares the entries, so one that is detached during the send stays alive until the
    // loop ends.
    auto copy = entries;
    for (auto& e : copy) {
        if (!e || !e->property || e->nameOfProperty != propertyName) continue;
        try {
            // The first matching entry that returns settles the result, even with false. Only an
            // exception moves on to the next entry of the same name.
            return e->SendToServer();
        } catch (const std::exception& ex) {
            engine::Debug::LogException(ex);
        }
    }
    // A match was found above, so getting here means that a matching entry threw and none returned
    // a result.
    engine::Debug::LogWarningf("Couldnt not find {} on {}", propertyName, view.viewObjectName());
    return false;
}

bool SyncValueTable::SyncValue(IReplicatedView& view, const std::string& propertyName, const std::any& valueToSetTo) {
    if (entries.empty()) {
        engine::Debug::LogWarningf(
            "Couldn't set SyncValue {} with value {} on {}, because there are no syncValues on this View", propertyName,
            wire_args::FormatValue(valueToSetTo), view.viewObjectName());
        return false;
    }
    if (!HasEntryNamed(entries, propertyName)) {
        engine::Debug::LogWarningf("Couldnt not find {} on {}", propertyName, view.viewObjectName());
        return false;
    }
    auto copy = entries;
    for (auto& e : copy) {
        if (!e || !e->property || e->nameOfProperty != propertyName) continue;
        try {
            // As in the form without a value, a refusal such as missing permission returns false
            // at once and no further entry is tried.
            return e->SendToServer(valueToSetTo);
        } catch (const std::exception& ex) {
            engine::Debug::LogException(ex);
        }
    }
    engine::Debug::LogWarningf("Couldnt not find {} on {}", propertyName, view.viewObjectName());
    return false;
}

void SyncValueTable::OnSyncValueChange(IReplicatedView& view, MessageReader& reader) {
    // The name comes before the value on the wire, so these reads can't change places.
    std::string name = reader.ReadString();
    NetworkedValue value;
    value.Deserialize(reader);
    OnSyncValueChange(view, name, value);
}

void SyncValueTable::OnSyncValueChange(IReplicatedView& view, const SyncVar& syncVar) {
    // Stands in for a SyncVar without a value, so the path below gets an empty value instead of a
    // null pointer; Fits then decides whether the property takes it.
    static const NetworkedValue kNothing;
    OnSyncValueChange(view, syncVar.propertyName, syncVar.value ? *syncVar.value : kNothing);
}

void SyncValueTable::OnSyncValueChange(IReplicatedView& view, const std::string& nameOfVal, const NetworkedValue& value) {
    OnSyncValueChange(view, nameOfVal, value.Value);
}

void SyncValueTable::OnSyncValueChange(IReplicatedView& view, const std::string& nameOfVal, const std::any& value) {
    bool known = false;
    auto copy = entries;  // a hook may attach or detach entries
    for (auto& e : copy) {
        if (!e || !e->property || e->nameOfProperty != nameOfVal) continue;
        // Set before the outcome is known: a value the entry rejects is reported by Synchronize,
        // and the warning below is kept for names with no entry. Unlike SyncValue, this loop goes
        // on to every matching entry.
        known = true;
        e->Synchronize(value);
    }
    if (!known)
        engine::Debug::LogWarning("Received the synchronised value " + nameOfVal + " for " + view.viewObjectName() +
                                  ", which has no such synchronised property; it is ignored");
}

void SyncValueTable::InjectSnycValues(IReplicatedView& view, const std::vector<SyncValueAttributePtr>& toInject) {
    for (const auto& e : toInject) {
        if (!e) {
            engine::Debug::LogError("Oh, " + view.viewObjectName() + " has a null Sync Value!");
            continue;
        }
        if (!e->property || !e->parent.alive()) {
            engine::Debug::LogError("the property is null on inject sync values: " + ObjectNameOf(e->parent));
            continue;
        }
        NetworkHashtable* data = view.viewInstantiationData();
        if (!data) {
            engine::Debug::LogError("Somehow, even though we checked before... instantiation data is null: " +
                                    view.viewObjectName());
            continue;
        }
        std::any stored;
        // A name without stored data is normal: the property keeps its current value and nothing
        // is logged.
        if (!data->TryGetValue(e->nameOfProperty, stored)) continue;
        try {
            // A self-synchronising record needs its view and property name for Synchronize to find
            // its entry, so it gets them before the property receives it.
            if (SyncValueSerializable* s = AsSelfSynchronising(stored)) s->UpdateViewAndPropertyName(&view, e->nameOfProperty);
            if (!replication::Set(*e->property, *e->parent.get(), stored))
                engine::Debug::LogErrorf("The stored value of the synchronised value {} of {} isn't valid: {}",
                                         e->nameOfProperty, view.viewObjectName(), wire_args::DescribeType(stored));
        } catch (const std::exception& ex) {
            // Caught for each entry, so one failing setter doesn't keep the remaining properties
            // from being filled.
            engine::Debug::LogException(ex);
        }
    }
}

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kSyncValueRecords[] = {
    DescribeRecord<SyncVar>("SyncVar"),
};

void RegisterSyncValueRecordClasses() { DeriveRecords(kSyncValueRecords); }

}  // namespace quelmark

QM_REFLECT(QmSyncValuesNames) { quelmark::ReflectRecords(quelmark::kSyncValueRecords); }
