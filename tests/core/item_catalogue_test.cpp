#include <gtest/gtest.h>

#include <memory>

#include "core/services/item_catalogue.hpp"
#include "support/engine_fixture.hpp"
#include "support/test_item_catalogue.hpp"

using namespace quelmark;

namespace {

using ItemCatalogueTest = testing_support::EngineTest;

// The client's own fallback holds nothing and cannot be filled: without a catalogue service
// every lookup finds nothing; a registered catalogue serves while it lives and the fallback
// is empty again once it goes.
TEST_F(ItemCatalogueTest, WithoutARegisteredCatalogueEveryLookupFindsNothingBeforeAndAfterOne) {
    auto expectEmpty = [] {
        EXPECT_TRUE(ItemCatalogue().GetAllGameItemsSync().empty());
        EXPECT_EQ(ItemCatalogue().GetItemFromIDSync("AR04"), nullptr);
        EXPECT_EQ(ItemCatalogue().GetOperatorFPArms("rookie_attacker"), nullptr);
    };
    expectEmpty();
    {
        testing_support::TestItemCatalogue catalogue;
        auto rifle = std::make_shared<ItemObject>();
        rifle->SetItemId("AR04");
        catalogue.items = {rifle};
        EXPECT_EQ(&ItemCatalogue(), &catalogue);
        EXPECT_EQ(ItemCatalogue().GetItemFromIDSync("AR04"), rifle);
        EXPECT_EQ(ItemCatalogue().GetAllGameItemsSync().size(), 1u);
    }
    expectEmpty();
}

}  // namespace
