/*
 * Turns the JSON text of an item asset into an item object of the class the text names.
 * ReadItemAsset and the engine loader both go through ParseItem, which checks the outer object,
 * looks up "type" in the shared factory map and has ReadFieldsOf fill the new item by reflection.
 * A type's factory must therefore be in the map before an asset of that type is parsed.
 * LoadItemAsset takes the longer way, through the engine's asset system and the loader installed
 * by RegisterItemLoader.
 */
#include "backend/item_assets.hpp"

#include <filesystem>
#include <map>

#include "backend/item_model.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect_json.hpp"

namespace quelmark::backend {

namespace {

// The map is a local static, built on the first call, so a factory can be added even while other
// source files' globals are being initialised.
std::map<std::string, item_assets::ItemFactory>& Factories() {
    static std::map<std::string, item_assets::ItemFactory> factories;
    return factories;
}

// Reads the fields one by one, so that each bad one is reported once; then, when any was bad,
// reads the good ones into a fresh item, so that the bad ones keep their defaults.
std::shared_ptr<ItemObjectBase> ReadFieldsOf(const item_assets::ItemFactory& factory, const nlohmann::json& fields,
                                             const std::string& source) {
    std::shared_ptr<ItemObjectBase> item = factory();
    if (!item) return nullptr;
    const ItemObjectBase& made = *item;
    // typeid of a reference gives the dynamic type, so this finds the concrete class the factory
    // made, not ItemObjectBase.
    const engine::reflect::TypeInfo* type = engine::reflect::Find(typeid(made));
    if (!type) return nullptr;
    nlohmann::json good = nlohmann::json::object();
    bool anyBad = false;
    engine::reflect::ReadContext ctx;
    ctx.file = source;
    for (const auto& [key, value] : fields.items()) {
        nlohmann::json one = nlohmann::json::object();
        one[key] = value;
        // dynamic_cast<void*> gives the start of the most derived object, the address that matches
        // the concrete type's field layout. With three fields of which one fails, `good` ends with
        // two and the item is rebuilt below.
        if (engine::reflect::ReadFields(*type, dynamic_cast<void*>(item.get()), one, ctx))
            good[key] = value;
        else
            anyBad = true;
    }
    // Must run while the item just read is still held, as the branch below may replace it.
    ctx.ResolveDeferred();
    if (anyBad) {
        item = factory();
        engine::reflect::ReadContext quiet;
        quiet.file = source;
        engine::reflect::ReadFields(*type, dynamic_cast<void*>(item.get()), good, quiet);
        quiet.ResolveDeferred();
    }
    return item;
}

// The item of the text, or nullptr with `error` set to one line naming the source.
std::shared_ptr<ItemObjectBase> ParseItem(const std::string& text, const std::string& source, std::string& error) {
    RegisterItemModel();
    nlohmann::json j;
    if (!engine::ParseAuthoredJson(text, j, source, error)) return nullptr;
    if (!j.is_object()) {
        error = source + ": an item asset is an object with \"type\" and \"fields\"";
        return nullptr;
    }
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) {
        error = source + ": the item asset names no \"type\"";
        return nullptr;
    }
    auto factory = Factories().find(type->get<std::string>());
    if (factory == Factories().end()) {
        error = source + ": unknown item type '" + type->get<std::string>() + "'";
        return nullptr;
    }
    // A missing "fields" is allowed and reads as an empty object, whereas a present null is
    // refused below.
    static const nlohmann::json kNoFields = nlohmann::json::object();
    auto fields = j.find("fields");
    if (fields != j.end() && !fields->is_object()) {
        error = source + ": \"fields\" of an item asset is an object";
        return nullptr;
    }
    std::shared_ptr<ItemObjectBase> item = ReadFieldsOf(factory->second, fields != j.end() ? *fields : kNoFields, source);
    // Covers both a factory that returned null and a class without reflection data.
    if (!item) {
        error = source + ": item type '" + type->get<std::string>() + "' is not registered";
        return nullptr;
    }
    // A source of "assets/items/AR00.json" gives the name "AR00".
    if (item->name.empty()) item->name = std::filesystem::path(source).stem().string();
    // The identity number of an item with an address (one without has none, and no complaint).
    if (item->addressablePath) item->OnValidate();
    return item;
}

}  // namespace

std::shared_ptr<ItemObjectBase> LoadItemAsset(const std::string& address) {
    RegisterItemModel();
    return engine::LoadAssetNow<ItemObjectBase>(address);
}

std::shared_ptr<ItemObjectBase> ReadItemAsset(const std::string& text, const std::string& source) {
    std::string error;
    std::shared_ptr<ItemObjectBase> item = ParseItem(text, source, error);
    // ParseItem only fills in `error`; the loader hands it to the engine instead.
    if (!item) engine::Debug::LogError(error);
    return item;
}

namespace item_assets {

// Adding a name again replaces its earlier factory.
void AddItemFactory(const std::string& typeName, ItemFactory factory) { Factories()[typeName] = std::move(factory); }

void RegisterItemLoader() {
    static const bool once = [] {
        engine::Assets::RegisterLoader<ItemObjectBase>(
            "item", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
                std::shared_ptr<ItemObjectBase> item = ParseItem(text, path, error);
                // The void pointer holds an ItemObjectBase address, so it must be cast back to
                // that type and not to a derived one.
                return item ? std::static_pointer_cast<void>(item) : nullptr;
            });
        return true;
    }();
    (void)once;
}

}  // namespace item_assets

}  // namespace quelmark::backend
