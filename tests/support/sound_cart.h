// Our sound cartridges (carts/*_sound.s) for the sound chips' tests: their
// sound recorded by the runner, a console behind the facade that plays them,
// and the snapshot checks that every chip's song must pass.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "core/effects_buffer.h"
#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "frontend/cartridge_open.h"
#include "io/snapshot.h"
#include "tests/support/runner.h"
#include "tests/support/wav_file.h"

// Runs the cartridge file through the runner for frames frames without the
// picture, with the extra options, and reads the WAV file it wrote.
inline void record_cart_sound(const std::string& cart, int frames,
                              const std::vector<std::string>& options, Wav_Sound* out) {
    std::string wav = temp_file_name(".wav");
    std::vector<std::string> args = {"--frames", std::to_string(frames), "--no-picture"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--wav", wav, cart});
    Runner_Result r = run_runner(args);
    bool read = read_wav(wav, out);
    unlink(wav.c_str());
    ASSERT_EQ(r.exit_status, 0) << r.err;
    ASSERT_TRUE(read);
}

// A console behind the facade with its sound at 44100 Hz, mono or through the
// stereo effects buffer, running a cartridge with no joypad input.
class Song_Player {
public:
    // Plays cart, which must outlive the player.
    explicit Song_Player(const Nes_Cartridge& cart, bool stereo = false) { start(cart, stereo); }
    // Loads the cartridge file first.
    explicit Song_Player(const std::string& cart_file, bool stereo = false) {
        EXPECT_EQ(load_cartridge_file(cart_file.c_str(), &own_cart), nullptr);
        start(own_cart, stereo);
    }

    // Runs frames and appends their samples to out.
    void run(int frames, std::vector<int16_t>* out = nullptr) {
        std::vector<int16_t> buf(4096);
        for (int i = 0; i < frames; i++) {
            emu.advance_frame({});
            long n = emu.fetch_samples(buf.data(), long(buf.size()));
            if (out) out->insert(out->end(), buf.data(), buf.data() + n);
        }
    }
    // Runs frames and returns their samples.
    std::vector<int16_t> record(int frames) {
        std::vector<int16_t> sound;
        run(frames, &sound);
        return sound;
    }

    Nes_Cartridge own_cart;
    Nes_Buffer mono_buf;
    Nes_Effects_Buffer stereo_buf;
    Nes_Emu emu;

private:
    void start(const Nes_Cartridge& cart, bool stereo) {
        emu_error_t err = stereo ? emu.set_output_rate(44100, &stereo_buf)
                                 : emu.set_output_rate(44100, &mono_buf);
        EXPECT_EQ(err, nullptr);
        EXPECT_EQ(emu.load_cartridge(&cart), nullptr);
    }
};

// A check of one channel of a cartridge's song, recorded at rate.
typedef void (*song_check_t)(const std::vector<int16_t>& samples, int rate);

// The cartridge's song, recorded by the runner for frames frames in mono at
// 44100 and 22050 Hz, passes check.
inline void expect_song_at_both_rates(const std::string& cart_name, int frames,
                                      song_check_t check) {
    for (int rate : {44100, 22050}) {
        SCOPED_TRACE(rate);
        Wav_Sound sound;
        ASSERT_NO_FATAL_FAILURE(record_cart_sound(cart_path(cart_name), frames,
                                                  {"--rate", std::to_string(rate)}, &sound));
        ASSERT_EQ(sound.channels, 1);
        ASSERT_EQ(sound.rate, rate);
        check(sound.samples, rate);
    }
}

// Both channels of the cartridge's song, recorded by the runner for frames
// frames through the stereo effects buffer, pass check.
inline void expect_song_in_both_channels(const std::string& cart_name, int frames,
                                         song_check_t check) {
    Wav_Sound sound;
    // Without echo, so that each note stands alone.
    ASSERT_NO_FATAL_FAILURE(
        record_cart_sound(cart_path(cart_name), frames, {"--stereo", "--echo-depth", "0"}, &sound));
    ASSERT_EQ(sound.channels, 2);
    for (int c : {0, 1}) {
        SCOPED_TRACE(c == 0 ? "left" : "right");
        check(sound.channel(c), sound.rate);
    }
}

inline uint32_t samples_crc(const std::vector<int16_t>& s) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size() * 2)));
}

// Sum of |a - b| over the sum of |a|, from sample from on.
inline double relative_difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                                  size_t from) {
    double diff = 0, sum = 0;
    for (size_t i = from; i < std::min(a.size(), b.size()); i++) {
        diff += std::fabs(double(a[i]) - b[i]);
        sum += std::fabs(double(a[i]));
    }
    return sum ? diff / sum : 1.0;
}

