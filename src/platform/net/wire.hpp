#pragma once
// Message reader and writer of the wire format: big-endian integers, IEEE-754 floats as
// their big-endian bits, bool as one byte, strings as an int32 byte count of UTF-16LE
// text, arrays as an int32 element count then the elements (bools packed eight a byte).
// Every count read from the wire is checked against the bytes that remain.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::net {

// Raised by the reader on truncated input or an impossible size; ends the message.
class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MessageWriter;
class MessageReader;

// A record that writes its own fields, with no length or type prefix.
class ISerializable {
public:
    virtual ~ISerializable() = default;
    // Short class name, as carried in front of networked values: the name the record's type
    // is registered under in the type registry (engine/reflect.hpp), "" for an unregistered one.
    virtual const char* TypeName() const;
    virtual void Serialize(MessageWriter& writer) const = 0;
    virtual void Deserialize(MessageReader& reader) = 0;
};

// UTF-8 (our strings) to and from UTF-16LE bytes (the wire's strings).
void AppendUtf16Le(std::string_view utf8, std::vector<uint8_t>& out);
std::string Utf16LeToUtf8(const uint8_t* data, size_t byteCount);
void Utf16LeToUtf8(const uint8_t* data, size_t byteCount, std::string& out);  // reuses out's capacity
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

class MessageWriter {
public:
    MessageWriter() = default;
    explicit MessageWriter(size_t reserve) { buffer_.reserve(reserve); }
    MessageWriter(const MessageWriter&) = default;
    MessageWriter& operator=(const MessageWriter&) = default;
    // A writer moved from is empty.
    MessageWriter(MessageWriter&& other) noexcept
        : buffer_(std::move(other.buffer_)), size_(std::exchange(other.size_, 0)) {}
    MessageWriter& operator=(MessageWriter&& other) noexcept {
        if (this == &other) return *this;
        buffer_ = std::move(other.buffer_);
        size_ = std::exchange(other.size_, 0);
        other.buffer_.clear();
        return *this;
    }

    void Clear() { size_ = 0; }  // keeps the capacity
    const uint8_t* data() const { return buffer_.data(); }
    size_t length() const { return size_; }
    // The bytes written. A writer, like any container, is used by one thread at a time: this
    // call trims the room kept for later writes off the list it returns.
    const std::vector<uint8_t>& bytes() const {
        if (buffer_.size() != size_) buffer_.resize(size_);
        return buffer_;
    }

    void Write(uint8_t v) { *Append(1) = v; }
    void Write(int8_t v) { *Append(1) = static_cast<uint8_t>(v); }
    void Write(bool v) { *Append(1) = v ? 1 : 0; }
    void Write(char16_t v);  // as a one-character string
    void Write(int16_t v) { Big(static_cast<uint16_t>(v)); }
    void Write(uint16_t v) { Big(v); }
    void Write(int32_t v) { Big(static_cast<uint32_t>(v)); }
    void Write(uint32_t v) { Big(v); }
    void Write(int64_t v) { Big(static_cast<uint64_t>(v)); }
    void Write(uint64_t v) { Big(v); }
    void Write(float v) { Big(std::bit_cast<uint32_t>(v)); }
    void Write(double v) { Big(std::bit_cast<uint64_t>(v)); }
    void Write(std::string_view v);
    void Write(const std::string& v) { Write(std::string_view(v)); }
    void Write(const char* v) { Write(std::string_view(v)); }
    void Write(const ISerializable& record) { record.Serialize(*this); }

    void Write(const std::vector<bool>& v);
    void Write(const std::vector<uint8_t>& v);
    void Write(const std::vector<int8_t>& v);
    void Write(const std::u16string& chars);  // Char[]: byte count then the text
    template <class T>
    void Write(const std::vector<T>& v) {
        Write(static_cast<int32_t>(v.size()));
        for (const auto& e : v) Write(e);
    }
    template <class T>
    void Write(const std::shared_ptr<T>& record) requires std::is_base_of_v<ISerializable, T> {
        record->Serialize(*this);
    }
    void WriteRaw(const void* p, size_t n) {
        if (n) std::memcpy(Append(n), p, n);
    }

private:
    // n bytes at the end of what is written, for the caller to fill. Writes go into room kept
    // past the written bytes, grown by doubling, so an append is a bounds test and a store.
    uint8_t* Append(size_t n) {
        if (buffer_.size() - size_ < n) Grow(n);
        uint8_t* p = buffer_.data() + size_;
        size_ += n;
        return p;
    }
    void Grow(size_t n);
    // A byte swap and one store on a little-endian machine, as the reader loads.
    template <class U>
    void Big(U v) {
        uint8_t* b = Append(sizeof(U));
        if constexpr (std::endian::native == std::endian::little && (sizeof(U) == 2 || sizeof(U) == 4 || sizeof(U) == 8)) {
            if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
            else if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
            else v = __builtin_bswap64(v);
            std::memcpy(b, &v, sizeof(U));
        } else {
            for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<uint8_t>(v >> (8 * (sizeof(U) - 1 - i)));
        }
    }
    // Its size is the room; the first size_ bytes are the ones written.
    mutable std::vector<uint8_t> buffer_;
    size_t size_ = 0;
};

