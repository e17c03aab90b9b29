/*
 * Ties a component's registration as a network listener to its lifetime through a token taken in
 * Awake and released in OnDestroy, and looks up the current match afresh on each call.
 */
#include "net/session/network_static_behaviour.hpp"

#include "engine/reflect.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

Match* NetworkStaticBehaviour::match() const {
    if (!StormvaleNetwork::hasInstance()) return nullptr;
    auto* net = StormvaleNetwork::instance();
    return net ? net->currentMatch().get() : nullptr;
}

MatchPlayerPtr NetworkStaticBehaviour::localPlayer() const { return StormvaleNetwork::localMatchPlayer(); }

void NetworkStaticBehaviour::Awake() { listening_ = StormvaleNetwork::Listen(static_cast<INetworkMessageListener*>(this)); }

// Releasing an empty token does nothing, so this also holds if Awake never ran.
void NetworkStaticBehaviour::OnDestroy() { listening_.Release(); }

}  // namespace quelmark

using QmNetworkStaticBehaviour = quelmark::NetworkStaticBehaviour;
QM_REFLECT(QmNetworkStaticBehaviour) {
    engine::reflect::Type<quelmark::NetworkStaticBehaviour>("NetworkStaticBehaviour").Base<engine::Component>();
}
