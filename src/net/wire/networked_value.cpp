#include "net/wire/networked_value.hpp"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

namespace {

struct Codec {
    std::type_index key;
    std::string shortName;
    DarkRiftManager::Decoder read;
    DarkRiftManager::Encoder write;
    // For a plain value type: reads into the box, over a value of that type it already holds.
    void (*readInto)(MessageReader&, std::any&) = nullptr;
};

struct Registry {
    std::vector<Codec> codecs;  // in the order they were added
    std::unordered_map<std::type_index, size_t> byKey;
};

Registry& Reg() {
    static Registry r;
    return r;
}

// Moves whenever codecs are added or dropped (constant-initialised: read on every value
// without a guard).
constinit uint64_t registryGeneration = 1;

// The codec of a key, or nullptr. Every value written or read asks: a small per-thread cache,
// keyed by the address of the type's name (one per type, no hashing), sits in front of the map.
const Codec* FindCodec(std::type_index key) {
    struct Slot {
        const char* name = nullptr;
        uint64_t generation = 0;
        size_t index = 0;
    };
    static thread_local Slot cache[32];
    Registry& r = Reg();
    const char* name = key.name();
    Slot& slot = cache[(reinterpret_cast<uintptr_t>(name) >> 3) % 32];
    if (slot.name == name && slot.generation == registryGeneration) return &r.codecs[slot.index];
    auto it = r.byKey.find(key);
    if (it == r.byKey.end()) return nullptr;
    slot = {name, registryGeneration, it->second};
    return &r.codecs[it->second];
}

const std::unordered_map<std::type_index, const char*>& PrimitiveNames() {
    static const std::unordered_map<std::type_index, const char*> names = {
        {typeid(uint8_t), "Byte"},
        {typeid(int8_t), "SByte"},
        {typeid(bool), "Boolean"},
        {typeid(char16_t), "Char"},
        {typeid(int16_t), "Int16"},
        {typeid(uint16_t), "UInt16"},
        {typeid(int32_t), "Int32"},
        {typeid(uint32_t), "UInt32"},
        {typeid(int64_t), "Int64"},
        {typeid(uint64_t), "UInt64"},
        {typeid(float), "Single"},
        {typeid(double), "Double"},
        {typeid(std::string), "String"},
        {typeid(std::vector<uint8_t>), "Byte[]"},
        {typeid(std::vector<int8_t>), "SByte[]"},
        {typeid(std::vector<bool>), "Boolean[]"},
        {typeid(std::vector<int16_t>), "Int16[]"},
        {typeid(std::vector<uint16_t>), "UInt16[]"},
        {typeid(std::vector<int32_t>), "Int32[]"},
        {typeid(std::vector<uint32_t>), "UInt32[]"},
        {typeid(std::vector<int64_t>), "Int64[]"},
        {typeid(std::vector<uint64_t>), "UInt64[]"},
        {typeid(std::vector<float>), "Single[]"},
        {typeid(std::vector<double>), "Double[]"},
        {typeid(std::vector<std::string>), "String[]"},
        {typeid(std::u16string), "Char[]"},
        {typeid(RecordPtr), "ISerializable"},
        {typeid(RecordArray), "ISerializable[]"},
    };
    return names;
}

void AddEntry(Registry& r, std::type_index key, DarkRiftManager::Decoder read, DarkRiftManager::Encoder write) {
    if (r.byKey.count(key)) return;  // a key already present keeps its codec
    ++registryGeneration;
    r.byKey.emplace(key, r.codecs.size());
    r.codecs.push_back(Codec{key, PrimitiveNames().at(key), std::move(read), std::move(write)});
}

template <class T>
void AddCodec(Registry& r, DarkRiftManager::Decoder read) {
    AddEntry(r, typeid(T), std::move(read),
             [](MessageWriter& w, const std::any& v) { w.Write(std::any_cast<const T&>(v)); });
}

template <class T, class F>
void AddSimple(Registry& r, F readFn) {
    const bool added = r.byKey.count(typeid(T)) == 0;
    AddCodec<T>(r, [readFn](MessageReader& rd, const WireType&) { return std::any(readFn(rd)); });
    if (added)
        r.codecs.back().readInto = [](MessageReader& rd, std::any& value) {
            // Texts and lists of texts read into the value held (its storage reused).
            if (T* held = std::any_cast<T>(&value)) {
                if constexpr (std::is_same_v<T, std::string>) rd.ReadString(*held);
                else if constexpr (std::is_same_v<T, std::vector<std::string>>) rd.ReadStrings(*held);
                else *held = F{}(rd);
            } else {
                value = F{}(rd);
            }
        };
}

// Equality of n bytes (names are short: no call into the library). Eight bytes at a time,
// the last word overlapping the one before it; under eight, two overlapping four-byte words.
template <class W>
inline W Word(const uint8_t* p) {
    W w;
    std::memcpy(&w, p, sizeof(W));
    return w;
}
[[gnu::always_inline]] inline bool SameBytes(const void* left, const void* right, size_t n) {
    const auto* a = static_cast<const uint8_t*>(left);
    const auto* b = static_cast<const uint8_t*>(right);
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (Word<uint64_t>(a + i) != Word<uint64_t>(b + i)) return false;
        return Word<uint64_t>(a + n - 8) == Word<uint64_t>(b + n - 8);
    }
    if (n >= 4) return ((Word<uint32_t>(a) ^ Word<uint32_t>(b)) | (Word<uint32_t>(a + n - 4) ^ Word<uint32_t>(b + n - 4))) == 0;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// name == text, in one walk (no length taken first).
bool NamedSo(const std::string& name, const char* text) {
    size_t i = 0;
    for (; i < name.size(); ++i)
        if (text[i] != name[i] || text[i] == '\0') return false;
    return text[i] == '\0';
}

// Name equality as std::string's (every value read looks its name up among the registered ones).
[[gnu::always_inline]] inline bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

struct CatalogData {
    std::mutex mutex;
    std::vector<std::unique_ptr<RecordClass>> classes;
    std::vector<std::string> bindNames;
};
CatalogData& Catalog() {
    static CatalogData c;
    return c;
}

}  // namespace

