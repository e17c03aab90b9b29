#pragma once
// A bot's character synchroniser: the client that runs the bot records and sends its movement
// and every other client follows it. The runner can change during the bot's life; the bot view
// calls OnAgentOwnerChanged each time, which swaps recording and stepping.

#include "engine/nav_agent.hpp"
#include "net/replication/transform_sync.hpp"

namespace quelmark {

class AIAgentControllerNetwork : public CharacterControllerNetwork, public IBotRunnerListener {
public:
    // The bot view and navigation agent of the object, fetched again whenever the cache is empty.
    INetworkStreamView* aiView() const;
    engine::NavMeshAgent* agent() const;

    // A state setting's speed; else, when another client runs the bot, the received speed;
    // else the navigation agent's speed.
    float velocity() const override;
    void SetVelocity(float v) override { CharacterControllerNetwork::SetVelocity(v); }

    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void OnAgentOwnerChanged() override;

private:
    mutable engine::Ref<engine::NavMeshAgent> m_agent;
};

}  // namespace quelmark
