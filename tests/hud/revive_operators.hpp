#pragma once
// Operators for the revive popup's tests: a view of the side with its cached player, health
// (knocked out or standing), the revive popup and, when asked, a live operator controller.

#include <memory>

#include "engine/gameobject.hpp"
#include "hud/touch/popups.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/network_view.hpp"
#include "player/health_component.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"

namespace quelmark::touch::revive_testing {

inline OperatorPopup* ReviveOperator(const char* id, PlayerSide side, bool knockedOut, bool withController = false) {
    auto* go = engine::GameObject::Create(id);
    go->SetActive(false);
    auto* v = go->AddComponent<NetworkView>();
    v->playerID = id;
    v->objectType = StreamObjectType::Operator;
    auto p = std::make_shared<MatchPlayer>();
    p->playerID = id;
    p->side = side;
    v->_currentPlayerCached = p;
    auto* e = go->AddComponent<player::PlayerEntity>();
    e->healthComponent = engine::Ref<player::HealthComponent>(go->AddComponent<player::HealthComponent>());
    e->healthComponent->SetIsKnockedOut(knockedOut);
    if (withController) e->operatorNetwork = engine::Ref<player::OperatorController>(go->AddComponent<player::OperatorController>());
    auto* popup = go->AddComponent<OperatorPopup>();
    popup->playerEntity = engine::Ref<player::PlayerEntity>(e);
    go->SetActive(true);
    return popup;
}

}  // namespace quelmark::touch::revive_testing
