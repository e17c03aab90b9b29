/*
 * Moves small shared data into and out of messages: clock ticks, Guids, a three-float vector, a
 * string-keyed table and player identity records. The table keeps keys and values in two parallel
 * lists searched linearly, so index i must mean the same entry in both. Values enter it wrapped in
 * networked value records, which copies of a table share until one side updates or rereads an
 * entry. A malformed Guid or a mismatched count in a message raises WireError, while a refused key
 * or value is logged and leaves the table unchanged. One description table at the end feeds both
 * reflection and class registration.
 */
#include "net/wire/records.hpp"

#include <ctime>
#include <sstream>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/services.hpp"
#include "net/wire/fields.hpp"
#include "platform/net/client.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"

namespace quelmark {

// A registered UtcClock service wins over the platform clock, so LocalNow and the profile stamps
// follow a substituted clock too.
int64_t DateTimeTicks::UtcNow() {
    if (const UtcClock::ServiceValue* clock = engine::FindService<UtcClock>()) return (*clock)();
    return platform::net::UtcNowTicks();
}

int64_t DateTimeTicks::LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Only the zone offset comes from the system time; the moment itself is UtcNow. tm_gmtoff is
    // in seconds and a tick is 100 ns, hence the factor: two hours east is 7200 s, or
    // 72,000,000,000 ticks.
    return UtcNow() + static_cast<int64_t>(local.tm_gmtoff) * 10000000LL;
}

// ---- Guid ----

namespace {
// Text position of each byte of the 16-byte layout.
constexpr std::array<int, 16> kTextOrder = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Gives 0 to 15 for a digit of either case and -1 for anything else; Parse tests for the negative
// before it combines two digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Guid Guid::NewGuid() {
    engine::Random& rng = engine::Random::Global();
    Guid g;
    for (int i = 0; i < 16; i += 8) {
        uint64_t v = rng.NextBits();
        // Each 64-bit draw fills eight bytes, lowest first, so two draws cover the Guid.
        for (int k = 0; k < 8; ++k) g.bytes[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    // Byte 7 is the high byte of the little-endian third group, so its upper digit opens that
    // group in the text: 0xAB becomes 0x4B, printed as "4b..".
    g.bytes[7] = static_cast<uint8_t>((g.bytes[7] & 0x0F) | 0x40);  // version 4 (third group, little-endian)
    // Fixes the top two bits to 10, so the fourth group starts with 8, 9, a or b; 0xFF becomes
    // 0xBF.
    g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3F) | 0x80);  // variant
    return g;
}

