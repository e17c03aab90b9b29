#pragma once
// One field list per record. A record names its fields in wire order, with their constraints,
// in one member template:
//
//     template <class S> void Fields(S& s) {
//         s("matchID", matchID);
//         s.Enum("matchType", matchType, kU16, MatchType::Custom, MatchType::PlayerCreated);
//         s.List("players", players, kMatchPlayerMinBytes);
//     }
//
// and the visitors below walk it: FieldWriter writes, FieldReader reads (checking each
// constraint as the value arrives), FieldValidator checks a record in memory and FieldDumper
// writes the golden bytes of each field beside its name. QM_WIRE_FIELDS(Type) defines the
// record's Serialize and Deserialize through the writer and the reader.
//
// Constraints: an enum is refused outside its range (or its listed values); a float or double
// is refused unless finite (AnyFloat opts out); a string or list may carry a maximum length.
// A refusal, like a truncated message, is a FieldError naming the record and the field.

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// A wire error in one field of one record: "<Record>.<field>: <what>".
class FieldError : public WireError {
public:
    FieldError(std::string record, std::string field, const std::string& what)
        : WireError(record + "." + field + ": " + what),
          record_(std::move(record)),
          field_(std::move(field)) {}
    const std::string& record() const { return record_; }
    const std::string& field() const { return field_; }

private:
    std::string record_;
    std::string field_;
};

// Most UTF-16 code units (strings) or elements (lists) a field may hold; 0: no limit beyond
// what the message holds.
struct MaxLen {
    size_t value = 0;
};

// A float or double that may be NaN or infinite.
struct AnyFloat {};

// The wire width of an enum or of a number carried narrower than it is held.
template <class W>
struct WireAs {
    using type = W;
};
inline constexpr WireAs<uint8_t> kU8{};
inline constexpr WireAs<int16_t> kI16{};
inline constexpr WireAs<uint16_t> kU16{};
inline constexpr WireAs<int32_t> kI32{};
inline constexpr WireAs<uint32_t> kU32{};

namespace fields {

template <class T>
inline constexpr bool kIsNumber =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

[[noreturn]] void Refuse(const char* what);
[[noreturn]] void RefuseEnum(int64_t value);

// One number of the wire width W.
template <class W>
W ReadAs(MessageReader& r) {
    if constexpr (std::is_same_v<W, uint8_t>)
        return r.ReadByte();
    else if constexpr (std::is_same_v<W, int8_t>)
        return r.ReadSByte();
    else if constexpr (std::is_same_v<W, bool>)
        return r.ReadBoolean();
    else
        return r.ReadNumber<W>();
}

template <class E, class W>
bool EnumInRange(W raw, E lo, E hi) {
    using U = std::underlying_type_t<E>;
    auto v = static_cast<int64_t>(raw);
    return v >= static_cast<int64_t>(static_cast<U>(lo)) && v <= static_cast<int64_t>(static_cast<U>(hi));
}

template <class E, class W>
bool EnumInSet(W raw, std::initializer_list<E> allowed) {
    using U = std::underlying_type_t<E>;
    for (E e : allowed)
        if (static_cast<int64_t>(static_cast<U>(e)) == static_cast<int64_t>(raw)) return true;
    return false;
}

inline bool Finite(float v) {
    return std::isfinite(v);
}
inline bool Finite(double v) {
    return std::isfinite(v);
}
inline bool Finite(const engine::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Finite(const engine::Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// What the visitors share: the field being visited, for the error that names it.
class VisitorBase {
public:
    const char* current = "";
};

}  // namespace fields

// ---------------------------------------------------------------- writer

class FieldWriter : public fields::VisitorBase {
public:
    static constexpr bool kReading = false;
    static constexpr bool kWriting = true;
    explicit FieldWriter(MessageWriter& w) : w_(w) {}
    MessageWriter& writer() { return w_; }

    template <class T>
    void operator()(const char* name, T& v) {
        current = name;
        if constexpr (std::is_same_v<T, engine::Vector3>) {
            w_.Write(v.x), w_.Write(v.y), w_.Write(v.z);
        } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
            w_.Write(v.x), w_.Write(v.y), w_.Write(v.z), w_.Write(v.w);
        } else if constexpr (std::is_base_of_v<ISerializable, T>) {
            v.Serialize(w_);
        } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            w_.Write(v ? *v : std::string());  // an absent string is written empty
        } else {
            w_.Write(v);
        }
    }
    template <class T>
    void operator()(const char* name, T& v, MaxLen) {
        (*this)(name, v);
    }
    template <class T>
    void operator()(const char* name, T& v, AnyFloat) {
        (*this)(name, v);
    }