// ---- catalog ----

const RecordClass& RecordClassCatalog::AddClass(RecordClass c, std::string bindName) {
    auto& cat = Catalog();
    std::lock_guard lock(cat.mutex);
    for (size_t i = 0; i < cat.classes.size(); ++i)
        if (cat.classes[i]->fullName == c.fullName) return *cat.classes[i];
    cat.classes.push_back(std::make_unique<RecordClass>(std::move(c)));
    cat.bindNames.push_back(std::move(bindName));
    return *cat.classes.back();
}

const RecordClass* RecordClassCatalog::Find(const std::string& fullName) {
    auto& cat = Catalog();
    std::lock_guard lock(cat.mutex);
    for (auto& c : cat.classes)
        if (c->fullName == fullName) return c.get();
    return nullptr;
}

std::vector<RecordClassCatalog::Entry> RecordClassCatalog::Entries() {
    auto& cat = Catalog();
    std::lock_guard lock(cat.mutex);
    std::vector<Entry> out;
    for (size_t i = 0; i < cat.classes.size(); ++i) out.push_back({cat.classes[i].get(), cat.bindNames[i]});
    return out;
}

NetworkedValueAttribute NetworkedValueAttribute::CreateFrom(const NetworkValueTypeData& data) {
    const RecordClass* type = RecordClassCatalog::Find(data.TypeName);
    if (!type) throw std::runtime_error("No record class is named " + data.TypeName);
    NetworkedValueAttribute a(data.BindToTypeName);
    a.Type = type;
    a.DefaultTypeName = type->shortName;
    return a;
}

// ---- names ----

std::string ShortTypeName(const std::any& value) {
    if (!value.has_value()) return {};
    if (auto* r = std::any_cast<RecordPtr>(&value)) return *r ? (*r)->TypeName() : "ISerializable";
    if (auto* a = std::any_cast<RecordArray>(&value)) return a->elementTypeName + "[]";
    auto& names = PrimitiveNames();
    auto it = names.find(value.type());
    if (it != names.end()) return it->second;
    return value.type().name();
}

// ---- registry ----