// Reads over bytes it does not own (the message must outlive it) or over its own copy.
class MessageReader {
public:
    MessageReader() = default;
    MessageReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit MessageReader(std::vector<uint8_t> owned)
        : owned_(std::make_shared<std::vector<uint8_t>>(std::move(owned))) {
        data_ = owned_->data();
        size_ = owned_->size();
    }

    size_t position() const { return pos_; }
    size_t length() const { return size_; }
    size_t remaining() const { return size_ - pos_; }

    uint8_t ReadByte() { return Take(1)[0]; }
    int8_t ReadSByte() { return static_cast<int8_t>(Take(1)[0]); }
    bool ReadBoolean() { return Take(1)[0] != 0; }
    char16_t ReadChar();
    int16_t ReadInt16() { return static_cast<int16_t>(Big<uint16_t>()); }
    uint16_t ReadUInt16() { return Big<uint16_t>(); }
    int32_t ReadInt32() { return static_cast<int32_t>(Big<uint32_t>()); }
    uint32_t ReadUInt32() { return Big<uint32_t>(); }
    int64_t ReadInt64() { return static_cast<int64_t>(Big<uint64_t>()); }
    uint64_t ReadUInt64() { return Big<uint64_t>(); }
    float ReadSingle() { return std::bit_cast<float>(Big<uint32_t>()); }
    double ReadDouble() { return std::bit_cast<double>(Big<uint64_t>()); }
    std::string ReadString();
    // Into an existing string or list, reusing what it holds (no allocation once warm).
    void ReadString(std::string& out);
    void ReadStrings(std::vector<std::string>& out);
    std::vector<uint8_t> ReadBytes();
    std::vector<int8_t> ReadSBytes();
    std::vector<bool> ReadBooleans();
    std::u16string ReadChars();
    std::vector<std::string> ReadStrings();
    // Arrays of fixed-width numbers (Int16[] .. Double[]).
    template <class T>
    std::vector<T> ReadArray() {
        int32_t n = ReadCount(sizeof(T));
        std::vector<T> out;
        out.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) out.push_back(ReadNumber<T>());
        return out;
    }
    template <class T>
    T ReadNumber();
    template <class T>
    T ReadSerializable() {
        T record;
        record.Deserialize(*this);
        return record;
    }

    // An int32 count of elements of at least minElementBytes each; refused (WireError) when
    // negative or when that many elements cannot fit in what remains.
    int32_t ReadCount(size_t minElementBytes) {
        const int32_t n = ReadInt32();
        if (n < 0 || (minElementBytes > 0 && static_cast<uint64_t>(n) * minElementBytes > remaining())) BadCount(n);
        return n;
    }
    const uint8_t* Take(size_t n) {
        if (n > remaining()) TooShort(n);
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

private:
    [[noreturn]] void TooShort(size_t n) const;
    [[noreturn]] void BadCount(int32_t n) const;
    // One load and, on a little-endian machine, a byte swap (the loop over the bytes is not
    // always folded into one).
    template <class U>
    U Big() {
        const uint8_t* b = Take(sizeof(U));
        U v = 0;
        if constexpr (std::endian::native == std::endian::little && (sizeof(U) == 2 || sizeof(U) == 4 || sizeof(U) == 8)) {
            std::memcpy(&v, b, sizeof(U));
            if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
            else if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
            else v = __builtin_bswap64(v);
        } else {
            for (size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>((v << 8) | b[i]);
        }
        return v;
    }
    std::shared_ptr<std::vector<uint8_t>> owned_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

template <class T>
T MessageReader::ReadNumber() {
    if constexpr (std::is_same_v<T, int16_t>) return ReadInt16();
    else if constexpr (std::is_same_v<T, uint16_t>) return ReadUInt16();
    else if constexpr (std::is_same_v<T, int32_t>) return ReadInt32();
    else if constexpr (std::is_same_v<T, uint32_t>) return ReadUInt32();
    else if constexpr (std::is_same_v<T, int64_t>) return ReadInt64();
    else if constexpr (std::is_same_v<T, uint64_t>) return ReadUInt64();
    else if constexpr (std::is_same_v<T, float>) return ReadSingle();
    else if constexpr (std::is_same_v<T, double>) return ReadDouble();
    else static_assert(sizeof(T) == 0, "not a fixed-width number");
}

}  // namespace platform::net
