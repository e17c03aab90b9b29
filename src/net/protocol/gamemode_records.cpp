/*
 * Gives the game-mode and map-data records their JSON form. ReadTable and WriteTable convert a
 * custom-property table by hand, because its values have no fixed type and the kind must be found
 * from the text or from the box. RegisterGamemodeRecordJson hands that pair to the JSON layer
 * together with the enum names and the record types. The reflection blocks at the end list the
 * members of those records under the names used in JSON.
 */
#include "net/protocol/gamemode_records.hpp"

#include <charconv>
#include <cstdlib>

#include "core/json_manager.hpp"
#include "core/singleton.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

QM_WIRE_FIELDS(GamemodeSettings)

void IGamemodeData::ReportCustomDataType(const std::string& key, const std::type_info& held,
                                         const std::type_info& wanted) {
    // Logs and nothing else; supplying the default is left to the caller.
    engine::Debug::LogErrorf("Custom data \"{}\" holds a {}, not a {}; the default is given", key,
                             detail::DemangledTypeName(held.name()), detail::DemangledTypeName(wanted.name()));
}

namespace {

namespace jd = json_manager_detail;

// A custom-property table in JSON: an object of simple values (text, whole numbers as Int32,
// other numbers as Single, true and false); other values are passed over with one error.
void ReadTable(std::string_view text, void* p) {
    // The cast is unchecked: p must point to a NetworkHashtable, which holds because the function
    // is registered under that type.
    auto& table = *static_cast<NetworkHashtable*>(p);
    // Reading replaces the table and does not merge. The old entries are gone even when the text
    // turns out to be bad, which is why readOrKeep below works on a second table.
    table.Clear();
    std::vector<std::string> keys, values;
    jd::SplitDictionary(text, keys, values);
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        const std::string key = jd::ReadText(jd::Trim(keys[i]));
        const std::string_view v = jd::Trim(values[i]);
        // A null is passed over without an error, so the key is absent afterwards rather than
        // present with an empty value.
        if (key.empty() || jd::IsNullLiteral(v)) continue;
        // Quotes are tested first, so "true" or "12" in quotes stays text.
        if (!v.empty() && v.front() == '"') {
            table.UpdateKeyValue(key, jd::ReadText(v));
        } else if (v == "true" || v == "false") {
            table.UpdateKeyValue(key, v == "true");
        } else if (auto n = jd::ReadInt(v); n && *n >= INT32_MIN && *n <= INT32_MAX) {
            // A whole number outside the Int32 range is not refused: 3000000000 goes on to the
            // last branch and is stored as a float, with a float's precision.
            table.UpdateKeyValue(key, int32_t(*n));
        } else {
            double d = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), d);
            // The whole text must be used up. For 1.5x the parse succeeds but stops at the x, so
            // the value is reported and its key left out; the loop then goes on with the next
            // pair.
            if (!v.empty() && r.ec == std::errc() && r.ptr == v.data() + v.size())
                table.UpdateKeyValue(key, float(d));
            else
                jd::ReportValue("text, a number, true or false for the custom property \"" + key + "\"", v);
        }
    }
}

void WriteTable(std::string& out, const void* p) {
    const auto& table = *static_cast<const NetworkHashtable*>(p);
    out += '{';
    bool first = true;
    for (size_t i = 0; i < table.keys.size(); ++i) {
        // A missing box becomes an empty std::any, which matches none of the casts below, so its
        // key is left out. The reference keeps the temporary alive until the end of this pass.
        const std::any& v = table.values[i] ? table.values[i]->Value : std::any();
        std::string value;
        // any_cast matches the exact type, so a double or a 64-bit integer is skipped like a
        // record.
        if (auto* s = std::any_cast<std::string>(&v)) jd::WriteString(value, *s);
        else if (auto* b = std::any_cast<bool>(&v)) jd::WriteBool(value, *b, false);
        else if (auto* n = std::any_cast<int32_t>(&v)) jd::WriteInt(value, *n, false);
        else if (auto* f = std::any_cast<float>(&v)) jd::WriteFloat(value, *f, false);
        else continue;  // records and lists have no JSON form here
        // The comma waits until the value is known to have a JSON form. With text under a, a
        // record under b and 3 under c, the output holds a and c with one comma between them.
        if (!first) out += ',';
        first = false;
        jd::WriteString(out, table.keys[i]);
        out += ':';
        out += value;
    }
    out += '}';
}

}  // namespace

