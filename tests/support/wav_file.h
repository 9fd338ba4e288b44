// The runner's WAV files read back for tests: 16-bit PCM, mono or stereo.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Turns a WAV file into samples that tests can index by channel. read_wav loads the whole file,
// walks its chunks and fills a Wav_Sound: the format chunk sets rate and channels, which channel()
// and frames() then need to split the interleaved samples.
struct Wav_Sound {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved when channels is 2

    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    // One channel (or the mean of both) as its own sequence.
    std::vector<int16_t> channel(int c) const {
        std::vector<int16_t> out(frames());
        for (size_t i = 0; i < out.size(); i++) {
            // A negative c asks for the mean: the stereo pair 100, 301 gives 200, as the division
            // drops the fraction.
            if (c >= 0) {
                out[i] = samples[i * size_t(channels) + size_t(c)];
            } else {
                int sum = 0;
                for (int k = 0; k < channels; k++) sum += samples[i * size_t(channels) + size_t(k)];
                out[i] = int16_t(sum / channels);
            }
        }
        return out;
    }
};

// A 16-bit PCM WAV file; false when it is anything else.
inline bool read_wav(const std::string& path, Wav_Sound* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // Little-endian: the bytes 0x44, 0xAC give 0xAC44, which is 44100.
    auto le16 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8); };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
        return false;
    bool have_format = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string tag(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
        size_t size = le32(at + 4);
        size_t body = at + 8;
        // A chunk running past the end rejects the file, which also keeps the sample loop below
        // within bytes.
        if (body + size > bytes.size()) return false;
        if (tag == "fmt " && size >= 16) {
            if (le16(body) != 1 || le16(body + 14) != 16) return false;
            out->channels = int(le16(body + 2));
            out->rate = int(le32(body + 4));
            have_format = true;
        } else if (tag == "data" && have_format) {
            out->samples.resize(size / 2);
            for (size_t i = 0; i < out->samples.size(); i++)
                out->samples[i] = int16_t(le16(body + 2 * i));
            return out->channels > 0;
        }
        // Chunks are padded to even length, so a body of 5 bytes moves at on by 8 + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
    return false;
}

// Positive when hz is the higher: 880 against 440 gives 1200, one octave. Both must be above zero.
inline double cents_between(double hz, double reference_hz) {
    return 1200 * std::log2(hz / reference_hz);
}