void DarkRiftManager::InitializeDefaultTypes() {
    auto& r = Reg();
    AddSimple<uint8_t>(r, [](MessageReader& rd) { return rd.ReadByte(); });
    AddSimple<int8_t>(r, [](MessageReader& rd) { return rd.ReadSByte(); });
    AddSimple<bool>(r, [](MessageReader& rd) { return rd.ReadBoolean(); });
    AddSimple<char16_t>(r, [](MessageReader& rd) { return rd.ReadChar(); });
    AddSimple<int16_t>(r, [](MessageReader& rd) { return rd.ReadInt16(); });
    AddSimple<uint16_t>(r, [](MessageReader& rd) { return rd.ReadUInt16(); });
    AddSimple<int32_t>(r, [](MessageReader& rd) { return rd.ReadInt32(); });
    AddSimple<uint32_t>(r, [](MessageReader& rd) { return rd.ReadUInt32(); });
    AddSimple<int64_t>(r, [](MessageReader& rd) { return rd.ReadInt64(); });
    AddSimple<uint64_t>(r, [](MessageReader& rd) { return rd.ReadUInt64(); });
    AddSimple<float>(r, [](MessageReader& rd) { return rd.ReadSingle(); });
    AddSimple<double>(r, [](MessageReader& rd) { return rd.ReadDouble(); });
    AddSimple<std::string>(r, [](MessageReader& rd) { return rd.ReadString(); });
    AddSimple<std::vector<uint8_t>>(r, [](MessageReader& rd) { return rd.ReadBytes(); });
    AddSimple<std::vector<int8_t>>(r, [](MessageReader& rd) { return rd.ReadSBytes(); });
    AddSimple<std::vector<bool>>(r, [](MessageReader& rd) { return rd.ReadBooleans(); });
    AddSimple<std::vector<int16_t>>(r, [](MessageReader& rd) { return rd.ReadArray<int16_t>(); });
    AddSimple<std::vector<uint16_t>>(r, [](MessageReader& rd) { return rd.ReadArray<uint16_t>(); });
    AddSimple<std::vector<int32_t>>(r, [](MessageReader& rd) { return rd.ReadArray<int32_t>(); });
    AddSimple<std::vector<uint32_t>>(r, [](MessageReader& rd) { return rd.ReadArray<uint32_t>(); });
    AddSimple<std::vector<int64_t>>(r, [](MessageReader& rd) { return rd.ReadArray<int64_t>(); });
    AddSimple<std::vector<uint64_t>>(r, [](MessageReader& rd) { return rd.ReadArray<uint64_t>(); });
    AddSimple<std::vector<float>>(r, [](MessageReader& rd) { return rd.ReadArray<float>(); });
    AddSimple<std::vector<double>>(r, [](MessageReader& rd) { return rd.ReadArray<double>(); });
    AddSimple<std::vector<std::string>>(r, [](MessageReader& rd) { return rd.ReadStrings(); });
    AddSimple<std::u16string>(r, [](MessageReader& rd) { return rd.ReadChars(); });

    // Generic record codecs: build the concrete class, let it read or write its fields.
    AddEntry(
        r, typeid(RecordPtr),
        [](MessageReader& rd, const WireType& t) -> std::any {
            if (!t.record || !t.record->create) return std::any{};
            RecordPtr rec = t.record->create();
            rec->Deserialize(rd);
            return rec;
        },
        [](MessageWriter& w, const std::any& v) {
            if (auto& rec = std::any_cast<const RecordPtr&>(v)) rec->Serialize(w);
        });
    AddEntry(
        r, typeid(RecordArray),
        [](MessageReader& rd, const WireType& t) -> std::any {
            if (!t.record || !t.record->create) return std::any{};
            RecordArray a;
            a.elementTypeName = t.record->shortName;
            int32_t n = rd.ReadCount(0);
            for (int32_t i = 0; i < n; ++i) {
                if (rd.remaining() == 0) throw WireError("Record array count exceeds the message");
                RecordPtr rec = t.record->create();
                rec->Deserialize(rd);
                a.items.push_back(std::move(rec));
            }
            return a;
        },
        [](MessageWriter& w, const std::any& v) {
            auto& a = std::any_cast<const RecordArray&>(v);
            w.Write(static_cast<int32_t>(a.items.size()));
            for (auto& rec : a.items)
                if (rec) rec->Serialize(w);
        });
}

void DarkRiftManager::Register(NetworkedValueAttribute attribute, const RecordClass* type) {
    if (!type) return;
    if (attribute.BindToTypeName.empty()) attribute.BindToTypeName = type->shortName;
    attribute.Type = type;
    attribute.DefaultTypeName = type->shortName;
    if (!type->serializable) return;
    if (!type->networkedValue)
        engine::Debug::Log("Type: " + type->fullName + " is not of type INetworkedValue, so it cant be used for sync values!");
    NetworkedValue::SupportedCustomTypes().push_back(std::move(attribute));
}

