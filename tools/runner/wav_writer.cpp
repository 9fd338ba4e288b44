/*
 * Builds a 44-byte WAV header in memory, then hands the file writer a callback that sends the
 * header followed by the samples, stopping at the first error.
 */
#include "tools/runner/wav_writer.h"

#include "io/data_reader.h"
#include "io/file_io.h"

emu_error_t write_wav(const char* path, const std::vector<int16_t>& samples, int channels,
                      long rate) {
    uint32_t data_bytes = uint32_t(samples.size() * sizeof(int16_t));
    uint8_t header[44];
    auto tag = [&](int at, const char* text) {
        for (int i = 0; i < 4; i++) header[at + i] = uint8_t(text[i]);
    };
    tag(0, "RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data.
    set_le32(header + 4, 36 + data_bytes);
    tag(8, "WAVE");
    tag(12, "fmt ");
    set_le32(header + 16, 16);
    set_le16(header + 20, 1); // PCM
    set_le16(header + 22, uint32_t(channels));
    set_le32(header + 24, uint32_t(rate));
    // Bytes per second: 44100 Hz in stereo gives 176400.
    set_le32(header + 28, uint32_t(rate * channels * 2));
    set_le16(header + 32, uint32_t(channels * 2));
    set_le16(header + 34, 16);
    tag(36, "data");
    set_le32(header + 40, data_bytes);
    return write_file_safely(path, false, [&](Data_Writer& out) -> emu_error_t {
        if (emu_error_t err = out.write(header, sizeof header)) return err;
        return out.write(samples.data(), int32_t(data_bytes));
    });
}