std::string Guid::ToString() const {
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    for (int t = 0; t < 16; ++t) {
        if (t == 4 || t == 6 || t == 8 || t == 10) s.push_back('-');
        // t counts bytes in text order and the table turns it into a storage index. Stored bytes
        // 33 22 11 00 therefore print as "00112233". Parse uses the same table in reverse, so the
        // two must stay in step.
        uint8_t b = bytes[kTextOrder[t]];
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 15]);
    }
    return s;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    // 32 hex digits plus 4 hyphens. With the length settled here, the indexing below cannot run
    // past the end; braced or unhyphenated forms are rejected.
    if (text.size() != 36) return std::nullopt;
    Guid g;
    size_t p = 0;
    for (int t = 0; t < 16; ++t) {
        if (t == 4 || t == 6 || t == 8 || t == 10) {
            if (text[p] != '-') return std::nullopt;
            ++p;
        }
        int hi = HexValue(text[p]), lo = HexValue(text[p + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        g.bytes[kTextOrder[t]] = static_cast<uint8_t>(hi << 4 | lo);
        p += 2;
    }
    return g;
}

bool Guid::empty() const {
    for (auto b : bytes)
        if (b) return false;
    return true;
}

void Guid::WriteBytes(MessageWriter& w) const {
    // The explicit int32_t fixes the width of the count that ReadBytes expects in front of the
    // bytes.
    w.Write(int32_t{16});
    w.WriteRaw(bytes.data(), 16);
}

Guid Guid::ReadBytes(MessageReader& r) {
    int32_t n = r.ReadCount(1);
    // The count is checked before any bytes are taken, so the copy into the fixed array is exactly
    // 16 bytes long.
    if (n != 16) throw WireError("A Guid needs 16 bytes, the message holds " + std::to_string(n));
    Guid g;
    const uint8_t* p = r.Take(16);
    std::copy(p, p + 16, g.bytes.begin());
    return g;
}

Guid Guid::ReadText(MessageReader& r) {
    std::string s = r.ReadString();
    auto g = Parse(s);
    // The quoted text is cut to 64 characters, so an overlong string from a message does not swell
    // the error.
    if (!g) throw WireError("Malformed Guid text \"" + s.substr(0, 64) + "\"");
    return *g;
}

// ---- Vector3Short ----

QM_WIRE_FIELDS(Vector3Short)

RecordPtr Vector3Short::CreateFrom(const ISerializable* objectToCopy) const {
    // The cast gives null both for a null argument and for a record of another type, and the
    // caller then gets a null record.
    auto* v = dynamic_cast<const Vector3Short*>(objectToCopy);
    return v ? std::make_shared<Vector3Short>(*v) : nullptr;
}

// ---- NetworkHashtable ----

int NetworkHashtable::IndexOf(const std::string& key) const {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<int>(i);
    return -1;
}

std::any NetworkHashtable::operator[](const std::string& key) const {
    int i = IndexOf(key);
    if (i < 0) {
        engine::Debug::LogError("Key " + key + " doesn't exist");
        return {};
    }
    // An existing key whose value is empty gives the same empty any as a missing key, but without
    // the logged error.
    return values[i] ? values[i]->Value : std::any{};
}

namespace {
// The carried form of a table value; null (with one logged error) when it cannot be carried.
std::shared_ptr<NetworkedValue> CarriedValue(std::any value) {
    if (!NetworkedValue::IsSupported(value)) {
        engine::Debug::LogError("This value type " + (value.has_value() ? ShortTypeName(value) : std::string("null")) +
                                " is not supported!");
        return nullptr;
    }
    auto v = std::make_shared<NetworkedValue>();
    v->UpdateValue(std::move(value));
    return v;
}
}  // namespace

NetworkHashtable& NetworkHashtable::AddBoxed(const std::string& key, std::any value) {
    // Adding never overwrites: a duplicate key is logged and the old value stays. UpdateBoxed is
    // the way to replace one.
    if (IndexOf(key) >= 0) {
        engine::Debug::LogError("Key " + key + " already exists");
        return *this;
    }
    // The value is wrapped before either list grows, so an unsupported value adds no key without a
    // partner.
    if (auto v = CarriedValue(std::move(value))) {
        keys.push_back(key);
        values.push_back(std::move(v));
    }
    return *this;
}

NetworkHashtable& NetworkHashtable::UpdateBoxed(const std::string& key, std::any value) {
    int i = IndexOf(key);
    if (i < 0) return AddBoxed(key, std::move(value));
    // A new record goes into the slot instead of changing the old one, so copied tables that share
    // the old record keep their value. An unsupported value leaves the old one in place.
    if (auto v = CarriedValue(std::move(value))) values[i] = std::move(v);
    return *this;
}

bool NetworkHashtable::TryGetValue(const std::string& key, std::any& value) const {
    int i = IndexOf(key);
    if (i < 0) {
        value.reset();
        return false;
    }
    // True means only that the key exists; its value may be empty. The typed overload in the
    // header answers false in that case.
    value = values[i] ? values[i]->Value : std::any{};
    return true;
}

// Goes through UpdateBoxed, so keys already here keep their position and take the other table's
// value, while new keys are appended in the other table's order.
void NetworkHashtable::AddFromOtherHashtable(const NetworkHashtable& other) {
    for (size_t i = 0; i < other.keys.size(); ++i)
        UpdateBoxed(other.keys[i], other.values[i] ? other.values[i]->Value : std::any{});
}

void NetworkHashtable::RemoveKey(const std::string& key) {
    int i = IndexOf(key);
    if (i < 0) return;
    // Both lists lose the same index, which keeps the later entries paired as they move down by
    // one.
    keys.erase(keys.begin() + i);
    values.erase(values.begin() + i);
}

void NetworkHashtable::Clear() {
    keys.clear();
    values.clear();
}

void NetworkHashtable::Serialize(MessageWriter& w) const {
    w.Write(keys);
    // The value count repeats the key count, and Deserialize rejects a table where the two differ.
    w.Write(static_cast<int32_t>(values.size()));
    for (auto& v : values) {
        if (v) v->Serialize(w);
    }
}

void NetworkHashtable::Deserialize(MessageReader& r) {
    // Read in place: keys reuse their strings, and a value record nobody else holds is read
    // again rather than replaced, so a table read over and over stops allocating. A shared
    // value record is left to its holders and replaced. A failed read leaves the table empty,
    // except for a value of an unknown type: its key stays with a null value, the entries before
    // it are kept, the later ones (which cannot be found) are left out, and the failure goes on
    // to the caller, who knows whether anything followed the table.
    size_t at = 0;
    try {
        r.ReadStrings(keys);
        int32_t n = r.ReadCount(4);  // each value starts with its name's byte count
        if (static_cast<size_t>(n) != keys.size())
            throw WireError("Table with " + std::to_string(keys.size()) + " keys but " + std::to_string(n) + " values");
        values.resize(static_cast<size_t>(n));
        for (at = 0; at < values.size(); ++at) {
            auto& value = values[at];
            // After a shallow copy the use count is 2, so this table gets a fresh record and the
            // copy does not change under its holder.
            if (!value || value.use_count() != 1) value = std::make_shared<NetworkedValue>();
            value->Deserialize(r);
        }
    } catch (const UnknownNetworkedValueType&) {
        // With keys a, b, c and an unknown type at b, at is 1: both lists are cut to two entries,
        // a keeps its value and b's is emptied.
        auto unknown = values[at];
        unknown->Value.reset();
        keys.resize(at + 1);
        values.resize(at + 1);
        throw;
    } catch (...) {
        Clear();
        throw;
    }
}

namespace {
template <class T>
bool AppendNumber(const std::any& v, std::string& out) {
    // any_cast matches the exact type without conversion, so each integer width needs its own
    // attempt in AppendValue.
    if (auto* x = std::any_cast<T>(&v)) {
        if constexpr (std::is_floating_point_v<T>) {
            std::ostringstream s;
            // The stream's default format keeps logs short: 0.5 prints as "0.5", where
            // std::to_string would give "0.500000".
            s << *x;
            out += s.str();
        } else {
            out += std::to_string(*x);
        }
        return true;
    }
    return false;
}

void AppendValue(const NetworkedValue* value, std::string& out) {
    if (!value || !value->Value.has_value()) {
        out += "null";
        return;
    }
    const std::any& v = value->Value;
    if (auto* b = std::any_cast<bool>(&v)) {
        out += *b ? "true" : "false";
    } else if (auto* text = std::any_cast<std::string>(&v)) {
        out += "\"" + *text + "\"";
    } else if (auto* rec = std::any_cast<RecordPtr>(&v); rec && dynamic_cast<const NetworkHashtable*>(rec->get())) {
        // Nested tables recurse through ToString, so they print in full inside the outer braces.
        out += static_cast<const NetworkHashtable&>(**rec).ToString();
    } else if (!(AppendNumber<int32_t>(v, out) || AppendNumber<uint32_t>(v, out) || AppendNumber<int16_t>(v, out) ||
                 AppendNumber<uint16_t>(v, out) || AppendNumber<int64_t>(v, out) || AppendNumber<uint64_t>(v, out) ||
                 AppendNumber<uint8_t>(v, out) || AppendNumber<int8_t>(v, out) || AppendNumber<float>(v, out) ||
                 AppendNumber<double>(v, out))) {
        // A value that is no bool, text, table or number is shown by its type name alone.
        out += value->NameOfType;
    }
}
}  // namespace

std::string NetworkHashtable::ToString() const {
    std::string out = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ", ";
        out += "\"" + keys[i] + "\": ";
        AppendValue(i < values.size() ? values[i].get() : nullptr, out);
    }
    return out + "}";
}

