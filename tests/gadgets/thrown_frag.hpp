#pragma once
// A frag grenade as a throw spawns it in a match: made as a template is (every component first,
// then the object comes alive) and published as a networked object with the seconds left on
// its fuse ("remainingTime"), so its fuse starts when its networked object is set up. Its
// blast is the explosive's.

#include <functional>
#include <memory>

#include "backend/item_model.hpp"
#include "core/entity.hpp"
#include "engine/gameobject.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/grenades.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"

namespace gadget_test {

// The grenade at `at`, or nullptr when the network manager refuses to spawn it.
inline quelmark::gadgets::FragGrenade* SpawnThrownFrag(
    quelmark::StormvaleNetwork& net, engine::Vector3 at, const std::shared_ptr<quelmark::backend::ExplosiveObject>& explosive,
    float fuse, const std::function<void(quelmark::gadgets::DetonationComponent&)>& configure) {
    auto* go = engine::GameObject::Create("FragTest");
    go->SetActive(false);
    go->transform().SetPosition(at);
    go->AddComponent<quelmark::Entity>();
    go->AddComponent<quelmark::NetworkView>()->objectType = quelmark::StreamObjectType::Throwable;
    auto* grenade = go->AddComponent<quelmark::gadgets::FragGrenade>();
    grenade->explosiveID = explosive;
    if (configure) configure(*grenade);
    go->SetActive(true);
    auto data = std::make_shared<quelmark::NetworkHashtable>();
    data->Add("remainingTime", fuse);
    if (!net.InstantiateObject(go->GetComponent<quelmark::Entity>(), explosive, data)) return nullptr;
    return grenade;
}

}  // namespace gadget_test