    template <class W, class E>
    void Enum(const char* name, E& e, WireAs<W>, E, E) {
        current = name, w_.Write(static_cast<W>(e));
    }
    template <class W, class E>
    void EnumOf(const char* name, E& e, WireAs<W>, std::initializer_list<E>) {
        current = name, w_.Write(static_cast<W>(e));
    }
    // A number carried in another width (W), unchecked beyond what W holds.
    template <class W, class T>
    void As(const char* name, T& v, WireAs<W>) {
        current = name, w_.Write(static_cast<W>(v));
    }

    // A record held by pointer; a null one is written as a fresh record.
    template <class T>
    void Shared(const char* name, std::shared_ptr<T>& p) {
        current = name;
        if (p)
            p->Serialize(w_);
        else
            T().Serialize(w_);
    }
    // A record held by pointer that must be set before writing (std::logic_error otherwise).
    template <class T>
    void Required(const char* name, std::shared_ptr<T>& p) {
        current = name;
        if (!p) throw std::logic_error(std::string(name) + " is not set");
        p->Serialize(w_);
    }
    // An int32-counted list of records, each at least minBytes long on the wire.
    template <class T>
    void List(const char* name, std::vector<std::shared_ptr<T>>& items, size_t, MaxLen = {}) {
        current = name;
        WriteRecordArray(w_, items);
    }
    // A field with a wire form of its own: write(MessageWriter&) here, read(MessageReader&) in the reader.
    template <class Write, class Read>
    void Custom(const char* name, Write&& write, Read&&) {
        current = name, write(w_);
    }
    // A list with a wire form of its own whose count is carried narrower than int32 (its
    // limit): write(MessageWriter&) and read(MessageReader&) as with Custom; the reader refuses
    // more than max elements read at once, the validator a list longer than max.
    template <class C, class Write, class Read>
    void Bounded(const char* name, C&, MaxLen, Write&& write, Read&&) {
        current = name, write(w_);
    }
    void Guid16(const char* name, Guid& g) { current = name, g.WriteBytes(w_); }
    void GuidText(const char* name, Guid& g) { current = name, g.WriteText(w_); }

private:
    MessageWriter& w_;
};

// ---------------------------------------------------------------- reader

class FieldReader : public fields::VisitorBase {
public:
    static constexpr bool kReading = true;
    static constexpr bool kWriting = false;
    explicit FieldReader(MessageReader& r) : r_(r) {}
    MessageReader& reader() { return r_; }

    template <class T>
    void operator()(const char* name, T& v) {
        current = name;
        if constexpr (std::is_same_v<T, engine::Vector3>) {
            v.x = r_.ReadSingle(), v.y = r_.ReadSingle(), v.z = r_.ReadSingle();
            if (!fields::Finite(v)) fields::Refuse("not a finite vector");
        } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
            v.x = r_.ReadSingle(), v.y = r_.ReadSingle(), v.z = r_.ReadSingle(), v.w = r_.ReadSingle();
            if (!fields::Finite(v)) fields::Refuse("not a finite rotation");
        } else if constexpr (std::is_base_of_v<ISerializable, T>) {
            v.Deserialize(r_);
        } else {
            ReadPlain(v);
            if constexpr (std::is_floating_point_v<T>)
                if (!fields::Finite(v)) fields::Refuse("not a finite number");
        }
    }
    template <class T>
    void operator()(const char* name, T& v, MaxLen max) {
        (*this)(name, v);
        if (max.value && Length(v) > max.value) fields::Refuse("longer than its limit");
    }
    template <class T>
    void operator()(const char* name, T& v, AnyFloat) {
        current = name;
        ReadPlain(v);
    }

    template <class W, class E>
    void Enum(const char* name, E& e, WireAs<W>, E lo, E hi) {
        current = name;
        W raw = fields::ReadAs<W>(r_);
        if (!fields::EnumInRange(raw, lo, hi)) fields::RefuseEnum(static_cast<int64_t>(raw));
        e = static_cast<E>(raw);
    }
    template <class W, class E>
    void EnumOf(const char* name, E& e, WireAs<W>, std::initializer_list<E> allowed) {
        current = name;
        W raw = fields::ReadAs<W>(r_);
        if (!fields::EnumInSet(raw, allowed)) fields::RefuseEnum(static_cast<int64_t>(raw));
        e = static_cast<E>(raw);
    }
    template <class W, class T>
    void As(const char* name, T& v, WireAs<W>) {
        current = name;
        v = static_cast<T>(fields::ReadAs<W>(r_));
    }

    template <class T>
    void Shared(const char* name, std::shared_ptr<T>& p) {
        current = name;
        auto fresh = std::make_shared<T>();
        fresh->Deserialize(r_);
        p = std::move(fresh);
    }
    template <class T>
    void Required(const char* name, std::shared_ptr<T>& p) {
        Shared(name, p);
    }
    template <class T>
    void List(const char* name, std::vector<std::shared_ptr<T>>& items, size_t minBytes, MaxLen max = {}) {
        current = name;
        items = ReadRecordArray<T>(r_, minBytes);
        if (max.value && items.size() > max.value) fields::Refuse("longer than its limit");
    }
    template <class Write, class Read>
    void Custom(const char* name, Write&&, Read&& read) {
        current = name, read(r_);
    }
    template <class C, class Write, class Read>
    void Bounded(const char* name, C& items, MaxLen max, Write&&, Read&& read) {
        current = name;
        const size_t before = items.size();  // such lists are read by appending
        read(r_);
        if (max.value && items.size() - before > max.value) fields::Refuse("longer than its limit");
    }
    void Guid16(const char* name, Guid& g) { current = name, g = Guid::ReadBytes(r_); }
    void GuidText(const char* name, Guid& g) { current = name, g = Guid::ReadText(r_); }

