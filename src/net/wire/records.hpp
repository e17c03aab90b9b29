#pragma once
// Small wire records: the counted record arrays, the key/value table, the three-float vector,
// the authentication records, the profile-change record, Guids (16-byte and 36-character forms)
// and .NET ticks.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.hpp"
#include "net/wire/networked_value.hpp"

namespace quelmark {

// Reads an int32-counted array of records; each element at least minBytes long.
template <class T>
std::vector<std::shared_ptr<T>> ReadRecordArray(MessageReader& r, size_t minBytes) {
    int32_t n = r.ReadCount(minBytes);
    std::vector<std::shared_ptr<T>> out;
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto e = std::make_shared<T>();
        e->Deserialize(r);
        out.push_back(std::move(e));
    }
    return out;
}
template <class T>
void WriteRecordArray(MessageWriter& w, const std::vector<std::shared_ptr<T>>& items) {
    w.Write(static_cast<int32_t>(items.size()));
    for (auto& e : items) {
        if (e) e->Serialize(w);
        else T().Serialize(w);  // a hole is written as a fresh record, keeping the count true
    }
}

// 100-nanosecond ticks since 0001-01-01 UTC.
namespace DateTimeTicks {
inline constexpr int64_t kUnixEpoch = 621355968000000000LL;
// The service that tells the time (tests register a fake clock); main thread.
struct UtcClock {
    using ServiceValue = std::function<int64_t()>;
};
// The registered clock's time, else the system clock's.
int64_t UtcNow();
// The local date and time (UTC shifted by the zone's current offset).
int64_t LocalNow();
}  // namespace DateTimeTicks

// A Guid in the byte layout of its 16-byte wire form: the first three groups little-endian,
// the last eight bytes in the order of its hyphenated text form.
struct Guid {
    std::array<uint8_t, 16> bytes{};

    static Guid NewGuid();
    static std::optional<Guid> Parse(std::string_view text);  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
    std::string ToString() const;                             // lowercase, hyphenated
    bool empty() const;
    bool operator==(const Guid&) const = default;

    // Byte-array form: int32 count 16, then the bytes.
    void WriteBytes(MessageWriter& w) const;
    static Guid ReadBytes(MessageReader& r);  // WireError unless exactly 16 bytes
    // Text form: the 36-character string.
    void WriteText(MessageWriter& w) const { w.Write(ToString()); }
    static Guid ReadText(MessageReader& r);  // WireError on malformed text
};

class Vector3Short : public ISerializable, public INetworkedValue, public IDisposable, public NetworkedValueMarked {
public:
    float x = 0, y = 0, z = 0;

    Vector3Short() = default;
    Vector3Short(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit Vector3Short(const engine::Vector3& v) : x(v.x), y(v.y), z(v.z) {}

    engine::Vector3 GetVector3() const { return engine::Vector3{x, y, z}; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("x", x);
        s("y", y);
        s("z", z);
    }
    RecordPtr CreateFrom(const ISerializable* objectToCopy) const override;
    void Dispose() override {}
};

// A vector in the wire form of Vector3Short (three float32), written or read in place.
inline void WriteVector3(MessageWriter& w, const engine::Vector3& v) {
    w.Write(v.x);
    w.Write(v.y);
    w.Write(v.z);
}
inline engine::Vector3 ReadVector3(MessageReader& r) {
    engine::Vector3 v;
    v.x = r.ReadSingle();
    v.y = r.ReadSingle();
    v.z = r.ReadSingle();
    return v;
}

// Ordered string-keyed table of networked values; keys unique, insertion order kept.
class NetworkHashtable : public ISerializable, public INetworkedValue, public IDisposable, public NetworkedValueMarked {
public:
    std::vector<std::string> keys;
    std::vector<std::shared_ptr<NetworkedValue>> values;

    NetworkHashtable() = default;
    NetworkHashtable(const NetworkHashtable& other) = default;  // shallow: shares the value records
    NetworkHashtable& operator=(const NetworkHashtable& other) = default;

    // The carried value; logs "Key <key> doesn't exist" and gives an empty value when absent.
    std::any operator[](const std::string& key) const;

