#pragma once
// Puts an operator of a side into a test's item database, as the catalogue load would.

#include <memory>
#include <string>

#include "backend/item_database.hpp"
#include "backend/item_model.hpp"

namespace offline_catalogue_test {

inline std::shared_ptr<quelmark::backend::OperatorObject> AddCatalogueOperator(quelmark::backend::ItemDatabase& db,
                                                                             const std::string& id,
                                                                             quelmark::PlayerSide side) {
    auto op = std::make_shared<quelmark::backend::OperatorObject>();
    op->SetItemId(id);
    quelmark::backend::OperatorInvData serverData;
    serverData.operatorID = id;
    serverData.operatorType = side;
    op->operatorServerData = serverData;
    db.operatorClientDatabase.push_back(op);
    db.cachedOperatorClientServerData.TryAdd(id, op);
    return op;
}

}  // namespace offline_catalogue_test