private:
    template <class T>
    void ReadPlain(T& v) {
        if constexpr (std::is_same_v<T, std::string>)
            r_.ReadString(v);
        else if constexpr (std::is_same_v<T, std::vector<std::string>>)
            r_.ReadStrings(v);
        else if constexpr (std::is_same_v<T, std::optional<std::string>>)
            v = r_.ReadString();
        else if constexpr (std::is_same_v<T, bool>)
            v = r_.ReadBoolean();
        else if constexpr (std::is_same_v<T, uint8_t>)
            v = r_.ReadByte();
        else if constexpr (std::is_same_v<T, int8_t>)
            v = r_.ReadSByte();
        else if constexpr (std::is_same_v<T, std::vector<uint8_t>>)
            v = r_.ReadBytes();
        else if constexpr (std::is_same_v<T, std::vector<bool>>)
            v = r_.ReadBooleans();
        else if constexpr (fields::kIsNumber<T>)
            v = r_.ReadNumber<T>();
        else if constexpr (requires { typename T::value_type; } && fields::kIsNumber<typename T::value_type>)
            v = r_.ReadArray<typename T::value_type>();
        else
            static_assert(sizeof(T) == 0, "no wire form for this field");
    }
    template <class T>
    static size_t Length(const T& v) {
        return v.size();  // a string's UTF-8 bytes: at least its UTF-16 units
    }

    MessageReader& r_;
};

// ---------------------------------------------------------------- validator

// Checks a record in memory against its field list; the first failing field is kept.
class FieldValidator : public fields::VisitorBase {
public:
    static constexpr bool kReading = false;
    static constexpr bool kWriting = false;
    std::optional<std::string> failure;  // "<field>: <what>"

    template <class T>
    void operator()(const char* name, T& v) {
        if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, engine::Vector3> ||
                      std::is_same_v<T, engine::Quaternion>) {
            if (!fields::Finite(v)) Fail(name, "not finite");
        } else if constexpr (requires { v.Fields(*this); }) {
            v.Fields(*this);
        }
    }
    template <class T>
    void operator()(const char* name, T& v, MaxLen max) {
        if (max.value && v.size() > max.value) Fail(name, "longer than its limit");
    }
    template <class T>
    void operator()(const char*, T&, AnyFloat) {}
    template <class W, class E>
    void Enum(const char* name, E& e, WireAs<W>, E lo, E hi) {
        if (!fields::EnumInRange(static_cast<W>(e), lo, hi) ||
            static_cast<int64_t>(static_cast<W>(e)) !=
                static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(e)))
            Fail(name, "out of range");
    }
    template <class W, class E>
    void EnumOf(const char* name, E& e, WireAs<W>, std::initializer_list<E> allowed) {
        if (!fields::EnumInSet(static_cast<W>(e), allowed)) Fail(name, "out of range");
    }
    template <class W, class T>
    void As(const char*, T&, WireAs<W>) {}
    template <class T>
    void Shared(const char*, std::shared_ptr<T>& p) {
        if constexpr (requires { p->Fields(*this); })
            if (p) p->Fields(*this);
    }
    template <class T>
    void Required(const char* name, std::shared_ptr<T>& p) {
        if (!p) Fail(name, "not set");
        Shared(name, p);
    }
    template <class T>
    void List(const char* name, std::vector<std::shared_ptr<T>>& items, size_t, MaxLen max = {}) {
        if (max.value && items.size() > max.value) Fail(name, "longer than its limit");
        if constexpr (requires { items[0]->Fields(*this); })
            for (auto& e : items)
                if (e) e->Fields(*this);
    }
    template <class Write, class Read>
    void Custom(const char*, Write&&, Read&&) {}
    template <class C, class Write, class Read>
    void Bounded(const char* name, C& items, MaxLen max, Write&&, Read&&) {
        if (max.value && items.size() > max.value) Fail(name, "longer than its limit");
    }
    void Guid16(const char*, Guid&) {}
    void GuidText(const char*, Guid&) {}

