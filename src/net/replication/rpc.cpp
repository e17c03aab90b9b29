/*
 * Issues remote procedure calls from a view and runs the ones that arrive. Entries enter a view's
 * table unresolved, and Validate binds them to the registry; until then they can be neither issued
 * nor run. RPC builds a record, runs it locally through OnRPC where the target set asks for that,
 * and then hands it to the network service. OnRPC serves both local and received calls, and its
 * fromServer flag decides whether server-parsed entries take part.
 */
#include "net/replication/rpc.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"
#include "net/wire/fields.hpp"

namespace quelmark {

namespace {

// RPC, game request 20.
constexpr uint16_t kRpcTag = 20;

bool RunsLocally(RPCTypes t) { return t == RPCTypes::ToAll || t == RPCTypes::ToTeam; }

}  // namespace

// ---------------------------------------------------------------- RPCEvent

RPCEvent::RPCEvent(const NetworkedObject& nObj, std::string method, const std::vector<std::any>& parameters,
                   RPCTypes rpcType)
    : NetworkBaseClass(nObj.playerID, nObj.gameobjectID), methodName(std::move(method)), rpc(rpcType) {
    // An unsupported parameter is logged and dropped here, so three parameters with one
    // unsupported leave two values in the record. RemoteMethodTable::RPC instead gives up the
    // whole call.
    for (const auto& p : parameters) InjectParameter(p);
}

RPCEvent& RPCEvent::InjectParameter(const std::any& value) {
    if (NetworkedValue::IsSupported(value)) itemValues.push_back(std::make_shared<NetworkedValue>(value));
    else
        engine::Debug::LogErrorf("A parameter of type {} can't be added to the rpc {}: the type isn't supported",
                                 wire_args::DescribeType(value), methodName);
    return *this;
}

QM_WIRE_FIELDS(RPCEvent)

// ---------------------------------------------------------------- DRPC

std::shared_ptr<DRPC> DRPC::For(engine::Component& c, const std::string& name) {
    auto m = replication::FindRemoteMethod(c, name);
    if (!m) return nullptr;
    return std::make_shared<DRPC>(c, name, m->serverParsesParameter);
}

// Can be repeated: a lost component or unknown name clears an earlier result. A paramCount of 0
// also fits a method without parameters, so resolved() is what tells the two apart. The
// server-parsed flag is left as the entry was built.
void DRPC::Validate(IReplicatedView*) {
    engine::Component* c = component.get();
    info = c ? replication::FindRemoteMethod(*c, methodName) : std::nullopt;
    paramCount = info ? static_cast<int32_t>(info->paramCount()) : 0;
}

// ---------------------------------------------------------------- RemoteMethodTable

void RemoteMethodTable::ValidateAll(IReplicatedView& view) {
    for (auto& e : entries)
        if (e) e->Validate(&view);
}

// Validates only the new entries. Nothing filters duplicates, so an entry attached twice is listed
// twice and runs twice per call.
void RemoteMethodTable::Attach(IReplicatedView& view, const std::vector<DRPCPtr>& more) {
    for (const auto& e : more) {
        if (e) e->Validate(&view);
        entries.push_back(e);
    }
}

void RemoteMethodTable::Detach(const std::vector<DRPCPtr>& gone) {
    for (const auto& e : gone) {
        // Compares pointers, not names, and removes one occurrence for each element of gone; an
        // entry attached twice has to be detached twice.
        auto it = std::find(entries.begin(), entries.end(), e);
        if (it != entries.end()) entries.erase(it);
    }
}

bool RemoteMethodTable::RPC(IReplicatedView& view, const std::string& methodName, RPCTypes sendTo,
                            const std::vector<std::any>& parameters, int32_t playerID) {
    const DRPC* entry = nullptr;
    for (const auto& e : entries) {
        // The first resolved entry with this name decides whether the call counts as
        // server-parsed.
        if (e && e->resolved() && e->methodName == methodName) {
            entry = e.get();
            break;
        }
    }
    if (!entry) return false;
    bool serverParsed = entry->serverParsesParameter;

    auto record = std::make_shared<RPCEvent>();
    record->methodName = methodName;
    record->rpc = sendTo;
    record->gameobjectID = view.currentObjectID();
    record->playerID = view.currentPlayerID();
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (!NetworkedValue::IsSupported(parameters[i])) {
            engine::Debug::LogErrorf("Parameter {} given to the rpc {} on {} can't be sent: a value of type {} isn't supported",
                                     i, methodName, view.viewObjectName(), wire_args::DescribeType(parameters[i]));
            return false;
        }
        record->itemValues.push_back(std::make_shared<NetworkedValue>(parameters[i]));
    }

    // The local run reports nothing back: if the parameters do not fit, OnRPC logs that and the
    // record is still sent.
    if (RunsLocally(sendTo) && !serverParsed) OnRPC(view, *record, false);

    IReplicationNetwork* net = ReplicationNetwork();
    // The playerID argument goes to the network service beside the record, whose own playerID
    // field holds the view's current player.
    return net && net->SendGameRecord(kRpcTag, record, true, true, playerID);
}

void RemoteMethodTable::OnRPC(IReplicatedView& view, const RPCEvent& rpcEvent, bool fromServer) {
    static const std::any kNothing;
    std::vector<const std::any*> values;
    values.reserve(rpcEvent.itemValues.size());
    // A null item becomes an empty value instead of being skipped, so later parameters keep their
    // positions and the count stays the same. The pointers borrow from rpcEvent.
    for (const auto& v : rpcEvent.itemValues) values.push_back(v ? &v->Value : &kNothing);

    bool known = false;
    // The copy also shares ownership, so an entry detached during the walk stays alive and still
    // runs, while one attached during it waits for the next call.
    auto copy = entries;  // a method may attach or detach entries
    for (const auto& e : copy) {
        if (!e || !e->resolved() || e->methodName != rpcEvent.methodName) continue;
        // Set before the server-parsed check, so a local call that skips such an entry does not
        // log the name as unknown.
        known = true;
        if (!fromServer && e->serverParsesParameter) continue;
        // One value for a method with two parameters stops here. Entries earlier in the list have
        // already run and are not undone.
        if (static_cast<int32_t>(values.size()) != e->paramCount) {
            engine::Debug::LogError("Parameters parsed to the rpc " + rpcEvent.methodName + " aren't valid!");
            return;
        }
        engine::Component* c = e->component.get();
        if (!c) continue;
        InvokeResult result = InvokeResult::Ok;
        try {
            result = replication::Invoke(*e->info, *c, values);
        } catch (...) {
            // A remote method that throws does not stop the others.
            continue;
        }
        // NoTarget is not treated as an error, and the walk moves on to the next entry.
        if (result == InvokeResult::BadArguments) {
            engine::Debug::LogError("Parameters parsed to the rpc " + rpcEvent.methodName + " aren't valid!");
            return;
        }
    }
    if (!known)
        engine::Debug::LogWarning("Received the rpc " + rpcEvent.methodName + " for " + view.viewObjectName() +
                                  ", which has no such remote method; it is ignored");
}

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kRpcRecords[] = {
    DescribeRecord<RPCEvent>("RPCEvent"),
};

void RegisterRpcRecordClasses() { DeriveRecords(kRpcRecords); }

}  // namespace quelmark

QM_REFLECT(QmRpcNames) { quelmark::ReflectRecords(quelmark::kRpcRecords); }
