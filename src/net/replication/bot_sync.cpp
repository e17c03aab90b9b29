/*
 * Decides whether this client's copy of a bot records or steps, and which speed it reports.
 * Spawning and a change of runner both end in OnAgentOwnerChanged, which stops both routines
 * before it starts one.
 */
#include "net/replication/bot_sync.hpp"

#include "engine/reflect.hpp"

namespace quelmark {

INetworkStreamView* AIAgentControllerNetwork::aiView() const { return view(); }

engine::NavMeshAgent* AIAgentControllerNetwork::agent() const {
    if (!m_agent) m_agent = GetComponent<engine::NavMeshAgent>();
    return m_agent.get();
}

float AIAgentControllerNetwork::velocity() const {
    float s;
    if (StateSpeed(s)) return s;
    auto* v = aiView();
    if (!(v && v->isLocalClientMaintaining())) return receivedVelocity();
    auto* a = agent();
    return a ? a->velocity().magnitude() : 0.0f;
}

void AIAgentControllerNetwork::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    // The base call comes first: it empties the queues and resets the tick, but starts no routine
    // for a bot view, so the choice is made afterwards.
    CharacterControllerNetwork::ObjectInstantiated(instantiationData);
    OnAgentOwnerChanged();
}

void AIAgentControllerNetwork::OnAgentOwnerChanged() {
    StopQueueAndStepRoutines();
    auto* v = aiView();
    if (v && v->isLocalClientMaintaining()) {
        // Recording does not consume these snapshots, so they would still be waiting, out of date,
        // if this client went back to stepping.
        clientMovePositions.clear();
        StartRecording();
    } else {
        playerInterpolationData.clear();
        StartStepping();
    }
}

}  // namespace quelmark

using QmAIAgentControllerNetwork = quelmark::AIAgentControllerNetwork;
QM_REFLECT(QmAIAgentControllerNetwork) {
    engine::reflect::Type<quelmark::AIAgentControllerNetwork>("AIAgentControllerNetwork")
        .Base<quelmark::CharacterControllerNetwork>();
}
