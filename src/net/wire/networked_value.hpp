#pragma once
// A networked value carries one value of any supported type inside a message: its short type
// name as a string, then the value. The registry (DarkRiftManager) maps types to codecs and
// knows the record classes registered under their short and bind names.
//
// Values are boxed in std::any: numbers as the fixed-width types, text as std::string, arrays
// as std::vector, records as std::shared_ptr<platform::net::ISerializable> (shared, like a
// reference), arrays of records as RecordArray.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/net/wire.hpp"

namespace quelmark {

using platform::net::ISerializable;
using platform::net::MessageReader;
using platform::net::MessageWriter;
using platform::net::WireError;

// Records that hold resources to give back.
class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

// Records that can copy themselves: a new, independent copy when the argument is of the
// implementing class, otherwise null.
class INetworkedValue {
public:
    virtual ~INetworkedValue() = default;
    virtual std::shared_ptr<ISerializable> CreateFrom(const ISerializable* objectToCopy) const = 0;
};

using RecordPtr = std::shared_ptr<ISerializable>;

// A networked value whose type name matches no registered type: its payload has no length, so
// nothing after it can be read. What was read before it stays valid; a record that ends a
// message can therefore still be used, with the value null.
class UnknownNetworkedValueType : public WireError {
public:
    explicit UnknownNetworkedValueType(const std::string& name)
        : WireError("Unknown networked value type \"" + name + "\"; the rest of the message is dropped"), typeName(name) {}
    std::string typeName;
};

// An array of records (writable only: its name matches nothing on reading).
struct RecordArray {
    std::string elementTypeName;
    std::vector<RecordPtr> items;
};

// A record class as the registry knows it.
struct RecordClass {
    std::string shortName;
    std::string fullName;
    std::function<RecordPtr()> create;
    // The C++ class, when declared through Add<T>: a held record of it is known without its name.
    const std::type_info* cls = nullptr;
    bool serializable = true;
    bool networkedValue = false;  // implements INetworkedValue
    bool marked = false;          // carries the networked-value registration (NetworkedValueMarked)
};

// Marks a record class (and, by inheritance, the classes derived from it) as one that can
// travel as a networked value:
//     class Vector3Short : public ISerializable, public NetworkedValueMarked { ... };
// Only marked classes are registered; the others are written and read only by their messages.
struct NetworkedValueMarked {
    static constexpr bool kNetworkedValueRegistration = true;
};

// Stored registration: bind name and fully qualified class name.
struct NetworkValueTypeData {
    std::string BindToTypeName;
    std::string TypeName;
};

// Registration of one record class under its short name and a bind name.
struct NetworkedValueAttribute {
    std::string BindToTypeName;
    std::string DefaultTypeName;
    const RecordClass* Type = nullptr;

    NetworkedValueAttribute() = default;
    explicit NetworkedValueAttribute(std::string bindToTypeName) : BindToTypeName(std::move(bindToTypeName)) {}
    // Resolves the class by its qualified name; throws std::runtime_error when none matches.
    static NetworkedValueAttribute CreateFrom(const NetworkValueTypeData& data);
};

// The record classes the program declares, found by qualified name at start-up.
class RecordClassCatalog {
public:
    template <class T>
    static const RecordClass& Add(std::string fullName, std::string bindName = {}) {
        RecordClass c;
        c.shortName = T().TypeName();
        c.fullName = std::move(fullName);
        c.create = [] { return RecordPtr(std::make_shared<T>()); };
        c.cls = &typeid(T);
        c.networkedValue = std::is_base_of_v<INetworkedValue, T>;
        c.marked = std::is_base_of_v<NetworkedValueMarked, T>;
        return AddClass(std::move(c), std::move(bindName));
    }
    static const RecordClass& AddClass(RecordClass c, std::string bindName);
    static const RecordClass* Find(const std::string& fullName);
    struct Entry {
        const RecordClass* type;
        std::string bindName;
    };
    static std::vector<Entry> Entries();
};

// Key of a wire type for reading: a default codec key, or a record class.
struct WireType {
    std::type_index key = typeid(void);
    const RecordClass* record = nullptr;
};

// Short class name of a boxed value ("Int32", "String", "Vector3Short", "Int32[]", ...).
std::string ShortTypeName(const std::any& value);

namespace detail {
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using element = T;
};
template <class T>
struct IsRecordPtr : std::false_type {};
template <class T>
struct IsRecordPtr<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<ISerializable, T>> {};
template <class T>
struct IsRecordVector : std::false_type {};
template <class T>
struct IsRecordVector<std::vector<std::shared_ptr<T>>> : std::bool_constant<std::is_base_of_v<ISerializable, T>> {
    using element = T;
};
}  // namespace detail

