#pragma once
// Remote procedure calls: a component's remote method is called by name through its
// object's view. The call runs on the calling client at once when its target set includes it
// (ToAll, ToTeam; never a server-parsed method), and travels as game request RPC (20); a
// received RPC (response 20) runs every entry of the view's list with that name, in order.
//
// The methods are those registered with Replicated<T>::RemoteMethod (net/replication/replication_registry.hpp).
// A received name selects only an entry of the view's list; the decoded parameters are checked
// against the method's parameter types before it is called.

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/replication/replication_records.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/networked_value.hpp"

namespace quelmark {

enum class RPCTypes : uint16_t { ToAll = 0, ToMasterClient = 1, ToSpecifiedPlayer = 2, ToTeam = 3 };

// Wire: playerID, gameobjectID (16 bytes), methodName, itemValues (int32 count, then each
// networked value), rpc uint16.
class RPCEvent : public NetworkBaseClass {
public:
    std::string methodName;
    std::vector<std::shared_ptr<NetworkedValue>> itemValues;
    RPCTypes rpc = RPCTypes::ToAll;

    RPCEvent() = default;
    // Owner id and Guid from the spawn record; each parameter wrapped (unsupported ones are
    // logged and left out).
    RPCEvent(const NetworkedObject& nObj, std::string method, const std::vector<std::any>& parameters, RPCTypes rpcType);

    // Appends the value when networked values support it; otherwise logs an error and skips
    // it (the receiving side will then refuse the call for its parameter count).
    RPCEvent& InjectParameter(const std::any& value);

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        NetworkBaseClass::Fields(s);
        s("methodName", methodName);
        s.Custom(
            "itemValues",
            [&](MessageWriter& w) {
                // A null or empty value writes nothing, so the count covers only the values
                // that are written: the receiver reads exactly that many.
                int32_t written = 0;
                for (const auto& v : itemValues)
                    if (v && v->Value.has_value()) ++written;
                w.Write(written);
                for (const auto& v : itemValues)
                    if (v && v->Value.has_value()) v->Serialize(w);
            },
            [&](MessageReader& r) {
                int32_t n = r.ReadCount(4);  // a networked value takes at least its type name's count
                itemValues.clear();
                itemValues.reserve(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) {
                    auto v = std::make_shared<NetworkedValue>();
                    v->Deserialize(r);
                    itemValues.push_back(std::move(v));
                }
            });
        s.Enum("rpc", rpc, kU16, RPCTypes::ToAll, RPCTypes::ToTeam);
    }
};
using RPCEventPtr = std::shared_ptr<RPCEvent>;

// One remote method of one component, as a view's list holds it.
class DRPC {
public:
    bool serverParsesParameter = false;
    engine::Ref<engine::Component> component;
    std::optional<ResolvedMethod> info;  // none until validated
    int32_t paramCount = 0;
    std::string methodName;

    DRPC() = default;
    explicit DRPC(bool serverParses) : serverParsesParameter(serverParses) {}
    DRPC(engine::Component& c, std::string name, bool serverParses = false)
        : serverParsesParameter(serverParses), component(&c), methodName(std::move(name)) {}

    // An entry as the method's registration describes it (server-parsed or not), unresolved.
    // Null when the component has no such remote method.
    static std::shared_ptr<DRPC> For(engine::Component& c, const std::string& name);

    // Resolves info and paramCount against the registry (none and 0 when not found).
    void Validate(IReplicatedView* view);
    bool resolved() const { return info.has_value(); }
};
using DRPCPtr = std::shared_ptr<DRPC>;

// A view's list of remote methods and the view's operations on it. NetworkView holds one and
// forwards RPC and OnRPC to it.
class RemoteMethodTable {
public:
    std::vector<DRPCPtr> entries;

    bool empty() const { return entries.empty(); }
    void ValidateAll(IReplicatedView& view);
    void Attach(IReplicatedView& view, const std::vector<DRPCPtr>& more);
    void Detach(const std::vector<DRPCPtr>& gone);

    // Issues a call. Without a resolved entry of that name: false, nothing run or sent. A
    // parameter of a type networked values cannot carry: an error, false, nothing run or
    // sent. Otherwise runs it here first for ToAll and ToTeam (unless server-parsed), then
    // sends it; true when it was sent (false without a game-server connection, even though
    // the local run happened).
    bool RPC(IReplicatedView& view, const std::string& methodName, RPCTypes sendTo,
             const std::vector<std::any>& parameters = {}, int32_t playerID = 0);

    // Runs the matching entries in list order. A parameter count or type that does not fit
    // an entry logs "Parameters parsed to the rpc <name> aren't valid!" and ends the walk; an
    // exception of a method is swallowed and the walk goes on. A name the view does not know
    // is logged and ignored.
    void OnRPC(IReplicatedView& view, const RPCEvent& rpcEvent, bool fromServer);
};

}  // namespace quelmark
