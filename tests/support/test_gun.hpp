#pragma once
// A gun as the layers below the held-item code see one: a held item that answers as a gun,
// with its muzzle, and records the skin calls the item model makes.

#include <memory>
#include <vector>

#include "core/services/weapon_services.hpp"
#include "engine/reflect.hpp"

namespace quelmark::testing {

class TestGun : public HeldItem {
public:
    engine::Ref<engine::Transform> tracerExitPosition;
    int defaultSkinCalls = 0;
    std::vector<std::shared_ptr<ItemObjectBase>> cosmeticsSet;

    bool isGun() const override { return true; }
    engine::Transform* GunMuzzle() const override { return tracerExitPosition.get(); }
    void ChangeToDefaultSkin() override { ++defaultSkinCalls; }
    void SetCosmetic(std::shared_ptr<ItemObjectBase> cosmetic) override { cosmeticsSet.push_back(std::move(cosmetic)); }
    const char* typeName() const override { return "TestGun"; }
};

// Lets data files name the test gun ("TestGun"); its fields are those of HeldItem.
inline void RegisterTestGun() {
    static const bool once = (engine::reflect::Type<TestGun>("TestGun").Base<HeldItem>(), true);
    (void)once;
}

}  // namespace quelmark::testing
