/*
 * Passes messages between the client connected to the scripted server and a simulated peer,
 * translating request tags into response tags. Pump fills the peer's inbox from what the transport
 * received, and PeerSends goes the other way.
 */
#include "net/support/relay_game_server.hpp"

namespace testing_support {

using namespace quelmark;
using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;

std::optional<RS> RelayGameServer::RelayedAs(RQ request) {
    switch (request) {
        case RQ::SyncCustomValues: return RS::SyncCustomValues;
        case RQ::RPC: return RS::RPC;
        case RQ::SendSnycValue: return RS::ReceivedSyncValue;
        default: return std::nullopt;
    }
}

void RelayGameServer::Pump() {
    auto received = server_.transport().received();
    // seen_ persists between calls, so each message is examined once. This relies on the
    // transport's list only growing.
    for (; seen_ < received.size(); ++seen_) {
        const platform::net::Message& m = received[seen_].message;
        if (m.isCommand()) continue;
        auto as = RelayedAs(static_cast<RQ>(m.tag));
        if (!as) continue;
        // An owner id of 0 stands for a header without one.
        inbox_.push_back({*as, m.hasOwner() ? m.ownerId : 0, m.payload});
    }
}

bool RelayGameServer::PeerSends(RQ tag, const MessageWriter& payload) {
    auto as = RelayedAs(tag);
    if (!as) return false;
    if (!server_.Send(*as, payload)) return false;
    // Counts only what the server accepted for sending.
    ++toClient_;
    return true;
}

std::vector<RelayGameServer::Relayed> RelayGameServer::PeerReceived(RS tag) const {
    std::vector<Relayed> out;
    for (const auto& r : inbox_)
        if (r.tag == tag) out.push_back(r);
    return out;
}

}  // namespace testing_support
