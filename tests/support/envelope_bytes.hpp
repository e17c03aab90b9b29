#pragma once
// A game-server envelope's payload written out as bytes, so that two runs' envelope logs
// compare whole: a record as its wire form in hex, a list as its records, a stream writer as
// its bytes, a text as itself; any other kind fails the test that logged it.

#include <any>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/protocol/lobby_records.hpp"
#include "net/wire/networked_value.hpp"

namespace testing_support {

inline std::string Hex(const uint8_t* data, size_t size) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

inline std::string RecordBytes(const quelmark::ISerializable& record) {
    quelmark::MessageWriter w;
    try {
        record.Serialize(w);
    } catch (const std::exception& e) {
        return std::string("unwritable: ") + e.what();
    }
    return Hex(w.data(), w.length());
}

inline std::string PayloadBytes(const std::any& data) {
    if (!data.has_value()) return "";
    if (auto* r = std::any_cast<quelmark::RecordPtr>(&data)) return *r ? RecordBytes(**r) : "null";
    if (auto* list = std::any_cast<std::vector<quelmark::RecordPtr>>(&data)) {
        std::string out = "[";
        for (auto& r : *list) out += (r ? RecordBytes(*r) : "null") + ",";
        return out + "]";
    }
    if (auto* w = std::any_cast<std::shared_ptr<quelmark::MessageWriter>>(&data)) return *w ? Hex((*w)->data(), (*w)->length()) : "";
    if (auto* s = std::any_cast<std::string>(&data)) return "text:" + *s;
    // A custom match room travels as its interface; its record form is its wire form.
    if (auto* room = std::any_cast<std::shared_ptr<quelmark::ICustomLobby>>(&data)) {
        if (!*room) return "null";
        if (auto* record = dynamic_cast<const quelmark::ISerializable*>(room->get())) return "room:" + RecordBytes(*record);
    }
    // A payload kind not written out above would compare equal by its type alone: the gap shows.
    ADD_FAILURE() << "an envelope payload of a kind the log does not write out: " << data.type().name();
    return std::string("unwritten:") + data.type().name();
}

}  // namespace testing_support