void DarkRiftManager::Initialize() {
    for (auto& e : RecordClassCatalog::Entries())
        if (e.type->marked) Register(NetworkedValueAttribute(e.bindName), e.type);
    InitializeDefaultTypes();
}

std::vector<NetworkValueTypeData> DarkRiftManager::InitializeForUnity() {
    std::vector<NetworkValueTypeData> out;
    for (auto& e : RecordClassCatalog::Entries())
        if (e.type->marked && e.type->serializable) out.push_back({e.bindName.empty() ? e.type->shortName : e.bindName, e.type->fullName});
    return out;
}

bool DarkRiftManager::IsTypeSupported(std::type_index type) { return FindCodec(type) != nullptr; }

bool DarkRiftManager::IsTypeSupported(const std::string& nameOfType, WireType& type) {
    for (auto& c : Reg().codecs) {
        if (SameName(c.shortName, nameOfType)) {
            type = WireType{c.key, nullptr};
            return true;
        }
    }
    type = WireType{};
    return false;
}

namespace {
// The codec that reads a wire type, or nullptr.
const Codec* CodecOf(const WireType& type) {
    return FindCodec(type.record ? std::type_index(typeid(RecordPtr)) : type.key);
}

// Reads a value of the wire type with its codec, when the caller knows it (else nullptr).
bool ReadValue(const WireType& typeToRead, const Codec* codec, MessageReader& reader, std::any& value) {
    // A record of the class to read that nobody else holds is read again in place: known by
    // its C++ class where the registration has one, else by its name.
    auto* held = typeToRead.record ? std::any_cast<RecordPtr>(&value) : nullptr;
    bool inPlace = false;
    if (held && *held && held->use_count() == 1) {
        const auto& record = **held;
        inPlace = (typeToRead.record->cls && typeid(record) == *typeToRead.record->cls) ||
                  NamedSo(typeToRead.record->shortName, record.TypeName());
    }
    if (!inPlace) {
        if (!codec) codec = CodecOf(typeToRead);
        if (!codec || !codec->readInto) value.reset();
        if (!codec) return false;
    }
    try {
        if (inPlace) (*held)->Deserialize(reader);
        else if (codec->readInto) codec->readInto(reader, value);
        else value = codec->read(reader, typeToRead);
        return true;
    } catch (const WireError&) {
        value.reset();
        throw;  // the message cannot be read further
    } catch (const std::exception&) {
        value.reset();
        return false;
    }
}
}  // namespace

bool DarkRiftManager::ReadFromReader(const WireType& typeToRead, MessageReader& reader, std::any& value) {
    return ReadValue(typeToRead, nullptr, reader, value);
}

void DarkRiftManager::WriteToWriter(const std::any& data, MessageWriter& writer) {
    if (!data.has_value()) return;
    if (const Codec* codec = FindCodec(data.type())) codec->write(writer, data);
}

void DarkRiftManager::Dispose() {
    ++registryGeneration;
    Reg().codecs.clear();
    Reg().byKey.clear();
    NetworkedValue::SupportedCustomTypes().clear();
}

bool DarkRiftManager::initialized() { return !Reg().codecs.empty(); }

// ---- NetworkedValue ----

namespace {
// Constant-initialised: every value read asks for the list, with no guard to pass.
constinit std::vector<NetworkedValueAttribute> supportedCustomTypes;
}  // namespace

std::vector<NetworkedValueAttribute>& NetworkedValue::SupportedCustomTypes() { return supportedCustomTypes; }

bool NetworkedValue::IsSupported(const std::any& value) {
    if (!value.has_value()) return false;
    if (auto* rec = std::any_cast<RecordPtr>(&value); rec && !*rec) return false;
    return DarkRiftManager::IsTypeSupported(value.type());
}

bool NetworkedValue::IsSupported(const NetworkedValue* value) { return value && IsSupported(value->Value); }

void NetworkedValue::Serialize(MessageWriter& writer) const {
    if (!Value.has_value()) return;
    writer.Write(NameOfType);
    DarkRiftManager::WriteToWriter(Value, writer);
}