// Puts a value into the canonical box.
template <class T>
std::any Box(T value) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, std::any>) return value;
    else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*> || std::is_same_v<D, std::string_view>)
        return std::string(value);
    else if constexpr (std::is_base_of_v<ISerializable, D>) return RecordPtr(std::make_shared<D>(std::move(value)));
    else if constexpr (detail::IsSharedPtr<D>::value) {
        using E = typename detail::IsSharedPtr<D>::element;
        if constexpr (std::is_base_of_v<ISerializable, E>) {
            if (!value) return std::any{};
            return RecordPtr(std::move(value));
        } else {
            return std::any(std::move(value));
        }
    } else if constexpr (detail::IsRecordVector<D>::value) {
        RecordArray a;
        a.elementTypeName = typename detail::IsRecordVector<D>::element().TypeName();
        for (auto& r : value) a.items.push_back(r);
        return a;
    } else {
        return std::any(std::move(value));
    }
}

class NetworkedValue : public ISerializable, public IDisposable {
public:
    std::any Value;
    std::string NameOfType;

    NetworkedValue() = default;
    template <class T>
    explicit NetworkedValue(T value) {
        UpdateValue(std::move(value));
    }

    template <class T>
    void UpdateValue(T data) {
        Value = Box(std::move(data));
        NameOfType = ShortTypeName(Value);
    }

    // Value types: true only when the box holds exactly a T (an enumeration also when it
    // holds its underlying integer). shared_ptr<Record>: true when empty (null) or of that class.
    template <class T>
    bool TryGetValue(T& out) const {
        if constexpr (detail::IsSharedPtr<T>::value) {
            using E = typename detail::IsSharedPtr<T>::element;
            if (!Value.has_value()) {
                out = nullptr;
                return true;
            }
            if constexpr (std::is_base_of_v<ISerializable, E>) {
                if (auto* r = std::any_cast<RecordPtr>(&Value)) {
                    auto cast = std::dynamic_pointer_cast<E>(*r);
                    if (cast || !*r) {
                        out = cast;
                        return true;
                    }
                }
            } else if (auto* p = std::any_cast<T>(&Value)) {
                out = *p;
                return true;
            }
            out = nullptr;
            return false;
        } else {
            if (auto* p = std::any_cast<T>(&Value)) {
                out = *p;
                return true;
            }
            if constexpr (std::is_enum_v<T>) {
                if (auto* u = std::any_cast<std::underlying_type_t<T>>(&Value)) {
                    out = static_cast<T>(*u);
                    return true;
                }
            }
            out = T{};
            return false;
        }
    }

    static bool IsSupported(const std::any& value);
    static bool IsSupported(const NetworkedValue* value);

    void Serialize(MessageWriter& writer) const override;
    // Throws WireError on a type name that matches nothing (the rest could not be read in step).
    void Deserialize(MessageReader& reader) override;
    void Dispose() override;

    // Process-wide registrations, in order; the first match wins on reading.
    static std::vector<NetworkedValueAttribute>& SupportedCustomTypes();
};

class DarkRiftManager {
public:
    using Decoder = std::function<std::any(MessageReader&, const WireType&)>;
    using Encoder = std::function<void(MessageWriter&, const std::any&)>;

    static void InitializeDefaultTypes();
    // Registers every declared record class, then the default codecs.
    static void Initialize();
    // The stored list: one entry per declared record class.
    static std::vector<NetworkValueTypeData> InitializeForUnity();
    // Applies the registration rules to one registration.
    static void Register(NetworkedValueAttribute attribute, const RecordClass* type);

    static bool IsTypeSupported(std::type_index type);
    static bool IsTypeSupported(const std::string& nameOfType, WireType& type);
    // Throws WireError when the bytes run out; other decoding failures give false and no value.
    static bool ReadFromReader(const WireType& typeToRead, MessageReader& reader, std::any& value);
    static void WriteToWriter(const std::any& data, MessageWriter& writer);
    static void Dispose();
    static bool initialized();
};

// Fills the registry from a stored list when created and empties it when destroyed.
// (A component; see unity_dark_rift_manager.hpp.)

}  // namespace quelmark
