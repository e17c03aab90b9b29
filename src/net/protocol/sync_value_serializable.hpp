#pragma once
// What a record that synchronises itself needs of replication, kept below the protocol records
// so a protocol record (the progression a match result carries) can be one: the view interface
// the remote-method and synchronised-value tables work on, a handle to a view that notices the
// end of its object, and the base of values that synchronise themselves as a whole.
//
// The tables themselves and Synchronize() are replication's (net/replication/sync_values.*):
// code that calls Synchronize() links the replication role.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/object.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

class RemoteMethodTable;
class SyncValueTable;

// A networked object's view as the remote-method and synchronised-value tables need it.
// NetworkView implements it; the implementer is an engine object (its life ends the view).
class IReplicatedView {
public:
    virtual ~IReplicatedView() = default;
    virtual engine::Object& viewObject() = 0;
    // Owner's backend id (the match id for a server object), object id, owner's numeric id.
    virtual const std::string& currentPlayerID() const = 0;
    virtual Guid currentObjectID() const = 0;
    virtual int32_t currentPlayerIDHash() const = 0;
    // May this client change the object's synchronised values.
    virtual bool AllowChangingSyncValues() const = 0;
    // The name of the view's scene object, for log lines.
    virtual std::string viewObjectName() const = 0;
    // The spawn data (also the latest value of every synchronised property), or none.
    virtual NetworkHashtable* viewInstantiationData() = 0;
    virtual RemoteMethodTable& remoteMethods() = 0;
    virtual SyncValueTable& syncValues() = 0;
};

// A view handle that notices the end of the view's object.
class ViewHandle {
public:
    ViewHandle() = default;
    ViewHandle(IReplicatedView* view) { Set(view); }  // NOLINT: implicit on purpose
    void Set(IReplicatedView* view) {
        view_ = view;
        life_ = view ? engine::Ref<engine::Object>(&view->viewObject()) : engine::Ref<engine::Object>();
    }
    IReplicatedView* get() const { return life_.alive() ? view_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ViewHandle& o) const { return get() == o.get(); }

private:
    IReplicatedView* view_ = nullptr;
    engine::Ref<engine::Object> life_;
};

// Base of values that synchronise themselves as a whole.
class SyncValueSerializable : public ISerializable, public NetworkedValueMarked {
public:
    ViewHandle view;
    std::string propertyName;

    SyncValueSerializable() = default;
    SyncValueSerializable(IReplicatedView* v, std::string name) : view(v), propertyName(std::move(name)) {}

    void UpdateViewAndPropertyName(IReplicatedView* v, std::string name) {
        view.Set(v);
        propertyName = std::move(name);
    }
    // Sends itself as the view's synchronised value of propertyName; false without a view.
    bool Synchronize();

    // Takes over the state of another instance in place (nothing when value is none or of
    // another class).
    virtual void UpdateValue(const SyncValueSerializable* value) = 0;
};

}  // namespace quelmark