// Mean size of the second difference: how much treble the samples carry.
inline double roughness(const std::vector<int16_t>& s) {
    double sum = 0;
    for (size_t i = 1; i + 1 < s.size(); i++)
        sum += std::fabs(double(s[i + 1]) - 2 * s[i] + s[i - 1]);
    return s.size() > 2 ? sum / double(s.size() - 2) : 0;
}

// A snapshot taken in the middle of the song's chords (410 frames in) of the
// cartridge, whose mapper record is record_size bytes, restores to the same
// continuing sound, mono and stereo: the machine state after 40 more frames is
// identical, the samples match the uninterrupted run as closely as the output
// buffer's unsaved sample phase allows, and two restores give the same
// samples.
inline void expect_restored_song_continues(const std::string& cart_name, int record_size) {
    Nes_Cartridge cart;
    ASSERT_EQ(load_cartridge_file(cart_path(cart_name).c_str(), &cart), nullptr);
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        Song_Player live(cart, stereo);
        EXPECT_EQ(live.emu.channel_count(), 8);
        live.run(410); // into the first chord
        auto snap = std::make_unique<Nes_Free_Snapshot>();
        live.emu.save_state(snap.get());

        std::vector<int16_t> continued, restored, restored_again;
        live.run(40, &continued);
        Song_Player other(cart, stereo), third(cart, stereo);
        other.run(3);
        other.emu.load_state(*snap);
        other.run(40, &restored);
        third.emu.load_state(*snap);
        third.run(40, &restored_again);

        auto end_live = std::make_unique<Nes_Free_Snapshot>();
        auto end_other = std::make_unique<Nes_Free_Snapshot>();
        live.emu.save_state(end_live.get());
        other.emu.save_state(end_other.get());
        ASSERT_EQ(end_live->mapper->count, uint32_t(record_size));
        ASSERT_EQ(end_other->mapper->count, uint32_t(record_size));
        EXPECT_EQ(std::memcmp(end_live->mapper->data, end_other->mapper->data, size_t(record_size)),
                  0);
        EXPECT_EQ(std::memcmp(end_live->apu, end_other->apu, sizeof(apu_regs_t)), 0);

        EXPECT_EQ(samples_crc(restored), samples_crc(restored_again));
        ASSERT_NEAR(double(restored.size()), double(continued.size()), 2 * 40);
        // Past the fade-in and the settling of the levels the restore put out.
        EXPECT_LT(relative_difference(continued, restored, 10 * 735 * (stereo ? 2 : 1)), 0.05);
    }
}

// The facade's treble setting reaches the chip's synths: a deep cut smooths
// the edges of the voices in each of the song's steps (of step_frames frames).
inline void expect_treble_cut_smooths(const std::string& cart_name,
                                      std::initializer_list<int> steps, int step_frames) {
    Nes_Cartridge cart;
    ASSERT_EQ(load_cartridge_file(cart_path(cart_name).c_str(), &cart), nullptr);
    for (int step : steps) {
        SCOPED_TRACE(step);
        double rough[2];
        for (int cut = 0; cut < 2; cut++) {
            Song_Player player(cart);
            tone_settings_t tone;
            tone.treble_level_db = cut ? -40.0 : 0.0;
            player.emu.set_tone(tone);
            player.run(22 + step_frames * step + 5); // the song starts about 22 frames in
            std::vector<int16_t> s;
            player.run(5, &s);
            rough[cut] = roughness(s);
        }
        EXPECT_GT(rough[0], 0);
        EXPECT_LT(rough[1], 0.7 * rough[0]);
    }
}

// Snapshots come from films and files: whatever a damaged mapper record
// holds, the machine playing the cartridge (whose record is record_size
// bytes) must go on running ordinary frames.
inline void expect_damaged_records_run(const std::string& cart_name, int record_size) {
    Nes_Cartridge cart;
    ASSERT_EQ(load_cartridge_file(cart_path(cart_name).c_str(), &cart), nullptr);
    Song_Player player(cart);
    player.run(400);
    auto snap = std::make_unique<Nes_Free_Snapshot>();
    player.emu.save_state(snap.get());
    std::mt19937 rng(69);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        snap->mapper->count = round % 3 == 0 ? uint32_t(rng() % 300) : uint32_t(record_size);
        for (uint8_t& b : snap->mapper->data) b = uint8_t(rng());
        if (round % 2) {
            // Edge values in the timing fields.
            for (int i : {14, 15, 22, 23}) snap->mapper->data[i] = 0xFF;
        }
        player.emu.load_state(*snap);
        for (int f = 0; f < 3; f++) {
            player.run(1);
            cpu_time_t length = player.emu.machine().ppu().vblank_due;
            ASSERT_TRUE(length == 29780 || length == 29781) << length;
        }
    }
}
