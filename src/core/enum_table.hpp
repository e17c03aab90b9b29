#pragma once
// Enumeration member names for data files, and the field codec of tables keyed by an
// enumeration: a JSON object whose keys are member names ({"Head": 1.5, "Body": 1}).
// An unknown name is reported once and left out; the other entries are still read.
//
//     template <> struct EnumMembers<Side> {
//         static constexpr std::string_view typeName = "Side";
//         static constexpr EnumMember<Side> list[] = {{"Left", Side::Left}, {"Right", Side::Right}};
//     };
//     // in the header that declares the field's type:
//     namespace engine::reflect { template <> Codec CodecFor<std::map<Side, float>>(); }
//     // in one .cpp:
//     namespace engine::reflect { template <> Codec CodecFor<std::map<Side, float>>() {
//         return quelmark::EnumTableCodec<Side, float>(); } }

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/reflect.hpp"

namespace quelmark {

template <class E>
struct EnumMember {
    std::string_view name;
    E value;
};

// Specialised per enumeration: typeName and list (every member, in order).
template <class E>
struct EnumMembers;

template <class E>
std::optional<E> EnumFromName(std::string_view name) {
    for (const auto& m : EnumMembers<E>::list)
        if (m.name == name) return m.value;
    return std::nullopt;
}

// The member's name; empty for a value that is no member.
template <class E>
std::string_view EnumName(E value) {
    for (const auto& m : EnumMembers<E>::list)
        if (m.value == value) return m.name;
    return {};
}

namespace enum_table_detail {
// Reports "unknown <type> member '<name>'" at the current place of the read.
void ReportUnknownMember(engine::reflect::ReadContext& ctx, std::string_view typeName, const std::string& name);
// A table's storage as the reader sees it: slot gives the entry of a member name (made when
// missing), or nullptr for a name that is no member.
struct EnumTableOps {
    void (*clear)(void* table);
    void* (*slot)(void* table, std::string_view name);
    void (*erase)(void* table, std::string_view name);
};
// Reads a JSON object of member names into the table: unknown names are reported and left
// out, the other entries still read; a value that fails ends the read without its entry.
bool ReadEnumTable(const nlohmann::json& j, void* table, engine::reflect::ReadContext& ctx, std::string_view typeName,
                   const EnumTableOps& ops, const engine::reflect::Codec& value);
}  // namespace enum_table_detail

template <class E, class V>
engine::reflect::Codec EnumTableCodec() {
    using Named = std::map<std::string, V>;
    engine::reflect::Codec c;
    // Each value is read in place in its table entry: a value holding object references has
    // them resolved later into that entry (never into a copy that is gone by then).
    c.read = [](const nlohmann::json& j, void* p, engine::reflect::ReadContext& ctx) {
        static const enum_table_detail::EnumTableOps ops{
            [](void* t) { static_cast<std::map<E, V>*>(t)->clear(); },
            [](void* t, std::string_view name) -> void* {
                std::optional<E> key = EnumFromName<E>(name);
                return key ? &(*static_cast<std::map<E, V>*>(t))[*key] : nullptr;
            },
            [](void* t, std::string_view name) {
                if (std::optional<E> key = EnumFromName<E>(name)) static_cast<std::map<E, V>*>(t)->erase(*key);
            }};
        return enum_table_detail::ReadEnumTable(j, p, ctx, EnumMembers<E>::typeName, ops,
                                                engine::reflect::CodecFor<V>());
    };
    c.write = [](nlohmann::json& j, const void* p, engine::reflect::WriteContext& ctx) {
        Named named;
        for (const auto& [key, value] : *static_cast<const std::map<E, V>*>(p)) {
            std::string_view name = EnumName(key);
            named.emplace(name.empty() ? std::to_string(static_cast<long long>(key)) : std::string(name), value);
        }
        engine::reflect::CodecFor<Named>().write(j, &named, ctx);
    };
    return c;
}

}  // namespace quelmark
