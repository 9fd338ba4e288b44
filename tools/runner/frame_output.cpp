#include "tools/runner/frame_output.h"

#include "tools/runner/wav_writer.h"

Frame_Output::~Frame_Output() {
    if (hashes) std::fclose(hashes);
}

emu_error_t Frame_Output::open() {
    if (opt.hashes_path.empty()) return nullptr;
    hashes = std::fopen(opt.hashes_path.c_str(), "w");
    return hashes ? nullptr : err_open_write_error;
}

void Frame_Output::frame_shown(const Nes_Emu& emu, int32_t frame,
                               const std::vector<int16_t>& samples, int32_t line) {
    const long n = long(samples.size());
    crc = sound_crc(crc, samples.data(), n);
    if (!opt.wav_path.empty()) recording.insert(recording.end(), samples.begin(), samples.end());
    if (hashes) {
        const frame_report_t* f = emu.frame();
        std::fprintf(hashes, "%d %08x %08x", frame, f ? picture_crc(*f) : 0,
                     sound_crc(crc_start, samples.data(), n));
        if (line >= 0) std::fprintf(hashes, " %d", line);
        std::fputc('\n', hashes);
    }
}

emu_error_t Frame_Output::close() {
    if (hashes) {
        const bool failed = std::fclose(hashes) != 0;
        hashes = nullptr;
        if (failed) return err_write_error;
    }
    if (opt.wav_path.empty()) return nullptr;
    return write_wav(opt.wav_path.c_str(), recording, opt.stereo ? 2 : 1, opt.sample_rate);
}
