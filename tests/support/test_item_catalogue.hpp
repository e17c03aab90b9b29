#pragma once
// A fillable item catalogue for tests: registered as the catalogue while it lives (a catalogue
// registered after it, such as an item database's, serves instead), empty until the test fills
// its items and operator arms.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/services/item_catalogue.hpp"
#include "engine/services.hpp"

namespace testing_support {

class TestItemCatalogue : public quelmark::IItemCatalogue {
public:
    TestItemCatalogue() : token_(engine::RegisterService<quelmark::IItemCatalogue>(this)) {}
    TestItemCatalogue(const TestItemCatalogue&) = delete;
    TestItemCatalogue& operator=(const TestItemCatalogue&) = delete;

    std::vector<quelmark::ItemPtr> items;
    // operator id -> its first-person arms.
    std::map<std::string, std::shared_ptr<quelmark::ItemObject>> fpArms;

    const std::vector<quelmark::ItemPtr>& GetAllGameItemsSync() override { return items; }
    std::shared_ptr<quelmark::ItemObject> GetItemFromIDSync(const std::string& id) override {
        for (const auto& item : items)
            if (auto spawnable = std::dynamic_pointer_cast<quelmark::ItemObject>(item);
                spawnable && spawnable->itemId() == id)
                return spawnable;
        return nullptr;
    }
    // Ends the registration early (the catalogue in use is then the one below, or the empty one).
    void Unregister() { token_.Release(); }

    std::shared_ptr<quelmark::ItemObject> GetOperatorFPArms(const std::string& id) override {
        auto it = fpArms.find(id);
        return it == fpArms.end() ? nullptr : it->second;
    }

private:
    engine::ServiceToken token_;
};

}  // namespace testing_support
