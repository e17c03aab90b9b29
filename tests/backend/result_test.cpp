/*
 * Checks how reply records become JSON text and how JSON becomes records again. The tests register
 * the record types first, since the calls through JsonManager depend on that, and then compare the
 * exact text written or the fields read. One covers the success-and-error envelope, the other a
 * catalog document with lists, prices and a nested bundle.
 */
#include "backend/result.hpp"

#include <gtest/gtest.h>

#include "backend/playfab_records.hpp"
#include "engine/json_utility.hpp"
#include "support/log_capture.hpp"

namespace {

using quelmark::JsonManager;
using quelmark::backend::CatalogExport;
using quelmark::backend::ComplexList;
using quelmark::backend::EmptyResponse;
using quelmark::backend::Result;

TEST(ResultRecord, WritesLowerCaseKeysWithTheEmptyReply) {
    quelmark::backend::RegisterPlayFabRecords();
    Result<EmptyResponse>::Register();
    EXPECT_EQ(JsonManager::Serialize(Result<EmptyResponse>{}), R"({"success":{},"error":""})");
    // Registration is made per template instantiation, so the list form gets its own call besides
    // the one for the empty reply.
    Result<ComplexList<std::string>>::Register();
    Result<ComplexList<std::string>> r;
    r.success = {"a", "b"};
    EXPECT_EQ(JsonManager::Serialize(r), R"({"success":["a","b"],"error":""})");
    auto back = JsonManager::Deserialize<Result<ComplexList<std::string>>>(R"({"success":["x"],"error":"e"})");
    EXPECT_EQ(back.success, (ComplexList<std::string>{"x"}));
    EXPECT_EQ(back.error, "e");
}

TEST(CatalogExportRecord, ReadsTheServiceExportKeys) {
    testing_support::LogCapture log;
    quelmark::backend::RegisterPlayFabRecords();
    auto e = JsonManager::Deserialize<CatalogExport>(R"({"CatalogVersion":"IGI","Catalog":[
        {"ItemId":"AR00","ItemClass":"Weapon","CatalogVersion":"IGI","DisplayName":"AR","IsStackable":false,
         "Tags":["Primary","Rare"],"CustomData":"{\"isInProduction\":true}",
         "VirtualCurrencyPrices":{"SC":500,"SG":50},"Bundle":{"BundledItems":["x","y"]}}]})");
    EXPECT_EQ(e.CatalogVersion, "IGI");
    ASSERT_EQ(e.Catalog.size(), 1u);
    EXPECT_EQ(e.Catalog[0].ItemId, "AR00");
    EXPECT_EQ(e.Catalog[0].Tags, (std::vector<std::string>{"Primary", "Rare"}));
    EXPECT_EQ(e.Catalog[0].VirtualCurrencyPrices.at("SG"), 50u);
    EXPECT_EQ(e.Catalog[0].Bundle.BundledItems, (std::vector<std::string>{"x", "y"}));
    // CustomData is a string that itself holds JSON, so this also shows that such a value passes
    // without a logged error.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

}  // namespace
