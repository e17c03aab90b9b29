// Sound file decoding: WAV by our own reader (every size is checked against the bytes
// before use), Ogg Vorbis through stb_vorbis. Decoded data is shared per file path.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "engine/audio.hpp"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine::audio_decode {

namespace {

// Decoded output is bounded too: a small compressed file may claim hours of sound.
constexpr size_t kMaxDecodedSamples = size_t(128) << 20;

// Assembles the value byte by byte from little-endian order, so neither the host's byte order nor
// the alignment of p matters. The caller must already know that four bytes are there.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

int16_t FromFloat(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -1.0, 1.0);
    return int16_t(std::lround(v * 32767.0));
}

// Reads one sample at p. DecodeWav has already limited the combinations of bits and isFloat, so
// the float fallthrough can only be 64-bit and the default case only 32-bit integer.
int16_t Sample(const unsigned char* p, int bits, bool isFloat) {
    if (isFloat) {
        if (bits == 32) {
            float f;
            uint32_t u = U32(p);
            std::memcpy(&f, &u, 4);
            return FromFloat(f);
        }
        uint64_t u = uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
        double d;
        std::memcpy(&d, &u, 8);
        return FromFloat(d);
    }
    switch (bits) {
        // 8-bit WAV samples are unsigned with silence at 128: 128 gives 0, 255 gives 127 * 256 =
        // 32512 and 0 gives -32768.
        case 8: return int16_t((int(p[0]) - 128) << 8);
        case 16: return int16_t(U16(p));
        // Wider integers keep their top 16 bits, which little-endian order puts last: offset 1 of
        // three bytes here, offset 2 of four below. The lower bits are dropped, not rounded.
        case 24: return int16_t(U16(p + 1));
        default: return int16_t(U16(p + 2));
    }
}

// Walks the chunks in file order and returns at the first data chunk, so whatever follows it is
// not looked at. Chunks other than format and data are skipped.
std::shared_ptr<const PcmData> DecodeWav(std::string_view bytes, std::string& error) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a WAVE file";
        return nullptr;
    }
    bool haveFormat = false, isFloat = false;
    int channels = 0, bits = 0, rate = 0, blockAlign = 0;
    size_t pos = 12;
    while (pos + 8 <= n) {
        const unsigned char* chunk = b + pos;
        const size_t size = U32(chunk + 4);
        const size_t body = pos + 8;
        // The loop condition guarantees body <= n, so the subtraction cannot wrap. Past this check
        // every byte of the chunk body may be read.
        if (size > n - body) {
            error = fmt::format("the '{}' chunk claims {} bytes but {} remain", std::string(reinterpret_cast<const char*>(chunk), 4),
                                size, n - body);
            return nullptr;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                error = "the format chunk is too short";
                return nullptr;
            }
            const unsigned char* f = b + body;
            int tag = U16(f);
            // The extensible layout keeps the real format tag in the first two bytes of its
            // sub-format field, at offset 24 of the body.
            if (tag == 0xFFFE) {
                if (size < 40) {
                    error = "the extensible format chunk is too short";
                    return nullptr;
                }
                tag = U16(f + 24);
            }
            channels = U16(f + 2);
            rate = int(U32(f + 4));
            blockAlign = U16(f + 12);
            bits = U16(f + 14);
            isFloat = tag == 3;
            const bool pcmOk = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floatOk = tag == 3 && (bits == 32 || bits == 64);
            if (!pcmOk && !floatOk) {
                error = fmt::format("unsupported sample format {} with {} bits", tag, bits);
                return nullptr;
            }
            // The data loop steps by bits / 8 bytes per sample, so only tightly packed frames are
            // accepted: 24-bit stereo needs a block of 2 * 24 / 8 = 6. A rate too large for int
            // turns negative and fails rate < 1.
            if (channels < 1 || channels > 2 || rate < 1 || rate > 384000 || blockAlign != channels * bits / 8) {
                error = fmt::format("unsupported layout: {} channels, {} Hz, block {}", channels, rate, blockAlign);
                return nullptr;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "the data chunk comes before the format chunk";
                return nullptr;
            }
            auto pcm = std::make_shared<PcmData>();
            pcm->channels = channels;
            pcm->frequency = rate;
            // The division drops an incomplete last frame: 10 bytes of 16-bit stereo give 10 / 4 =
            // 2 frames, hence 4 samples. An empty data chunk yields valid data with no samples.
            const size_t frames = size / size_t(blockAlign);
            const int bytesPer = bits / 8;
            pcm->samples.resize(frames * size_t(channels));
            const unsigned char* d = b + body;
            for (size_t i = 0; i < pcm->samples.size(); ++i) pcm->samples[i] = Sample(d + i * size_t(bytesPer), bits, isFloat);
            return pcm;
        }
        // Chunk bodies are padded to an even length and the size leaves the pad byte out: a size
        // of 5 moves on by 8 + 5 + 1 = 14 bytes.
        pos = body + size + (size & 1);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return nullptr;
}

