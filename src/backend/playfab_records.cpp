/*
 * Builds the one-text report of a failed service call and describes the service records that hold
 * JSON fields to the type registry, each under a "PlayFab." name. Each QM_REFLECT block defines a
 * function named QmReflect_ plus its alias; the aliases give the macro a name without a namespace.
 * RegisterPlayFabRecords calls these functions by name and then hands the same types, and some
 * containers of them, to JsonManager. A new block therefore takes effect through that function
 * only once its call is added there.
 */
#include "backend/playfab_records.hpp"

#include "engine/reflect.hpp"

namespace quelmark::backend {

// With the endpoint "/Client/Rename", the message "Invalid input" and the details {"Name": ["too
// short", "bad sign"]}, the text is "/Client/Rename: Invalid input", then the lines "Name: too
// short" and "Name: bad sign". An empty endpoint drops the colon too. The HTTP status and the
// error code and name are left out, so a log that needs them must add them.
std::string PlayFabError::GenerateErrorReport() const {
    std::string report = ApiEndpoint.empty() ? ErrorMessage : ApiEndpoint + ": " + ErrorMessage;
    // The map gives the keys in sorted order, not in the order the service sent them. A key with
    // an empty message list adds no line.
    for (const auto& [key, messages] : ErrorDetails)
        for (const std::string& m : messages) report += "\n" + key + ": " + m;
    return report;
}

}  // namespace quelmark::backend

namespace {
using namespace quelmark::backend;
using engine::reflect::Type;
}  // namespace

using QmEmptyResponse = EmptyResponse;
QM_REFLECT(QmEmptyResponse) { Type<EmptyResponse>("PlayFab.EmptyResponse"); }
using QmEntityKey = EntityKey;
QM_REFLECT(QmEntityKey) {
    Type<EntityKey>("PlayFab.EntityKey").Field("Id", &EntityKey::Id).Field("Type", &EntityKey::Type);
}
using QmPlayFabError = PlayFabError;
QM_REFLECT(QmPlayFabError) {
    Type<PlayFabError>("PlayFab.PlayFabError")
        .Field("HttpCode", &PlayFabError::HttpCode)
        .Field("HttpStatus", &PlayFabError::HttpStatus)
        .Field("Error", &PlayFabError::Error)
        .Field("ErrorName", &PlayFabError::ErrorName)
        .Field("ErrorMessage", &PlayFabError::ErrorMessage)
        .Field("ErrorDetails", &PlayFabError::ErrorDetails)
        .Field("ApiEndpoint", &PlayFabError::ApiEndpoint);
}
using QmPlayerProfileModel = PlayerProfileModel;
QM_REFLECT(QmPlayerProfileModel) {
    Type<PlayerProfileModel>("PlayFab.PlayerProfileModel")
        .Field("PlayerId", &PlayerProfileModel::PlayerId)
        .Field("DisplayName", &PlayerProfileModel::DisplayName)
        .Field("AvatarUrl", &PlayerProfileModel::AvatarUrl);
}
using QmFriendInfo = FriendInfo;
QM_REFLECT(QmFriendInfo) {
    Type<FriendInfo>("PlayFab.FriendInfo")
        .Field("FriendPlayFabId", &FriendInfo::FriendPlayFabId)
        .Field("TitleDisplayName", &FriendInfo::TitleDisplayName)
        .Field("Username", &FriendInfo::Username)
        .Field("Tags", &FriendInfo::Tags)
        .Field("Profile", &FriendInfo::Profile);
}
using QmUserDataRecord = UserDataRecord;
QM_REFLECT(QmUserDataRecord) {
    // The engine's JSON utility has no date form; the date travels only through JsonManager.
    Type<UserDataRecord>("PlayFab.UserDataRecord")
        .Field("Value", &UserDataRecord::Value)
        .Ignore("LastUpdated", &UserDataRecord::LastUpdated)
        .Field("Permission", &UserDataRecord::Permission);
}
using QmCatalogItemBundleInfo = CatalogItemBundleInfo;
QM_REFLECT(QmCatalogItemBundleInfo) {
    Type<CatalogItemBundleInfo>("PlayFab.CatalogItemBundleInfo")
        .Field("BundledItems", &CatalogItemBundleInfo::BundledItems)
        .Field("BundledResultTables", &CatalogItemBundleInfo::BundledResultTables)
        .Field("BundledVirtualCurrencies", &CatalogItemBundleInfo::BundledVirtualCurrencies);
}
using QmCatalogItem = CatalogItem;
// CustomData is bound as a plain string, so the JSON object inside it stays text and its reader
// has to parse it separately.
QM_REFLECT(QmCatalogItem) {
    Type<CatalogItem>("PlayFab.CatalogItem")
        .Field("ItemId", &CatalogItem::ItemId)
        .Field("ItemClass", &CatalogItem::ItemClass)
        .Field("CatalogVersion", &CatalogItem::CatalogVersion)
        .Field("DisplayName", &CatalogItem::DisplayName)
        .Field("Description", &CatalogItem::Description)
        .Field("VirtualCurrencyPrices", &CatalogItem::VirtualCurrencyPrices)
        .Field("IsStackable", &CatalogItem::IsStackable)
        .Field("Tags", &CatalogItem::Tags)
        .Field("CustomData", &CatalogItem::CustomData)
        .Field("Bundle", &CatalogItem::Bundle)
        .Field("ItemImageUrl", &CatalogItem::ItemImageUrl);
}
using QmCatalogExport = CatalogExport;
// The record carries IExtendedJson, which sends it to JsonManager, so that dictionaries inside its
// items, such as VirtualCurrencyPrices, are read.
QM_REFLECT(QmCatalogExport) {
    Type<CatalogExport>("PlayFab.CatalogExport")
        .Field("CatalogVersion", &CatalogExport::CatalogVersion)
        .Field("Catalog", &CatalogExport::Catalog);
}

namespace quelmark::backend {

// The static's initialiser does the work, so the language runs it once and makes a second thread
// wait until it has finished. Nothing called from the lambda may lead back here: entering the
// initialisation of the same static again is undefined.
void RegisterPlayFabRecords() {
    static const bool once = [] {
        QmReflect_QmEmptyResponse();
        QmReflect_QmEntityKey();
        QmReflect_QmPlayFabError();
        QmReflect_QmPlayerProfileModel();
        QmReflect_QmFriendInfo();
        QmReflect_QmUserDataRecord();
        QmReflect_QmCatalogItemBundleInfo();
        QmReflect_QmCatalogItem();
        QmReflect_QmCatalogExport();
        // The containers are named beside the records because they are field types of them: the
        // string list is Tags, the number map VirtualCurrencyPrices, the map of lists
        // ErrorDetails, and the item list Catalog.
        JsonManager::RegisterValueTypes<EmptyResponse, EntityKey, PlayFabError, PlayerProfileModel, FriendInfo,
                                        UserDataRecord, CatalogItemBundleInfo, CatalogItem, CatalogExport,
                                        std::vector<std::string>, std::map<std::string, uint32_t>,
                                        std::map<std::string, std::vector<std::string>>,
                                        std::map<std::string, UserDataRecord>, std::vector<CatalogItem>>();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::backend