namespace {
// The wire type a value's name stands for: the first registration bound to it or named so,
// else the default codec of that short name. Every value read asks, so the answers for the
// names met are kept per thread while the registrations stay as they are (they are added and
// dropped, never edited in place).
bool ResolveTypeName(const std::string& name, WireType& type) {
    struct Known {
        std::string name;
        const NetworkedValueAttribute* custom = nullptr;
        size_t customCount = 0;
        uint64_t generation = 0;
        WireType type;
    };
    static thread_local Known known[16];
    const std::vector<NetworkedValueAttribute>& custom = NetworkedValue::SupportedCustomTypes();
    // Placed by length and the first and last characters (no walk over the name).
    const size_t hash = name.empty() ? 0 : name.size() * 7 + static_cast<uint8_t>(name.front()) * 3 + static_cast<uint8_t>(name.back());
    Known& slot = known[hash % 16];
    const uint64_t generation = registryGeneration;
    if (slot.generation == generation && slot.custom == custom.data() && slot.customCount == custom.size() &&
        SameName(slot.name, name)) {
        type = slot.type;
        return true;
    }
    bool found = false;
    for (auto& a : custom) {
        if (SameName(a.BindToTypeName, name) || SameName(a.DefaultTypeName, name)) {
            type = WireType{};
            type.record = a.Type;
            found = true;
            break;
        }
    }
    if (!found) found = DarkRiftManager::IsTypeSupported(name, type);
    if (found) {
        slot.name = name;
        slot.custom = custom.data();
        slot.customCount = custom.size();
        slot.generation = generation;
        slot.type = type;
    }
    return found;
}

// The same answer, asked with the name's bytes as they stand on the wire (UTF-16LE): a name
// met before is known by one compare of its bytes, and its text is copied rather than decoded.
// Names too long for a slot are decoded and looked up every time.
bool ResolveWireName(const uint8_t* bytes, size_t n, std::string& name, WireType& type, const Codec*& codec) {
    constexpr size_t kMaxBytes = 64;
    struct Known {
        uint8_t bytes[kMaxBytes] = {};
        size_t size = kMaxBytes + 1;  // no name yet
        std::string name;
        const NetworkedValueAttribute* custom = nullptr;
        size_t customCount = 0;
        uint64_t generation = 0;
        WireType type;
        const Codec* codec = nullptr;  // the codecs are kept while the generation stays
    };
    static thread_local Known known[16];
    const std::vector<NetworkedValueAttribute>& custom = NetworkedValue::SupportedCustomTypes();
    const size_t hash = n * 7 + (n ? bytes[0] * 3u : 0u) + (n >= 2 ? bytes[n - 2] : 0u);
    Known& slot = known[hash % 16];
    const uint64_t generation = registryGeneration;
    if (slot.size == n && slot.generation == generation && slot.custom == custom.data() &&
        slot.customCount == custom.size() && SameBytes(slot.bytes, bytes, n)) {
        if (!SameName(name, slot.name)) name.assign(slot.name);
        type = slot.type;
        codec = slot.codec;
        return true;
    }
    platform::net::Utf16LeToUtf8(bytes, n, name);
    if (!ResolveTypeName(name, type)) return false;
    codec = CodecOf(type);
    if (n <= kMaxBytes) {
        if (n) std::memcpy(slot.bytes, bytes, n);
        slot.size = n;
        slot.name = name;
        slot.custom = custom.data();
        slot.customCount = custom.size();
        slot.generation = generation;
        slot.type = type;
        slot.codec = codec;
    }
    return true;
}
}  // namespace

void NetworkedValue::Deserialize(MessageReader& reader) {
    const int32_t n = reader.ReadCount(1);
    const uint8_t* bytes = reader.Take(static_cast<size_t>(n));
    WireType type;
    const Codec* codec = nullptr;
    if (!ResolveWireName(bytes, static_cast<size_t>(n), NameOfType, type, codec))
        throw UnknownNetworkedValueType(NameOfType);  // Value is left as it was
    ReadValue(type, codec, reader, Value);
}

void NetworkedValue::Dispose() {
    if (!Value.has_value()) return;
    if (auto* rec = std::any_cast<RecordPtr>(&Value))
        if (auto* d = dynamic_cast<IDisposable*>(rec->get())) d->Dispose();
    Value.reset();
}

}  // namespace quelmark

// The records of this file in the type registry: their names, as carried on the wire.
QM_REFLECT(QmNetworkedValueNames) {
    (void)engine::reflect::Type<quelmark::NetworkedValue>("NetworkedValue");
}
