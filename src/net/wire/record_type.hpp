#pragma once
// One description per record type, from which everything else about the type derives:
//
//     constexpr RecordDescription kRecords[] = {
//         DescribeRecord<PlayerTeamUpdate>("PlayerTeamUpdate", "Quelmark.Match.PlayerTeamUpdate"),
//         DescribeRecord<Vector3Short>("Vector3Short", "Quelmark.Net.Vector3Short", "Vector3"),
//         DescribeRecord<UpdateGamemodeDataEvent>("UpdateGamemodeDataEvent"),  // not catalogued
//     };
//     QM_REFLECT(QmGameServerRecordsNames) { ReflectRecords(kRecords); }
//     void RegisterGameServerRecordClasses() { DeriveRecords(kRecords); }
//
// ReflectRecords gives each type its entry in the type registry: its name (what TypeName()
// answers and what travels in front of networked values) and, from its field list, the
// fields a JSON mapping can hold (numbers, enums, text, vectors and lists of these; records
// inside it, Guids and fields with a wire form of their own are left out). DeriveRecords makes
// the rest: the record class catalogue entry under the qualified and bind names (from which
// DarkRiftManager builds the networked-value codec of a marked class), the call-argument
// converters of the type and of a pointer to it, and the JsonManager mapping over the
// registry's fields. Descriptions are constant data, so a file's table exists before any
// registration runs.

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/json_manager.hpp"
#include "engine/math.hpp"
#include "engine/reflect.hpp"
#include "net/wire/call_arguments.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/networked_value.hpp"

namespace quelmark {

struct RecordDescription {
    const char* name = "";          // the type registry's name, carried on the wire
    const char* fullName = nullptr;  // qualified name in the record class catalogue; none: not catalogued
    const char* bindName = "";       // the networked-value bind name ("": none)
    void (*reflect)(const RecordDescription&) = nullptr;
    void (*derive)(const RecordDescription&) = nullptr;
};

namespace record_type {

template <class T>
inline constexpr bool kNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>;

template <class T>
struct IsNumberVector : std::false_type {};
template <class E, class A>
struct IsNumberVector<std::vector<E, A>> : std::bool_constant<kNumber<E>> {};

// Field types a JSON mapping holds as they are.
template <class T>
inline constexpr bool kJsonPlain =
    kNumber<T> || std::is_same_v<T, bool> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, engine::Vector3> || std::is_same_v<T, engine::Quaternion> ||
    std::is_same_v<T, std::vector<std::string>> || IsNumberVector<T>::value;

// Walks a record's field list and calls plain(name, field) for each plain field.
template <class F>
class PlainFields : public fields::VisitorBase {
public:
    static constexpr bool kReading = false;
    static constexpr bool kWriting = false;
    explicit PlainFields(F plain) : plain_(std::move(plain)) {}

    template <class T, class... C>
    void operator()(const char* name, T& v, C...) {
        Add(name, v);
    }
    template <class W, class E>
    void Enum(const char* name, E& e, WireAs<W>, E, E) {
        Add(name, e);
    }
    template <class W, class E>
    void EnumOf(const char* name, E& e, WireAs<W>, std::initializer_list<E>) {
        Add(name, e);
    }
    template <class W, class T>
    void As(const char* name, T& v, WireAs<W>) {
        Add(name, v);
    }
    template <class T>
    void Shared(const char*, std::shared_ptr<T>&) {}
    template <class T>
    void Required(const char*, std::shared_ptr<T>&) {}
    template <class T>
    void List(const char*, std::vector<std::shared_ptr<T>>&, size_t, MaxLen = {}) {}
    template <class Write, class Read>
    void Custom(const char*, Write&&, Read&&) {}
    template <class C, class Write, class Read>
    void Bounded(const char*, C&, MaxLen, Write&&, Read&&) {}
    void Guid16(const char*, Guid&) {}
    void GuidText(const char*, Guid&) {}

private:
    template <class T>
    void Add(const char* name, T& v) {
        if constexpr (kJsonPlain<T>) plain_(name, v);
    }
    F plain_;
};

// Calls plain(name, field) for each plain field of a prototype of the record.
template <class R, class F>
void ForEachPlainField(R& prototype, F plain) {
    PlainFields<F> visitor(std::move(plain));
    if constexpr (requires { prototype.Fields(visitor); }) prototype.Fields(visitor);
}

template <class T>
void Reflect(const RecordDescription& d) {
    engine::reflect::Type<T> type(d.name);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        T prototype;
        auto* base = reinterpret_cast<const char*>(&prototype);
        ForEachPlainField(prototype, [&]<class M>(const char* name, M& field) {
            auto* at = reinterpret_cast<const char*>(&field);
            if (at < base || at + sizeof(M) > base + sizeof(T)) return;  // a local of the list, not a member
            type.template FieldAt<M>(name, static_cast<size_t>(at - base));
        });
    }
}

template <class T>
void Derive(const RecordDescription& d) {
    if (d.fullName) RecordClassCatalog::Add<T>(d.fullName, d.bindName);
    wire_args::Ensure<std::shared_ptr<T>>();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        // A JSON mapping reads into a value in place, so it needs an assignable record.
        if constexpr (std::is_copy_assignable_v<T>) {
            wire_args::Ensure<T>();
            JsonManager::RegisterValueTypes<T>();
            T prototype;
            ForEachPlainField(prototype, []<class M>(const char*, M&) { JsonManager::RegisterValueTypes<M>(); });
        }
    }
}

}  // namespace record_type

// A record type's description: its registry name and, when it is catalogued, its qualified
// name and bind name.
template <class T>
constexpr RecordDescription DescribeRecord(const char* name, const char* fullName = nullptr, const char* bindName = "") {
    static_assert(std::is_base_of_v<ISerializable, T>, "DescribeRecord: not a record");
    return RecordDescription{name, fullName, bindName, &record_type::Reflect<T>, &record_type::Derive<T>};
}

// The registry entries of a file's records (in its QM_REFLECT body).
template <size_t N>
void ReflectRecords(const RecordDescription (&records)[N]) {
    for (const RecordDescription& d : records) d.reflect(d);
}

// The catalogue entries, converters and JSON mappings of a file's records; safe to call more
// than once.
template <size_t N>
void DeriveRecords(const RecordDescription (&records)[N]) {
    for (const RecordDescription& d : records) d.derive(d);
}

}  // namespace quelmark
