/*
 * Turns messages into bytes and back: the flags byte leads because it decides which optional
 * header fields follow, so encoding and decoding must test the same flags in the same order.
 */
#include "platform/net/message.hpp"

namespace platform::net {

const char* SendModeName(SendMode mode) { return mode == SendMode::Reliable ? "Reliable" : "Unreliable"; }

void Message::SetOwner(int32_t id) {
    ownerId = id;
    if (id != 0) flags |= MessageFlags::HasOwner;
    else flags &= static_cast<uint8_t>(~MessageFlags::HasOwner);
}

void Message::MakePingAcknowledgement(uint16_t code) {
    flags |= MessageFlags::PingAcknowledgement;
    pingCode = code;
}

void Message::EncodeTo(std::vector<uint8_t>& out) const {
    out.push_back(flags);
    out.push_back(static_cast<uint8_t>(tag >> 8));
    out.push_back(static_cast<uint8_t>(tag));
    if (hasPingCode()) {
        out.push_back(static_cast<uint8_t>(pingCode >> 8));
        out.push_back(static_cast<uint8_t>(pingCode));
    }
    if (hasOwner()) {
        auto o = static_cast<uint32_t>(ownerId);
        // Highest byte first: owner 258 goes out as 00 00 01 02.
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(o >> (8 * i)));
    }
    out.insert(out.end(), payload.begin(), payload.end());
}

Message Message::Decode(const uint8_t* data, size_t size) {
    MessageReader r(data, size);
    Message m;
    m.flags = r.ReadByte();
    m.tag = r.ReadUInt16();
    if (m.hasPingCode()) m.pingCode = r.ReadUInt16();
    if (m.hasOwner()) m.ownerId = r.ReadInt32();
    // A short header has already thrown in the reads above, so the position is at most size; when
    // equal, the payload is empty.
    m.payload.assign(data + r.position(), data + size);
    return m;
}

}  // namespace platform::net
