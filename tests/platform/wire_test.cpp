/*
 * Fixes the byte layout of the network messages and the behaviour of the queue that runs tasks.
 * Writer tests compare exact bytes, reader tests feed back written or handmade bytes, and the
 * message tests add the header in front of the payload. The format carries no type marks, so a
 * reader has to ask for values in the order they were written. Malformed sizes end in WireError,
 * while malformed text is repaired with replacement characters. The dispatcher tests cover order,
 * throwing tasks and the limit on waiting ones.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/net/dispatcher.hpp"
#include "platform/net/message.hpp"
#include "platform/net/wire.hpp"
#include "support/log_capture.hpp"

using namespace platform::net;
using Bytes = std::vector<uint8_t>;

TEST(MessageWriter, WritesBigEndianNumbersAndUtf16Strings) {
    struct Case {
        const char* what;
        std::function<void(MessageWriter&)> write;
        Bytes expected;
    };
    // Numbers and counts are big-endian, but UTF-16 units go low byte first. A string's count is
    // in bytes: "ab" gives 4, and U+1F600 becomes the units D83D DE00, written 3D D8 00 DE. Array
    // counts are in elements. The nine booleans pack into two bytes: true at places 0 and 7 gives
    // 0x81, and true at place 8 opens the next byte as 0x80.
    const Case cases[] = {
        {"int32 5", [](MessageWriter& w) { w.Write(int32_t{5}); }, {0, 0, 0, 5}},
        {"uint16", [](MessageWriter& w) { w.Write(uint16_t{0x1234}); }, {0x12, 0x34}},
        {"int64 -2", [](MessageWriter& w) { w.Write(int64_t{-2}); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"single 1.5", [](MessageWriter& w) { w.Write(1.5f); }, {0x3F, 0xC0, 0, 0}},
        {"double 1.0", [](MessageWriter& w) { w.Write(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"bool", [](MessageWriter& w) { w.Write(true); w.Write(false); }, {1, 0}},
        {"string ab", [](MessageWriter& w) { w.Write("ab"); }, {0, 0, 0, 4, 'a', 0, 'b', 0}},
        {"string e-acute", [](MessageWriter& w) { w.Write("\xC3\xA9"); }, {0, 0, 0, 2, 0xE9, 0}},
        {"string U+1F600", [](MessageWriter& w) { w.Write("\xF0\x9F\x98\x80"); }, {0, 0, 0, 4, 0x3D, 0xD8, 0x00, 0xDE}},
        {"empty string", [](MessageWriter& w) { w.Write(std::string()); }, {0, 0, 0, 0}},
        {"bool array MSB first",
         [](MessageWriter& w) { w.Write(std::vector<bool>{true, false, false, false, false, false, false, true, true}); },
         {0, 0, 0, 9, 0x81, 0x80}},
        {"int16 array", [](MessageWriter& w) { w.Write(std::vector<int16_t>{1, -1}); }, {0, 0, 0, 2, 0, 1, 0xFF, 0xFF}},
        {"byte array", [](MessageWriter& w) { w.Write(Bytes{7, 8}); }, {0, 0, 0, 2, 7, 8}},
        {"char", [](MessageWriter& w) { w.Write(u'A'); }, {0, 0, 0, 2, 'A', 0}},
    };
    for (const auto& c : cases) {
        MessageWriter w;
        c.write(w);
        EXPECT_EQ(w.bytes(), c.expected) << c.what;
    }
}

// The writer's room past its bytes: what bytes() gives is only what was written, and writing
// goes on after it and after Clear; texts of ASCII runs around other characters.
TEST(MessageWriter, WritesOnAfterItsBytesAreTakenAndAfterClear) {
    // A starting room of 2 is smaller than the 8 bytes of the first string, so the writer has to
    // grow at once.
    MessageWriter w(2);
    w.Write("ab");
    EXPECT_EQ(w.bytes(), (Bytes{0, 0, 0, 4, 'a', 0, 'b', 0}));
    w.Write(int16_t{1});
    // 4 count bytes, 4 text bytes and 2 for the int16 make 10; taking the bytes in between must
    // not have closed or padded the buffer.
    EXPECT_EQ(w.length(), 10u);
    EXPECT_EQ(w.bytes(), (Bytes{0, 0, 0, 4, 'a', 0, 'b', 0, 0, 1}));
    w.Clear();
    EXPECT_TRUE(w.bytes().empty());
    w.Write(uint8_t{9});
    EXPECT_EQ(w.bytes(), Bytes{9});
    MessageWriter moved(std::move(w));
    EXPECT_EQ(moved.bytes(), Bytes{9});
    EXPECT_EQ(w.length(), 0u);  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move): moved from, empty

    MessageWriter t;
    // The literal is split after \xA9 because the following "ef" are hex digits and would be read
    // as part of the escape. The text has 4 + 1 + 5 + 2 + 3 = 15 units, hence the count of 30
    // bytes.
    const std::string text = "abcd\xC3\xA9" "efghi\xF0\x9F\x98\x80xyz";
    t.Write(text);
    const Bytes expected = {0,    0, 0, 30,  'a', 0, 'b', 0, 'c', 0, 'd', 0, 0xE9, 0, 'e', 0, 'f', 0, 'g', 0,
                            'h',  0, 'i', 0, 0x3D, 0xD8, 0x00, 0xDE, 'x', 0, 'y', 0, 'z', 0};
    EXPECT_EQ(t.bytes(), expected);
    MessageReader r(t.data(), t.length());
    // The target already holds text, so a read that appended, or left an old tail behind, would
    // fail the comparison.
    std::string back = "a longer text already here";
    r.ReadString(back);
    EXPECT_EQ(back, text);
}

// The values sit where a wrong width or sign would show: 200 does not fit a signed byte,
// 4000000000 does not fit an int32, and 1 << 63 uses the top bit alone. The fractions are exact in
// binary, so plain equality is enough.
TEST(MessageReader, RoundTripsEveryKind) {
    MessageWriter w;
    w.Write(uint8_t{200});
    w.Write(int8_t{-3});
    w.Write(int16_t{-300});
    w.Write(uint32_t{4000000000u});
    w.Write(uint64_t{1} << 63);
    w.Write(-0.25f);
    w.Write(3.5);
    w.Write("h\xC3\xA9llo \xF0\x9F\x98\x80");
    w.Write(std::vector<bool>{true, true, false});
    w.Write(std::vector<std::string>{"x", ""});
    w.Write(std::vector<double>{1.25});
    MessageReader r(w.data(), w.length());
    EXPECT_EQ(r.ReadByte(), 200);
    EXPECT_EQ(r.ReadSByte(), -3);
    EXPECT_EQ(r.ReadInt16(), -300);
    EXPECT_EQ(r.ReadUInt32(), 4000000000u);
    EXPECT_EQ(r.ReadUInt64(), uint64_t{1} << 63);
    EXPECT_EQ(r.ReadSingle(), -0.25f);
    EXPECT_EQ(r.ReadDouble(), 3.5);
    EXPECT_EQ(r.ReadString(), "h\xC3\xA9llo \xF0\x9F\x98\x80");
    EXPECT_EQ(r.ReadBooleans(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(r.ReadStrings(), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(r.ReadArray<double>(), std::vector<double>{1.25});
    // Nothing left over means that the reads together consumed exactly as many bytes as the writes
    // produced.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(MessageReader, RefusesCountsLargerThanWhatRemains) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(MessageReader&)> read;
    };
    // A count is held against the bytes that are left. Three strings need at least 3 * 4 = 12
    // bytes for their own counts but 4 remain; two int64 need 16 and 8 remain; 17 booleans need 3
    // bytes and 2 remain. FF FF FF FF is the count -1. A char with a count of 0 has no unit to
    // return, so it is refused too.
    const Case cases[] = {
        {"truncated int32", {0, 0, 1}, [](MessageReader& r) { r.ReadInt32(); }},
        {"string count past end", {0, 0, 0, 9, 'a', 0}, [](MessageReader& r) { r.ReadString(); }},
        {"negative string count", {0xFF, 0xFF, 0xFF, 0xFF}, [](MessageReader& r) { r.ReadString(); }},
        {"huge string count", {0x7F, 0xFF, 0xFF, 0xFF}, [](MessageReader& r) { r.ReadString(); }},
        {"string array count", {0, 0, 0, 3, 0, 0, 0, 0}, [](MessageReader& r) { r.ReadStrings(); }},
        {"int64 array count", {0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8}, [](MessageReader& r) { r.ReadArray<int64_t>(); }},
        {"bool array count", {0, 0, 0, 17, 0xFF, 0xFF}, [](MessageReader& r) { r.ReadBooleans(); }},
        {"byte array count", {0x10, 0, 0, 0}, [](MessageReader& r) { r.ReadBytes(); }},
        {"empty char", {0, 0, 0, 0}, [](MessageReader& r) { r.ReadChar(); }},
    };
    for (const auto& c : cases) {
        MessageReader r(c.bytes.data(), c.bytes.size());
        // Each case must fail with WireError itself; another exception type, for instance from a
        // huge allocation, would not pass.
        EXPECT_THROW(c.read(r), WireError) << c.what;
    }
}

// The count of 3 is odd. D800 has no partner and becomes one U+FFFD; the single byte 'a' is half a
// unit and becomes a second one instead of being read as a letter.
TEST(MessageReader, MalformedUtf16BecomesReplacementCharacters) {
    Bytes lone = {0, 0, 0, 3, 0x00, 0xD8, 'a'};  // lone high surrogate, then half a unit
    MessageReader r(lone.data(), lone.size());
    EXPECT_EQ(r.ReadString(), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Text read many units at a time: one other unit at every place in a run of ASCII, so each
// falls in a block, at a block's edge and in the tail. Units whose low byte alone would pass for
// ASCII (U+0100), whose high byte is zero (U+00FF), surrogate pairs and a lone surrogate.
TEST(MessageReader, TextWithOneNonAsciiUnitAtEveryPlace) {
    struct Case {
        std::vector<uint16_t> units;
        std::string utf8;
    };
    const Case others[] = {{{0x00E9}, "\xC3\xA9"},
                           {{0x0100}, "\xC4\x80"},
                           {{0x00FF}, "\xC3\xBF"},
                           {{0x4E2D}, "\xE4\xB8\xAD"},
                           {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
                           {{0xDC00}, "\xEF\xBF\xBD"}};
    const std::string ascii = "abcdefghijklmnopqrstu";  // 21 units
    for (const Case& other : others) {
        // Runs up to and including size(), so the last of the 22 places puts the other unit after
        // the whole run.
        for (size_t at = 0; at <= ascii.size(); ++at) {
            Bytes bytes = {0, 0, 0, 0};
            // Appends one unit low byte first, as the wire has it.
            auto unit = [&](uint16_t u) {
                bytes.push_back(static_cast<uint8_t>(u & 0xFF));
                bytes.push_back(static_cast<uint8_t>(u >> 8));
            };
            for (size_t i = 0; i < at; ++i) unit(static_cast<uint8_t>(ascii[i]));
            for (uint16_t u : other.units) unit(u);
            for (size_t i = at; i < ascii.size(); ++i) unit(static_cast<uint8_t>(ascii[i]));
            // Filling the last byte of the big-endian count is enough: the longest text here is 21
            // + 2 units, or 46 bytes, well below 256.
            bytes[3] = static_cast<uint8_t>(bytes.size() - 4);
            MessageReader r(bytes.data(), bytes.size());
            std::string out = "left over from an earlier read, longer than the text";
            r.ReadString(out);
            EXPECT_EQ(out, ascii.substr(0, at) + other.utf8 + ascii.substr(at)) << "at " << at;
        }
    }
}

// Texts of every short length (keys and names are read in a few word loads), all ASCII, with
// one other unit at each place, or with a dangling half unit; read over a longer and over a
// shorter string.
TEST(MessageReader, ShortTextsOfEveryLength) {
    const std::string ascii = "ABCDEFGHIJKLMNOPQRST";  // 20 units
    for (size_t n = 0; n <= ascii.size(); ++n) {
        // at picks the variant: below n it replaces that letter by U+00E9, at n it adds a dangling
        // byte, and at n + 1 the text is left plain. For n = 0 both rounds read an empty string.
        for (size_t at = 0; at <= n + 1; ++at) {  // at == n + 1: all ASCII
            const bool other = at < n;
            Bytes bytes = {0, 0, 0, 0};
            std::string expected;
            for (size_t i = 0; i < n; ++i) {
                if (other && i == at) {
                    bytes.push_back(0xE9);  // U+00E9
                    bytes.push_back(0x00);
                    expected += "\xC3\xA9";
                } else {
                    bytes.push_back(static_cast<uint8_t>(ascii[i]));
                    bytes.push_back(0x00);
                    expected += ascii[i];
                }
            }
            // The extra byte makes the count odd, for example 3 * 2 + 1 = 7 for three letters, and
            // adds one replacement character to the expected text.
            const bool dangling = at == n && n > 0;
            if (dangling) {
                bytes.push_back('z');
                expected += "\xEF\xBF\xBD";
            }
            bytes[3] = static_cast<uint8_t>(bytes.size() - 4);
            for (const char* before : {"a longer text left over from an earlier read", "x"}) {
                MessageReader r(bytes.data(), bytes.size());
                std::string out = before;
                r.ReadString(out);
                EXPECT_EQ(out, expected) << "length " << n << " at " << at;
                // The dangling byte has to be consumed as well, or the next value in a message
                // would start one byte early.
                EXPECT_EQ(r.remaining(), 0u);
            }
        }
    }
}

TEST(Message, HeaderCarriesPingCodeAndOwnerOnlyWithTheirFlags) {
    struct Case {
        uint8_t flags;
        int32_t owner;
        Bytes expected;
    };
    // The header is the flags byte, the tag in two bytes, then a two-byte ping code if 0x40 or
    // 0x20 is set, then a four-byte owner if 0x02 is set. SetOwner adds 0x02 for an owner other
    // than 0: flags 0x40 with owner -1 encode as 0x42, then 00 2A for 42, then four FF bytes.
    const Case cases[] = {
        {0x00, 0, {0x00, 0x01, 0x02, 0xAA}},
        {0x40, 0, {0x40, 0x01, 0x02, 0x00, 0x2A, 0xAA}},
        {0x20 | 0x01, 0, {0x21, 0x01, 0x02, 0x00, 0x2A, 0xAA}},
        {0x00, 7, {0x02, 0x01, 0x02, 0, 0, 0, 7, 0xAA}},
        {0x40, -1, {0x42, 0x01, 0x02, 0x00, 0x2A, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}},
    };
    for (const auto& c : cases) {
        Message m = Message::Create(0x0102);
        // The flags are assigned before SetOwner() because that call sets a bit in them, which a
        // later assignment would wipe out.
        m.flags = c.flags;
        m.pingCode = 42;
        m.SetOwner(c.owner);
        m.payload = {0xAA};
        Bytes encoded = m.Encode();
        EXPECT_EQ(encoded, c.expected) << int(c.flags) << " owner " << c.owner;
        Message back = Message::Decode(encoded.data(), encoded.size());
        EXPECT_EQ(back.flags, m.flags);
        EXPECT_EQ(back.tag, 0x0102);
        // The code 42 is set on each message but travels only with its flag; without the flag the
        // decoded message has 0.
        EXPECT_EQ(back.pingCode, m.hasPingCode() ? 42 : 0);
        EXPECT_EQ(back.ownerId, c.owner);
        EXPECT_EQ(back.payload, Bytes{0xAA});
    }
}

TEST(Message, ShortHeaderIsRefused) {
    // The flags decide how long a header must be: 3 bytes at least, 5 with a ping code, 7 with an
    // owner. The inputs have 0, 2, 4 and 6 bytes, and the last two fall one short of what their
    // flags require.
    for (Bytes b : {Bytes{}, Bytes{0x00, 0x01}, Bytes{0x40, 0, 1, 0}, Bytes{0x02, 0, 1, 0, 0, 0}})
        EXPECT_THROW(Message::Decode(b.data(), b.size()), WireError) << b.size();
}

TEST(Dispatcher, RunsQueuedTasksInOrderAndLogsAThrowingOne) {
    testing_support::LogCapture log;
    Dispatcher d;
    std::vector<int> ran;
    d.InvokeAsync([&] { ran.push_back(1); });
    d.InvokeAsync([] { throw std::runtime_error("handler broke"); });
    d.InvokeAsync([&] {
        ran.push_back(3);
        d.InvokeAsync([&] { ran.push_back(4); });  // waits for the next run
    });
    d.ExecuteDispatcherTasks();
    // The throwing task does not stop the run, so 3 follows 1. Task 4, queued while the run was
    // going on, is not taken up by it, which keeps tasks that queue themselves again from holding
    // a run open.
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    // Either log type is accepted, but the failure must be reported exactly once.
    EXPECT_EQ(log.Count(engine::LogType::Exception) + log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("handler broke"));
    d.ExecuteDispatcherTasks();
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

TEST(Dispatcher, RefusesTasksPastItsCapacityExceptTheOnesThatMustArrive) {
    Dispatcher d(2);
    std::vector<int> ran;
    EXPECT_TRUE(d.InvokeAsync([&] { ran.push_back(1); }));
    EXPECT_TRUE(d.InvokeAsync([&] { ran.push_back(2); }));
    EXPECT_FALSE(d.InvokeAsync([&] { ran.push_back(3); }));  // refused, never runs
    // This way in ignores the capacity: with a limit of 2 the queue now holds 3. These tasks still
    // count, so the ordinary call after it is refused.
    d.InvokeAsyncPastBound([&] { ran.push_back(4); });
    EXPECT_EQ(d.Count(), 3u);
    EXPECT_FALSE(d.InvokeAsync([&] { ran.push_back(5); }));
    d.ExecuteDispatcherTasks();
    // Tasks let in past the bound keep their place in the queue; the refused 3 and 5 leave no
    // trace.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(d.InvokeAsync([&] { ran.push_back(6); }));  // room again once run
    d.ExecuteDispatcherTasks();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 4, 6}));
    EXPECT_EQ(Dispatcher().capacity(), Dispatcher::kDefaultCapacity);
}