    template <class T>
    NetworkHashtable& Add(const std::string& key, T value) {
        return AddBoxed(key, Box(std::move(value)));
    }
    template <class T>
    NetworkHashtable& UpdateKeyValue(const std::string& key, T value) {
        return UpdateBoxed(key, Box(std::move(value)));
    }
    NetworkHashtable& AddBoxed(const std::string& key, std::any value);
    NetworkHashtable& UpdateBoxed(const std::string& key, std::any value);

    bool HasKey(const std::string& key) const { return IndexOf(key) >= 0; }
    bool TryGetValue(const std::string& key, std::any& value) const;
    // True only when the key exists and carries a T (see NetworkedValue::TryGetValue; an
    // empty carried value gives false).
    template <class T>
    bool TryGetValue(const std::string& key, T& value) const {
        int i = IndexOf(key);
        if (i < 0 || !values[i] || !values[i]->Value.has_value()) {
            value = T{};
            return false;
        }
        return values[i]->TryGetValue(value);
    }
    // Every entry with its value as a T; throws std::bad_any_cast when one is not a T.
    template <class T>
    std::vector<std::pair<std::string, T>> GetPairs() const {
        std::vector<std::pair<std::string, T>> out;
        for (size_t i = 0; i < keys.size(); ++i) {
            T v{};
            if (!values[i] || !values[i]->TryGetValue(v) || !values[i]->Value.has_value()) throw std::bad_any_cast();
            out.emplace_back(keys[i], std::move(v));
        }
        return out;
    }
    void AddFromOtherHashtable(const NetworkHashtable& other);
    void RemoveKey(const std::string& key);
    void Clear();
    size_t size() const { return keys.size(); }

    // The entries as text for logs: {"map": "Dust", "round": 3, "curve": NetworkedAnimationCurve}.
    std::string ToString() const;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    RecordPtr CreateFrom(const ISerializable* objectToCopy) const override;
    void Dispose() override { Clear(); }

private:
    int IndexOf(const std::string& key) const;
};

class BasicAuthentication : public ISerializable {
public:
    std::string name;
    std::string id;
    int64_t dateTimeInTicks = DateTimeTicks::UtcNow();
    int64_t token = 0;

    BasicAuthentication() = default;
    BasicAuthentication(std::string name_, std::string id_, int64_t ticks)
        : name(std::move(name_)), id(std::move(id_)), dateTimeInTicks(ticks) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("name", name);
        s("id", id);
        s("token", token);
        s("dateTimeInTicks", dateTimeInTicks);
    }
};

// A party as far as the profile needs it.
struct PartyReference {
    std::string partyID;
};

class PlayerProfile : public BasicAuthentication {
public:
    std::string applicationVersion;
    bool isSilentReconnect = false;
    std::string partyID;

    PlayerProfile() = default;
    PlayerProfile(std::string name_, std::string id_) { name = std::move(name_); id = std::move(id_); }

    static PlayerProfile Generate(const std::string& name, const std::string& playerID, const PartyReference* party,
                                  const std::string& appVersion, bool isSilentReconnect);
    static PlayerProfile Generate(const std::string& name, const std::string& playerID, const PartyReference* party,
                                  int64_t dateTimeInTicks, const std::string& appVersion, bool isSilentReconnect);

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        // Read without the constant byte the writer puts before partyID (as the servers do).
        BasicAuthentication::Fields(s);
        s("applicationVersion", applicationVersion);
        s("isSilentReconnect", isSilentReconnect);
        if constexpr (S::kWriting) {
            bool reserved = false;
            s("reserved", reserved);
        }
        s("partyID", partyID);
    }
};

class ProfileChangeEvent : public ISerializable {
public:
    std::string avatarId, bannerId, playerId;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("avatarId", avatarId);
        s("bannerId", bannerId);
        s("playerId", playerId);
    }
};

// Declares this file's record classes to the catalog (Vector3Short under "Vector3",
// NetworkHashtable under its own name). Safe to call more than once.
void RegisterCoreRecordClasses();

}  // namespace quelmark
