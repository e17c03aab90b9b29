/*
 * Builds the samples of a sine tone in memory and writes them out as a minimal uncompressed WAV
 * file; pass both functions the same rate, or the tone plays at another pitch and length.
 */
#pragma once
// Writes 16-bit mono WAV files of generated tones for the audio tests.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<int16_t> SineSamples(double hz, double seconds, int rate, double level) {
    // The length is cut to whole samples: 0.5 s at 44100 gives 22050. A level of 1 peaks at 32767.
    std::vector<int16_t> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(level * 32767.0 * std::sin(2.0 * M_PI * hz * double(i) / rate)));
    return s;
}

inline void WriteMonoWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(path, std::ios::binary);
    const uint32_t data = uint32_t(samples.size() * 2);
    o.write("RIFF", 4);
    // Counts everything after this field: 100 samples make 200 data bytes, so 236.
    u32(o, 36 + data);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, uint32_t(rate));
    u32(o, uint32_t(rate * 2));
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, data);
    o.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
}

}  // namespace testing_support