void RegisterGamemodeRecordJson() {
    // A local static is initialised once, even when threads race to it, so later calls do nothing.
    static const bool once = [] {
        jd::ValueOps table;
        table.write = WriteTable;
        table.read = ReadTable;
        // All or nothing, unlike ReadTable. For {"a":1,"b":[2]} ReadTable keeps a and reports b,
        // whereas this returns false and leaves the target as it was.
        table.readOrKeep = [](std::string_view text, void* p) {
            // Must be opened before the read: ReadTable returns nothing, so the reports caught
            // here are the sole sign of failure.
            jd::ReportScope scope;
            NetworkHashtable fresh;
            ReadTable(text, &fresh);
            if (scope.reported()) return false;
            *static_cast<NetworkHashtable*>(p) = fresh;
            return true;
        };
        table.opens = '{';
        jd::AddOps(typeid(NetworkHashtable), table);
        JsonManager::RegisterEnumNames<Fortifications>({{"WINDOWBARRICADE", Fortifications::WINDOWBARRICADE},
                                                        {"WALLBARRICADE", Fortifications::WALLBARRICADE},
                                                        {"DOORBARRICADE", Fortifications::DOORBARRICADE},
                                                        {"HATCHBARRICADE", Fortifications::HATCHBARRICADE}});
        // A vector, pointer or optional of a record is a type of its own, so it is listed beside
        // the record.
        JsonManager::RegisterValueTypes<Vector3Short, SerializeableTransform, std::vector<SerializeableTransform>,
                                        std::shared_ptr<std::vector<SerializeableTransform>>,
                                        std::optional<SerializeableTransform>, BoxColliderData,
                                        std::vector<BoxColliderData>, DestructibleObject,
                                        std::vector<DestructibleObject>, FortificationTransform,
                                        std::vector<FortificationTransform>, std::map<Fortifications, int32_t>,
                                        MatchSettings, MatchSettingsPtr, GamemodeSettings>();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark

// The map-data parts in the type registry, with the members their JSON names.
using QmSerializeableTransform = quelmark::SerializeableTransform;
QM_REFLECT(QmSerializeableTransform) {
    using T = quelmark::SerializeableTransform;
    engine::reflect::Type<T>("SerializeableTransform")
        .Field("position", &T::position)
        .Field("rotation", &T::rotation)
        .Field("scale", &T::scale);
}
using QmBoxColliderData = quelmark::BoxColliderData;
QM_REFLECT(QmBoxColliderData) {
    using T = quelmark::BoxColliderData;
    engine::reflect::Type<T>("BoxColliderData")
        .Field("transform", &T::transform)
        .Field("center", &T::center)
        .Field("size", &T::size);
}
namespace {
// The transform and the shard grid both destructible records share.
template <class T>
engine::reflect::Type<T> DestructionInfo(const char* name) {
    // A template because the member pointers must be taken from the record type being described.
    engine::reflect::Type<T> t(name);
    t.Field("position", &T::position)
        .Field("rotation", &T::rotation)
        .Field("scale", &T::scale)
        .Field("boundScaleX", &T::boundScaleX)
        .Field("boundScaleY", &T::boundScaleY)
        .Field("internalScaleX", &T::internalScaleX)
        .Field("internalScaleY", &T::internalScaleY)
        .Field("totalShards", &T::totalShards);
    // Returned so that the caller can chain the record's own fields after the eight shared ones.
    return t;
}
}  // namespace
using QmDestructibleObject = quelmark::DestructibleObject;
QM_REFLECT(QmDestructibleObject) {
    using T = quelmark::DestructibleObject;
    // Three more fields follow the shared ones, eleven in all. A field added to DestructionInfo
    // shows up in both destructible records.
    DestructionInfo<T>("DestructibleObject")
        .Field("subRegionScaleX", &T::subRegionScaleX)
        .Field("subRegionScaleY", &T::subRegionScaleY)
        .Field("objectID", &T::objectID);
}
using QmFortificationTransform = quelmark::FortificationTransform;
QM_REFLECT(QmFortificationTransform) {
    using T = quelmark::FortificationTransform;
    DestructionInfo<T>("FortificationTransform")
        .Field("fortificationID", &T::fortificationID)
        .Field("fortifications", &T::fortifications)
        .Field("enableOnStartup", &T::enableOnStartup);
}
using QmGamemodeSettings = quelmark::GamemodeSettings;
QM_REFLECT(QmGamemodeSettings) {
    using T = quelmark::GamemodeSettings;
    engine::reflect::Type<T>("GamemodeSettings")
        .Field("gamemodeMatchSettings", &T::gamemodeMatchSettings)
        .Field("timeToInitializeMatch", &T::timeToInitializeMatch)
        .Field("waitForPlayersTimeToLoadInScene", &T::waitForPlayersTimeToLoadInScene)
        .Field("gamephaseTime", &T::gamephaseTime)
        .Field("matchCustomProperties", &T::matchCustomProperties);
}
