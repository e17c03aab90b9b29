#pragma once
// One message: header (flags, tag, optional ping code, optional owner player id) and payload.
//
//   flags   1 byte   0x80 command, 0x40 ping, 0x20 ping acknowledgement,
//                    0x02 has an owner player id, 0x01 health check
//   tag     uint16 big-endian
//   ping    uint16 big-endian, present when 0x40 or 0x20 is set
//   owner   int32 big-endian, present when 0x02 is set
//   payload the rest

#include <cstdint>
#include <vector>

#include "platform/net/wire.hpp"

namespace platform::net {

enum class SendMode : uint8_t { Unreliable = 0, Reliable = 1 };
const char* SendModeName(SendMode mode);

namespace MessageFlags {
inline constexpr uint8_t Command = 0x80;
inline constexpr uint8_t Ping = 0x40;
inline constexpr uint8_t PingAcknowledgement = 0x20;
inline constexpr uint8_t HasOwner = 0x02;
inline constexpr uint8_t HealthCheck = 0x01;
}  // namespace MessageFlags

// Server command tags (flag 0x80).
namespace CommandTags {
inline constexpr uint16_t ClientId = 0;
inline constexpr uint16_t ReconnectRequest = 2;
inline constexpr uint16_t HealthCheck = 3;
}  // namespace CommandTags

// Largest frame the reliable channel accepts.
inline constexpr uint32_t kMaxFrameLength = 1u << 20;

struct Message {
    uint8_t flags = 0;
    uint16_t tag = 0;
    uint16_t pingCode = 0;
    int32_t ownerId = 0;
    std::vector<uint8_t> payload;

    static Message Create(uint16_t tag) { Message m; m.tag = tag; return m; }
    static Message Create(uint16_t tag, const MessageWriter& writer) {
        Message m;
        m.tag = tag;
        m.payload = writer.bytes();
        return m;
    }

    bool isCommand() const { return flags & MessageFlags::Command; }
    bool isPing() const { return flags & MessageFlags::Ping; }
    bool isPingAcknowledgement() const { return flags & MessageFlags::PingAcknowledgement; }
    bool isHealthCheck() const { return flags & MessageFlags::HealthCheck; }
    bool hasOwner() const { return flags & MessageFlags::HasOwner; }
    bool hasPingCode() const { return flags & (MessageFlags::Ping | MessageFlags::PingAcknowledgement); }

    // Owner id 0 clears the owner flag.
    void SetOwner(int32_t id);
    void MakePingAcknowledgement(uint16_t code);

    size_t headerSize() const { return 3 + (hasPingCode() ? 2 : 0) + (hasOwner() ? 4 : 0); }
    size_t encodedSize() const { return headerSize() + payload.size(); }
    // Appends header and payload.
    void EncodeTo(std::vector<uint8_t>& out) const;
    std::vector<uint8_t> Encode() const {
        std::vector<uint8_t> out;
        out.reserve(encodedSize());
        EncodeTo(out);
        return out;
    }
    // Throws WireError when the bytes cannot hold the header the flags announce.
    static Message Decode(const uint8_t* data, size_t size);

    // A reader over the payload (valid while this message lives).
    MessageReader GetReader() const { return MessageReader(payload.data(), payload.size()); }
};

}  // namespace platform::net