private:
    void Fail(const char* name, const char* what) {
        if (!failure) failure = std::string(name) + ": " + what;
    }
};

// ---------------------------------------------------------------- dumper

// Writes the record and, per field, one line "<name> <hex bytes>"; nested records are written
// whole on their field's line.
class FieldDumper : public fields::VisitorBase {
public:
    static constexpr bool kReading = false;
    static constexpr bool kWriting = true;
    MessageWriter bytes;
    std::string text;

    template <class T, class... C>
    void operator()(const char* name, T& v, C... c) {
        Put(name, [&](FieldWriter& w) { w(name, v, c...); });
    }
    template <class W, class E>
    void Enum(const char* name, E& e, WireAs<W> as, E lo, E hi) {
        Put(name, [&](FieldWriter& w) { w.Enum(name, e, as, lo, hi); });
    }
    template <class W, class E>
    void EnumOf(const char* name, E& e, WireAs<W> as, std::initializer_list<E> a) {
        Put(name, [&](FieldWriter& w) { w.EnumOf(name, e, as, a); });
    }
    template <class W, class T>
    void As(const char* name, T& v, WireAs<W> as) {
        Put(name, [&](FieldWriter& w) { w.As(name, v, as); });
    }
    template <class T>
    void Shared(const char* name, std::shared_ptr<T>& p) {
        Put(name, [&](FieldWriter& w) { w.Shared(name, p); });
    }
    template <class T>
    void Required(const char* name, std::shared_ptr<T>& p) {
        Put(name, [&](FieldWriter& w) { w.Required(name, p); });
    }
    template <class T>
    void List(const char* name, std::vector<std::shared_ptr<T>>& items, size_t minBytes, MaxLen max = {}) {
        Put(name, [&](FieldWriter& w) { w.List(name, items, minBytes, max); });
    }
    template <class Write, class Read>
    void Custom(const char* name, Write&& write, Read&&) {
        Put(name, [&](FieldWriter& w) { write(w.writer()); });
    }
    template <class C, class Write, class Read>
    void Bounded(const char* name, C&, MaxLen, Write&& write, Read&&) {
        Put(name, [&](FieldWriter& w) { write(w.writer()); });
    }
    void Guid16(const char* name, Guid& g) {
        Put(name, [&](FieldWriter& w) { w.Guid16(name, g); });
    }
    void GuidText(const char* name, Guid& g) {
        Put(name, [&](FieldWriter& w) { w.GuidText(name, g); });
    }

private:
    template <class F>
    void Put(const char* name, F&& write) {
        size_t from = bytes.length();
        FieldWriter w(bytes);
        write(w);
        AppendLine(name, bytes.data() + from, bytes.length() - from);
    }
    void AppendLine(const char* name, const uint8_t* data, size_t n);
};

// ---------------------------------------------------------------- entry points

namespace fields {
// Rethrows a wire error of a field as the FieldError naming it (one already named stays).
[[noreturn]] void RethrowNamed(const char* record, const char* field);
}  // namespace fields

template <class R>
void WriteFields(MessageWriter& w, const R& record) {
    FieldWriter v(w);
    const_cast<R&>(record).Fields(v);
}

template <class R>
void ReadFields(MessageReader& r, R& record) {
    FieldReader v(r);
    try {
        record.Fields(v);
    } catch (const WireError&) {
        fields::RethrowNamed(record.TypeName(), v.current);
    }
}

// The first failing field of a record in memory ("<field>: <what>"), none when it passes.
template <class R>
std::optional<std::string> ValidateFields(const R& record) {
    FieldValidator v;
    const_cast<R&>(record).Fields(v);
    return v.failure;
}

// The record's bytes, with one line per field.
template <class R>
std::string DumpFields(const R& record) {
    FieldDumper d;
    const_cast<R&>(record).Fields(d);
    return d.text;
}

}  // namespace quelmark

// Serialize and Deserialize of a record with a field list.
#define QM_WIRE_FIELDS(Type)                       \
    void Type::Serialize(MessageWriter& w) const { \
        ::quelmark::WriteFields(w, *this);         \
    }                                              \
    void Type::Deserialize(MessageReader& r) {     \
        ::quelmark::ReadFields(r, *this);          \
    }
