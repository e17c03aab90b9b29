/*
 * Gives each test a clean pool table and asset loader, and offers helpers to build identities and
 * to read pool sizes and reference counts.
 */
#pragma once
// Shared set-up of the pooling tests: assets from tests/data/pooling, an empty pool table.

#include <memory>
#include <string>

#include "core/pooling.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/assets.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"
#include "support/test_gun.hpp"

namespace pooling_test {

class PoolTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        quelmark::testing::RegisterTestGun();
        // The pools are reset before the loader, since their keys hold handles to its assets.
        quelmark::PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        // The root has to be set before the manifest is reloaded, so that the test data is read.
        engine::Assets::SetRoot("tests/data/pooling");
        engine::Assets::ReloadManifest();
    }
    void TearDown() override {
        quelmark::PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }

    template <class T = quelmark::IdentityType>
    static std::shared_ptr<T> Identity(const std::string& address,
                                       quelmark::PoolingType type = quelmark::PoolingType::None) {
        auto id = std::make_shared<T>();
        id->name = address;
        id->addressablePath = address;
        id->poolingType = type;
        // Runs last, after the address and type it may check are filled in.
        id->OnValidate();
        return id;
    }
    static size_t PoolSize(const quelmark::IdentityType& id) {
        auto* list = quelmark::PoolingManager::EntitiesOf(id);
        return list ? list->size() : 0;
    }
    // An address that is not loaded counts as 0, the same as one fully released.
    static int RefCount(const std::string& address) {
        for (const auto& info : engine::Assets::Loaded())
            if (info.address == address) return info.refCount;
        return 0;
    }
};

}  // namespace pooling_test