RecordPtr NetworkHashtable::CreateFrom(const ISerializable* objectToCopy) const {
    auto* t = dynamic_cast<const NetworkHashtable*>(objectToCopy);
    return t ? std::make_shared<NetworkHashtable>(*t) : nullptr;
}

// ---- authentication records ----

QM_WIRE_FIELDS(BasicAuthentication)

PlayerProfile PlayerProfile::Generate(const std::string& name, const std::string& playerID, const PartyReference* party,
                                      const std::string& appVersion, bool isSilentReconnect) {
    // Stamps the profile with the current UTC ticks; the other overload takes the time from its
    // caller.
    return Generate(name, playerID, party, DateTimeTicks::UtcNow(), appVersion, isSilentReconnect);
}

PlayerProfile PlayerProfile::Generate(const std::string& name, const std::string& playerID, const PartyReference* party,
                                      int64_t dateTimeInTicks, const std::string& appVersion, bool isSilentReconnect) {
    PlayerProfile p(name, playerID);
    p.dateTimeInTicks = dateTimeInTicks;
    p.applicationVersion = appVersion;
    p.isSilentReconnect = isSilentReconnect;
    // No party is carried as an empty partyID.
    p.partyID = party ? party->partyID : std::string();
    return p;
}

QM_WIRE_FIELDS(PlayerProfile)

QM_WIRE_FIELDS(ProfileChangeEvent)

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kCoreRecords[] = {
    DescribeRecord<Vector3Short>("Vector3Short", "Quelmark.Net.Vector3Short", "Vector3"),
    DescribeRecord<NetworkHashtable>("NetworkHashtable", "Quelmark.Net.NetworkHashtable"),
    DescribeRecord<BasicAuthentication>("BasicAuthentication"),
    DescribeRecord<PlayerProfile>("PlayerProfile"),
    DescribeRecord<ProfileChangeEvent>("ProfileChangeEvent"),
};

void RegisterCoreRecordClasses() {
    // Only the entries with a qualified name, Vector3Short and NetworkHashtable, reach the class
    // catalogue; the others still get their converters and JSON mappings.
    DeriveRecords(kCoreRecords);
}

}  // namespace quelmark

// Field visiting here runs with kWriting false, so the reserved flag that PlayerProfile lists only
// for writers gets no registry entry.
QM_REFLECT(QmRecordsNames) { quelmark::ReflectRecords(quelmark::kCoreRecords); }
