#pragma once
// Feeds one input to the message reader: the header, then the payload read as a networked
// value, a key/value table and each small record. Bad input must only raise WireError.

#include <cstddef>
#include <cstdint>

#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"
#include "platform/net/message.hpp"

namespace wire_fuzz {

inline void EnsureRegistry() {
    static bool done = [] {
        quelmark::RegisterCoreRecordClasses();
        quelmark::DarkRiftManager::Initialize();
        return true;
    }();
    (void)done;
}

template <class F>
void Try(F&& f) {
    try {
        f();
    } catch (const platform::net::WireError&) {
    }
}

inline void FeedWireInput(const uint8_t* data, size_t size) {
    EnsureRegistry();
    platform::net::Message m;
    try {
        m = platform::net::Message::Decode(data, size);
    } catch (const platform::net::WireError&) {
        return;
    }
    // Low bits of the tag pick what the payload is read as.
    auto reader = [&] { return m.GetReader(); };
    switch (m.tag % 6) {
        case 0: Try([&] { auto r = reader(); quelmark::NetworkedValue v; v.Deserialize(r); }); break;
        case 1: {
            // Twice into the same table: the second read reuses what the first left.
            quelmark::NetworkHashtable t;
            Try([&] { auto r = reader(); t.Deserialize(r); quelmark::MessageWriter w; t.Serialize(w); });
            Try([&] { auto r = reader(); t.Deserialize(r); });
            break;
        }
        case 2: Try([&] { auto r = reader(); quelmark::PlayerProfile p; p.Deserialize(r); }); break;
        case 3: Try([&] { auto r = reader(); quelmark::ProfileChangeEvent e; e.Deserialize(r); quelmark::Vector3Short v; v.Deserialize(r); }); break;
        case 4: Try([&] { auto r = reader(); quelmark::Guid::ReadBytes(r); quelmark::Guid::ReadText(r); }); break;
        default: Try([&] { auto r = reader(); r.ReadStrings(); r.ReadBooleans(); r.ReadArray<double>(); r.ReadChars(); }); break;
    }
}

}  // namespace wire_fuzz