// The stb_vorbis handle reads straight from bytes, so these must stay alive until it is closed.
// Every return after a successful open has to close it first.
std::shared_ptr<const PcmData> DecodeOgg(std::string_view bytes, std::string& error) {
    int err = 0;
    // The narrowing to int holds because Decode has already refused anything over kMaxFileBytes.
    stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), &err, nullptr);
    if (!v) {
        error = fmt::format("not a readable Ogg Vorbis stream (error {})", err);
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate < 1 || info.sample_rate > 384000) {
        stb_vorbis_close(v);
        error = fmt::format("unsupported layout: {} channels, {} Hz", info.channels, info.sample_rate);
        return nullptr;
    }
    // The length counts samples per channel, hence the multiplication below. For 48000 Hz stereo
    // the limit is 67108864 frames, about 23 minutes.
    const size_t claimed = stb_vorbis_stream_length_in_samples(v);
    if (claimed * size_t(info.channels) > kMaxDecodedSamples) {
        stb_vorbis_close(v);
        error = fmt::format("the stream claims {} samples, more than allowed", claimed);
        return nullptr;
    }
    auto pcm = std::make_shared<PcmData>();
    pcm->channels = info.channels;
    pcm->frequency = int(info.sample_rate);
    pcm->samples.reserve(claimed * size_t(info.channels));
    short buf[4096];
    for (;;) {
        // The last argument is the capacity of buf in shorts, while the result counts frames: a
        // stereo call returns at most 2048, which fills all 4096 shorts.
        int got = stb_vorbis_get_samples_short_interleaved(v, info.channels, buf, 4096);
        if (got <= 0) break;
        pcm->samples.insert(pcm->samples.end(), buf, buf + size_t(got) * size_t(info.channels));
        // The claimed length comes from the stream itself, so the real output is counted as well.
        if (pcm->samples.size() > kMaxDecodedSamples) {
            stb_vorbis_close(v);
            error = "the stream decodes to more samples than allowed";
            return nullptr;
        }
    }
    stb_vorbis_close(v);
    return pcm;
}

// Weak pointers let the samples go with their last holder; the path's entry stays behind and is
// overwritten by the next Share of that path.
struct Cache {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<const PcmData>> byPath;
};
Cache& TheCache() {
    static Cache c;
    return c;
}

// An expired entry locks to nullptr, so callers see it as a miss and decode again.
std::shared_ptr<const PcmData> Cached(const std::string& path) {
    auto& c = TheCache();
    std::lock_guard lock(c.mutex);
    auto it = c.byPath.find(path);
    return it == c.byPath.end() ? nullptr : it->second.lock();
}

}  // namespace

std::shared_ptr<const PcmData> Decode(std::string_view bytes, std::string& error) {
    if (bytes.size() > kMaxFileBytes) {
        error = fmt::format("{} bytes is over the limit of {}", bytes.size(), kMaxFileBytes);
        return nullptr;
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return DecodeWav(bytes, error);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, error);
    error = "not a supported format (WAV or Ogg Vorbis)";
    return nullptr;
}

// When the path's data is still alive, bytes is not looked at. The mutex is not held while
// decoding, so a long file does not block lookups of other paths. Failures are not stored, so the
// next call tries again.
std::shared_ptr<const PcmData> Share(const std::string& path, std::string_view bytes, std::string& error) {
    if (auto p = Cached(path)) return p;
    std::string why;
    auto pcm = Decode(bytes, why);
    if (!pcm) {
        error = fmt::format("{}: {}", path, why);
        return nullptr;
    }
    auto& c = TheCache();
    std::lock_guard lock(c.mutex);
    c.byPath[path] = pcm;
    return pcm;
}

std::shared_ptr<const PcmData> LoadFile(const std::string& path, std::string& error) {
    if (auto p = Cached(path)) return p;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = fmt::format("{}: cannot read the file ({})", path, ec.message());
        return nullptr;
    }
    if (size > kMaxFileBytes) {
        error = fmt::format("{}: {} bytes is over the limit of {}", path, size, kMaxFileBytes);
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot open the file", path);
        return nullptr;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // Share looks in the cache again and Decode checks the size of what was really read. The
    // temporary string lives until the call returns, and the decoded samples do not refer to it.
    return Share(path, ss.str(), error);
}

}  // namespace engine::audio_decode
