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
}  // namespace enum_table_detail

template <class E, class V>
engine::reflect::Codec EnumTableCodec() {
    using Named = std::map<std::string, V>;
    engine::reflect::Codec c;
    c.read = [](const nlohmann::json& j, void* p, engine::reflect::ReadContext& ctx) {
        Named named;
        bool ok = engine::reflect::CodecFor<Named>().read(j, &named, ctx);
        auto& table = *static_cast<std::map<E, V>*>(p);
        table.clear();
        for (auto& [name, value] : named) {
            if (std::optional<E> key = EnumFromName<E>(name)) {
                table[*key] = std::move(value);
            } else {
                enum_table_detail::ReportUnknownMember(ctx, EnumMembers<E>::typeName, name);
                ok = false;
            }
        }
        return ok;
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
