// VRC7: the FM core on its own (silence after reset, envelopes, pitch, level,
// ignored registers, the user instrument), the link that clocks it every 36
// CPU clocks and its snapshot record, the board's banking, IRQ counter and
// record on the bus, and our board and sound cartridges through the runner
// and the facade.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mappers/vrc7_fm_synth.h"
#include "core/mappers/vrc7_sound.h"
#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "io/snapshot.h"
#include "tests/support/mapper_board.h"
#include "tests/support/runner.h"
#include "tests/support/sound_cart.h"
#include "tests/support/tone_check.h"

namespace {

constexpr long fm_clock = 3579545;
// Internal samples per second: one per 36 CPU clocks.
constexpr double fm_rate = 1789773.0 / 36;

struct Fm_Core {
    Fm_Core() : core(Vrc7_Fm_Synth::create(fm_clock)) {}
    ~Fm_Core() { Vrc7_Fm_Synth::destroy(core); }
    Vrc7_Fm_Synth* operator->() { return core; }
    void write(int reg, int data) {
        core->select(reg);
        core->write(data);
    }
    // A sustained instrument: both operators at multiplier 1, instant attack,
    // no decay, release 15; modulator level as given (63: almost a pure sine).
    void user_sine(int modulator_level = 63) {
        const int patch[8] = {0x21, 0x21, modulator_level, 0x00, 0xF0, 0xF0, 0x0F, 0x0F};
        for (int r = 0; r < 8; r++) write(r, patch[r]);
    }
    void note(int voice, int fnum, int block, int instrument, int volume, bool key = true,
              bool sustain = false) {
        write(0x10 + voice, fnum & 0xFF);
        write(0x30 + voice, instrument << 4 | volume);
        write(0x20 + voice, (sustain ? 0x20 : 0) | (key ? 0x10 : 0) | block << 1 | fnum >> 8);
    }
    // Outputs of a voice over n internal samples.
    std::vector<int> run(int voice, int n) {
        std::vector<int> out;
        for (int i = 0; i < n; i++) {
            core->clock();
            out.push_back(core->voice_output(voice));
        }
        return out;
    }
    Vrc7_Fm_Synth* core;
};

int peak(const std::vector<int>& v, size_t from = 0) {
    int p = 0;
    for (size_t i = from; i < v.size(); i++) p = std::max(p, std::abs(v[i]));
    return p;
}

int rising_zero_crossings(const std::vector<int>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); i++) n += v[i - 1] < 0 && v[i] >= 0;
    return n;
}

} // namespace

TEST(Vrc7Fm, ResetLeavesEveryVoiceSilent) {
    Fm_Core fm;
    ASSERT_NE(fm.core, nullptr);
    fm.note(0, 0x120, 4, 1, 0);
    fm.run(0, 500);
    fm->reset();
    for (int i = 0; i < Vrc7_Fm_Synth::operator_count; i++) {
        EXPECT_EQ(fm->op(i).eg_mode, Vrc7_Fm_Synth::eg_settle) << "operator " << i;
        EXPECT_EQ(fm->op(i).is_carrier, (i & 1) != 0);
    }
    for (int r = 0; r < Vrc7_Fm_Synth::register_count; r++) EXPECT_EQ(fm->reg(r), 0) << r;
    for (int v = 0; v < Vrc7_Fm_Synth::voice_count; v++) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(fm->keyed(v));
        EXPECT_EQ(peak(fm.run(v, 200)), 0);
    }
}

TEST(Vrc7Fm, KeyOnAttacksAndKeyOffReleasesTheCarrier) {
    // Instrument 1: the modulator attacks at rate 8, the carrier at once (15).
    Fm_Core fm;
    fm.note(0, 256, 4, 1, 0);
    EXPECT_TRUE(fm->keyed(0));
    EXPECT_EQ(fm->op(0).eg_mode, Vrc7_Fm_Synth::eg_attack);
    EXPECT_EQ(fm->op(1).eg_mode, Vrc7_Fm_Synth::eg_attack);
    std::vector<int> modulator_levels;
    while (fm->op(0).eg_mode == Vrc7_Fm_Synth::eg_attack && modulator_levels.size() < 100000) {
        fm.run(0, 1);
        modulator_levels.push_back(fm->op(0).eg_out);
    }
    EXPECT_EQ(fm->op(1).eg_mode, Vrc7_Fm_Synth::eg_decay) << "an attack rate of 15 is instant";
    ASSERT_GT(modulator_levels.size(), 50u);
    EXPECT_TRUE(std::is_sorted(modulator_levels.rbegin(), modulator_levels.rend()))
        << "the attenuation falls through the attack";
    EXPECT_GT(modulator_levels.front(), modulator_levels[modulator_levels.size() - 2]);
    EXPECT_GT(peak(fm.run(0, 200)), 500);

    int modulator_mode = fm->op(0).eg_mode;
    fm.note(0, 256, 4, 1, 0, false);
    EXPECT_FALSE(fm->keyed(0));
    EXPECT_EQ(fm->op(1).eg_mode, Vrc7_Fm_Synth::eg_release);
    EXPECT_EQ(fm->op(0).eg_mode, modulator_mode) << "the modulator keeps running";
    // Released to silence, after which the voice outputs 0.
    fm.run(0, 200000);
    EXPECT_EQ(fm->op(1).eg_mode, Vrc7_Fm_Synth::eg_finished);
    EXPECT_EQ(peak(fm.run(0, 100)), 0);
}

TEST(Vrc7Fm, KeyOffDuringTheAttackKeepsTheLevel) {
    Fm_Core fm;
    const int patch[8] = {0x21, 0x21, 63, 0x00, 0x40, 0x40, 0x0F, 0x0F}; // attack rate 4
    for (int r = 0; r < 8; r++) fm.write(r, patch[r]);
    fm.note(0, 256, 4, 0, 0);
    fm.run(0, 2000);
    ASSERT_EQ(fm->op(1).eg_mode, Vrc7_Fm_Synth::eg_attack);
    int level = fm->op(1).eg_out;
    fm.note(0, 256, 4, 0, 0, false);
    fm.run(0, 1);
    EXPECT_EQ(fm->op(1).eg_mode, Vrc7_Fm_Synth::eg_release);
    EXPECT_NEAR(fm->op(1).eg_out, level, 2) << "the release starts from the level reached";
}

TEST(Vrc7Fm, ReleaseRates) {
    // Internal samples from key off to silence, from the sustain level 0: a
    // sustained envelope releases at its own rate, a percussive one at rate 7,
    // and with the sustain bit at rate 5. The level falls 48 dB (128 steps of
    // 2^15) at ((rks & 3) | 4) << (rate - 1) a sample, rks 2 here.
    struct Case {
        const char* name;
        int carrier_flags; // instrument byte 1
        int release;       // carrier release rate
        bool sustain;
        int rate; // the release rate that applies
    } cases[] = {
        {"sustained, release 15", 0x21, 15, false, 15},
        {"sustained, release 8", 0x21, 8, false, 8},
        {"percussive: fixed rate 7", 0x01, 1, false, 7},
        {"sustain bit: fixed rate 5", 0x21, 15, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fm_Core fm;
        const int patch[8] = {0x21, c.carrier_flags, 63, 0, 0xF0, 0xF0, 0x0F, c.release};
        for (int r = 0; r < 8; r++) fm.write(r, patch[r]);
        fm.note(0, 256, 4, 0, 0, true, c.sustain);
        fm.run(0, 100);
        ASSERT_NE(fm->op(1).eg_mode, Vrc7_Fm_Synth::eg_finished);
        fm.note(0, 256, 4, 0, 0, false, c.sustain);
        int t = 0;
        while (fm->op(1).eg_mode != Vrc7_Fm_Synth::eg_finished && t < 1000000) {
            fm.run(0, 1);
            t++;
        }
        double expected = double(128 << 15) / double(6 << (c.rate - 1));
        EXPECT_NEAR(t, expected, expected * 0.02 + 2);
    }
}

TEST(Vrc7Fm, PitchFromFnumBlockAndMultiplier) {
    // Over 2^18 internal samples the phase turns phase_step times.
    struct Case {
        const char* name;
        int fnum, block, multiplier_index;
        int turns; // (fnum x 2 x multiplier << block) >> 2
    } cases[] = {
        {"fnum 288, block 4", 288, 4, 1, 2304},
        {"fnum 362, block 3", 362, 3, 1, 1448},
        {"multiplier 2", 288, 3, 2, 2304},
        {"multiplier 1/2", 400, 5, 0, 3200},
        {"multiplier index 11 is 10", 100, 2, 11, 2000},
        {"block 0 drops the fraction", 511, 0, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fm_Core fm;
        fm.user_sine();
        fm.write(0x01, 0x20 | c.multiplier_index);
        fm.note(0, c.fnum, c.block, 0, 0);
        std::vector<int> out = fm.run(0, 1 << 18);
        EXPECT_NEAR(rising_zero_crossings(out), c.turns, 1);
    }
}

TEST(Vrc7Fm, VolumeStepsAreThreeDecibels) {
    std::vector<int> peaks;
    for (int volume : {0, 2, 4}) {
        Fm_Core fm;
        fm.user_sine();
        fm.note(0, 288, 4, 0, volume);
        peaks.push_back(peak(fm.run(0, 2000), 100));
    }
    EXPECT_GT(peaks[0], 1900); // full scale is 2047
    EXPECT_NEAR(double(peaks[1]) / peaks[0], 0.5, 0.03);
    EXPECT_NEAR(double(peaks[2]) / peaks[0], 0.25, 0.03);
}

TEST(Vrc7Fm, IgnoredRegistersChangeNothing) {
    for (int reg : {0x08, 0x0E, 0x0F, 0x16, 0x1F, 0x26, 0x36, 0x3F, 0x40, 0x45, 0xFF}) {
        SCOPED_TRACE(reg);
        Fm_Core a, b;
        for (Fm_Core* fm : {&a, &b}) {
            fm->user_sine(20);
            fm->note(1, 300, 4, 0, 0);
            fm->note(5, 200, 3, 7, 2);
        }
        a.write(reg, 0xFF);
        EXPECT_EQ(a.run(1, 3000), b.run(1, 3000));
        EXPECT_EQ(a.run(5, 3000), b.run(5, 3000));
    }
}

TEST(Vrc7Fm, UserInstrumentReloadsOnlyItsVoices) {
    Fm_Core fm;
    fm.note(0, 300, 4, 0, 0);
    fm.note(1, 300, 4, 9, 0);
    fm.write(0x00, 0x2C); // modulator multiplier index 12
    fm.write(0x03, 0x18); // half sines for both operators
    EXPECT_EQ(fm->op(0).ml, 12);
    EXPECT_EQ(fm->op(0).wf, 1);
    EXPECT_EQ(fm->op(1).wf, 1);
    EXPECT_EQ(fm->op(0).phase_step, uint32_t(((300 * 24) << 4) >> 2));
    const uint8_t* builtin = Vrc7_Fm_Synth::builtin_instruments[9 - 1];
    EXPECT_EQ(fm->op(2).ml, builtin[0] & 15);
    EXPECT_EQ(fm->op(3).wf, (builtin[3] >> 4) & 1);
    // Switching voice 1 to the user instrument takes the new bytes.
    fm.write(0x31, 0x00);
    EXPECT_EQ(fm->op(2).ml, 12);
}

// The sound unit clocks the core in blocks between register writes. A block
// must give every sample as single clocks do, also where an envelope changes
// mode or a carrier finishes inside it, and leave the voices that nobody
// listens to with their output history as it was.
TEST(Vrc7Fm, BlocksGiveTheSamplesOfSingleClocks) {
    Fm_Core single, blocks;
    // A held modulator on a percussive, quick carrier: the voice decays to
    // silence while keyed, and its modulator goes on sounding.
    const int user[8] = {0x21, 0x01, 0x12, 0x1D, 0xF0, 0xF6, 0x0F, 0x2A};
    struct Write {
        int sample, reg, data;
    };
    std::vector<Write> writes;
    for (int r = 0; r < 8; r++) writes.push_back({0, r, user[r]});
    const int instruments[6] = {0, 4, 10, 11, 1, 0}; // vibrato, tremolo, both, feedback
    for (int v = 0; v < 6; v++) {
        writes.push_back({0, 0x10 + v, 0x40 + 37 * v});
        writes.push_back({0, 0x30 + v, instruments[v] << 4 | v});
        writes.push_back({0, 0x20 + v, 0x10 | (2 + v % 4) << 1 | 1});
    }
    writes.push_back({700, 0x21, 0x04});   // voice 1 let go
    writes.push_back({3001, 0x22, 0x26});  // voice 2 let go with the sustain bit
    writes.push_back({3001, 0x03, 0x18});  // half sines on the user instrument
    writes.push_back({8990, 0x20, 0x03});  // voice 0, finished while keyed, let go
    writes.push_back({9000, 0x21, 0x1A});  // voice 1 keyed again
    writes.push_back({9000, 0x20, 0x13});  // and keyed again
    writes.push_back({15000, 0x25, 0x00}); // voice 5 released until it has finished
    const unsigned listening = 0x2D;       // voices 0, 2, 3 and 5
    const int sizes[] = {1, 64, 7, 64, 64, 13, 2, 64, 50};

    size_t next = 0;
    int sample = 0, block = 0, finished_inside = 0;
    while (sample < 30000) {
        while (next < writes.size() && writes[next].sample == sample) {
            single.write(writes[next].reg, writes[next].data);
            blocks.write(writes[next].reg, writes[next].data);
            next++;
        }
        int n = sizes[block++ % std::size(sizes)];
        if (next < writes.size()) n = std::min(n, writes[next].sample - sample);
        int out[Vrc7_Fm_Synth::max_block][Vrc7_Fm_Synth::voice_count];
        bool was_finished = single->op(1).eg_mode == Vrc7_Fm_Synth::eg_finished;
        blocks->clock_voices(n, listening, out[0]);
        for (int k = 0; k < n; k++) {
            single->clock();
            // Past the block's first sample: the carrier finished inside it.
            finished_inside +=
                k > 0 && !was_finished && single->op(1).eg_mode == Vrc7_Fm_Synth::eg_finished;
            was_finished = single->op(1).eg_mode == Vrc7_Fm_Synth::eg_finished;
            for (int v = 0; v < 6; v++) {
                if (!(listening >> v & 1)) continue;
                const Vrc7_Operator& m = single->op(2 * v);
                const int history[3] = {m.out0, m.out1, m.feedback};
                ASSERT_EQ(single->voice_output(v), out[k][v])
                    << "voice " << v << " sample " << sample + k;
                // From the very sample at which its carrier finishes the voice
                // is silent and its modulator's outputs stand still.
                if (single->op(2 * v + 1).eg_mode == Vrc7_Fm_Synth::eg_finished) {
                    ASSERT_EQ(out[k][v], 0) << "voice " << v << " sample " << sample + k;
                    ASSERT_EQ(m.out0, history[0]);
                    ASSERT_EQ(m.out1, history[1]);
                    ASSERT_EQ(m.feedback, history[2]);
                }
            }
        }
        sample += n;
    }
    EXPECT_EQ(finished_inside, 2) << "voice 0 finishes twice, each time inside a block";
    for (int i = 0; i < Vrc7_Fm_Synth::operator_count; i++) {
        SCOPED_TRACE(i);
        const Vrc7_Operator& a = single->op(i);
        const Vrc7_Operator& b = blocks->op(i);
        EXPECT_EQ(a.phase, b.phase);
        EXPECT_EQ(a.pg_out, b.pg_out);
        EXPECT_EQ(a.eg_mode, b.eg_mode);
        EXPECT_EQ(a.eg_phase, b.eg_phase);
        EXPECT_EQ(a.eg_out, b.eg_out);
        EXPECT_EQ(a.out0, b.out0);
        EXPECT_EQ(a.out1, b.out1);
        EXPECT_EQ(a.feedback, b.feedback);
    }
}

TEST(Vrc7Fm, BlockAllocationFailureIsReported) {
    Vrc7_Fm_Synth::set_block_allocator([](size_t) -> void* { return nullptr; });
    EXPECT_EQ(Vrc7_Fm_Synth::create(fm_clock), nullptr);
    Vrc7_Sound sound;
    EXPECT_STREQ(sound.init(), "Out of memory");
    Vrc7_Fm_Synth::set_block_allocator(nullptr);
    EXPECT_EQ(sound.init(), nullptr);
}

// The link

namespace {

class Vrc7_Link {
public:
    Vrc7_Link() {
        EXPECT_EQ(sound.init(), nullptr);
        EXPECT_EQ(buffer.set_output_rate(44100, 100), nullptr);
        buffer.set_clock_rate(1789773);
    }
    void write(cpu_time_t time, int reg, int data) {
        sound.write_address(reg);
        sound.write_data(time, data);
    }
    vrc7_sound_state_t saved() const {
        vrc7_sound_state_t s;
        sound.save_state(&s);
        return s;
    }

    Vrc7_Sound sound;
    Bandlimited_Buffer buffer;
};

bool same_record(const vrc7_sound_state_t& a, const vrc7_sound_state_t& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(Vrc7Sound, ClocksTheCoreEvery36ClocksWhileAVoiceListens) {
    Vrc7_Link link;
    link.sound.route_voice(3, &link.buffer);
    link.write(0, 0x10, 0x20);
    link.write(0, 0x20, 0x19); // key on: phases start at 0
    uint32_t step = link.sound.fm().op(0).phase_step;
    link.sound.run_until(36 * 100);
    EXPECT_EQ(link.sound.fm().op(0).phase, (100 * step) & 0x3FFFF);
    // The phase within the 36 clocks carries across the frame's end.
    link.sound.run_until(36 * 100 + 20);
    link.sound.finish_frame(36 * 100 + 20);
    EXPECT_EQ(link.sound.tick_phase(), 20);
    link.sound.run_until(16); // samples at clock 15
    EXPECT_EQ(link.sound.fm().op(0).phase, (101 * step) & 0x3FFFF);
}

TEST(Vrc7Sound, IdleWithoutListeners) {
    Vrc7_Link link;
    link.write(0, 0x10, 0x20);
    link.write(0, 0x20, 0x19);
    link.sound.run_until(36 * 100);
    EXPECT_EQ(link.sound.fm().op(0).phase, 0u);
    link.write(36 * 100 + 7, 0x30, 0x52); // registers still reach the core
    EXPECT_EQ(link.sound.fm().instrument(0), 5);
    EXPECT_EQ(link.sound.fm().op(1).volume, 8);
    EXPECT_EQ(link.sound.tick_phase(), 7);
}

TEST(Vrc7Sound, VoiceStepsReachItsBuffer) {
    Vrc7_Link link;
    Bandlimited_Buffer other;
    ASSERT_EQ(other.set_output_rate(44100, 100), nullptr);
    other.set_clock_rate(1789773);
    link.sound.route_voice(2, &link.buffer);
    link.sound.route_voice(4, &other);
    link.write(0, 0x12, 0x20);
    link.write(0, 0x32, 0x10);
    link.write(0, 0x22, 0x19);
    link.sound.run_until(20000);
    auto any = [](const Bandlimited_Buffer& b) {
        return std::any_of(b.cells(), b.cells() + b.capacity(), [](int32_t x) { return x; });
    };
    EXPECT_TRUE(any(link.buffer));
    EXPECT_FALSE(any(other)) << "voice 4 is not keyed";
}

// The voices that share a buffer put one step of their summed change into
// it: the buffer must end up exactly as the sum of buffers of their own,
// also when a voice moves to another buffer in the middle.
TEST(Vrc7Sound, SharedBuffersGetTheSumOfTheirVoices) {
    auto make_buffer = [] {
        auto b = std::make_unique<Bandlimited_Buffer>();
        EXPECT_EQ(b->set_output_rate(44100, 100), nullptr);
        b->set_clock_rate(1789773);
        return b;
    };
    Vrc7_Link shared, apart;
    auto low = make_buffer(), high = make_buffer(); // shared's voices 0-2 and 3-5
    std::unique_ptr<Bandlimited_Buffer> own[7];     // apart's, voice 2 twice
    for (auto& b : own) b = make_buffer();
    for (int v = 0; v < 6; v++) {
        shared.sound.route_voice(v, v < 3 ? low.get() : high.get());
        apart.sound.route_voice(v, own[v].get());
    }
    for (Vrc7_Link* link : {&shared, &apart}) {
        for (int v = 0; v < 6; v++) {
            link->write(0, 0x10 + v, 0x30 + 41 * v);
            link->write(0, 0x30 + v, (v + 3) << 4);
            link->write(0, 0x20 + v, 0x10 | (3 + v % 3) << 1);
        }
        link->sound.run_until(20000);
    }
    shared.sound.route_voice(2, high.get());
    apart.sound.route_voice(2, own[6].get());
    for (Vrc7_Link* link : {&shared, &apart}) {
        link->write(30000, 0x22, 0x00); // voice 2 released in its new buffer
        link->sound.run_until(40000);
    }
    int differences = 0;
    for (long i = 0; i < low->capacity() + Bandlimited_Buffer::guard_cells; i++) {
        differences +=
            low->cells()[i] != own[0]->cells()[i] + own[1]->cells()[i] + own[2]->cells()[i];
        differences += high->cells()[i] != own[3]->cells()[i] + own[4]->cells()[i] +
                                               own[5]->cells()[i] + own[6]->cells()[i];
    }
    EXPECT_EQ(differences, 0);
    EXPECT_NE(std::count(own[6]->cells(), own[6]->cells() + own[6]->capacity(), 0),
              own[6]->capacity())
        << "the moved voice went on sounding in its new buffer";
}

TEST(Vrc7Sound, RecordRoundTrip) {
    Vrc7_Link link;
    link.sound.route_voice(0, &link.buffer);
    const int user[8] = {0x21, 0x21, 0x1A, 0x07, 0xF0, 0xF0, 0x0F, 0x0F};
    for (int r = 0; r < 8; r++) link.write(0, r, user[r]);
    for (int v = 0; v < 6; v++) {
        link.write(10, 0x10 + v, 0x40 + v);
        link.write(10, 0x30 + v, (v << 4) | v);
        link.write(10, 0x20 + v, 0x10 | (v << 1));
    }
    link.write(100, 0x29, 0x77);
    link.sound.write_address(0x23);
    link.sound.run_until(1000);
    vrc7_sound_state_t s = link.saved();
    EXPECT_EQ(s.address, 0x23);
    EXPECT_EQ(s.user_instrument[3], 0x07);
    EXPECT_EQ(s.shadow[4][0], 0x44);
    EXPECT_EQ(s.shadow[4][1], 0x18);
    EXPECT_EQ(s.shadow[4][2], 0x44);
    EXPECT_EQ(s.tick_phase, 1000 % 36);

    Vrc7_Link other;
    other.sound.load_state(s);
    EXPECT_TRUE(same_record(other.saved(), s));
    for (int r = 0; r < 0x36; r++) EXPECT_EQ(other.sound.fm().reg(r), link.sound.fm().reg(r)) << r;
}

// Per voice the record holds $1v-$3v only: a write to $4v must not land in
// another voice's bytes or in the clock phase.
TEST(Vrc7Sound, WritesPastTheVoiceRegistersLeaveTheRecord) {
    Vrc7_Link link;
    link.sound.run_until(7);
    vrc7_sound_state_t before = link.saved();
    for (int reg = 0x40; reg <= 0x45; reg++) link.write(7, reg, 0x5A);
    vrc7_sound_state_t after = link.saved();
    after.address = before.address;
    EXPECT_TRUE(same_record(before, after));
}

TEST(Vrc7Sound, DamagedClockPhaseIsBroughtIntoRange) {
    Vrc7_Link link;
    vrc7_sound_state_t s = link.saved();
    s.tick_phase = 200;
    s.shadow[0][0] = 0x20;
    s.shadow[0][1] = 0x19;
    link.sound.load_state(s);
    EXPECT_EQ(link.sound.tick_phase(), 200 % 36);
    link.sound.route_voice(0, &link.buffer);
    link.sound.run_until(36 * 10);
    EXPECT_EQ(link.sound.fm().op(0).phase, (10 * link.sound.fm().op(0).phase_step) & 0x3FFFF);
}

// Phases and envelope positions are not saved: a restored keyed voice starts
// a new attack from its register values.
TEST(Vrc7Sound, RestoreRestartsEnvelopesFromTheRegisters) {
    Vrc7_Link live;
    live.sound.route_voice(2, &live.buffer);
    const int user[8] = {0x21, 0x21, 0x1A, 0x00, 0x40, 0x40, 0x0F, 0x0F}; // attack rate 4
    for (int r = 0; r < 8; r++) live.write(0, r, user[r]);
    live.write(0, 0x12, 0x20);
    live.write(0, 0x32, 0x03);
    live.write(0, 0x22, 0x19); // voice 2 keyed
    live.write(0, 0x13, 0x50);
    live.write(0, 0x23, 0x08); // voice 3 set up but not keyed
    // The attack takes about 7300 internal samples, nine frames.
    for (int frame = 0; frame < 10; frame++) {
        live.sound.run_until(29000);
        live.sound.finish_frame(29000);
    }
    const Vrc7_Operator& carrier = live.sound.fm().op(5);
    ASSERT_EQ(carrier.eg_mode, Vrc7_Fm_Synth::eg_sustain_hold);

    Vrc7_Link restored;
    restored.sound.load_state(live.saved());
    const Vrc7_Fm_Synth& fm = restored.sound.fm();
    EXPECT_TRUE(fm.keyed(2));
    EXPECT_FALSE(fm.keyed(3));
    for (int i : {4, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fm.op(i).eg_mode, Vrc7_Fm_Synth::eg_attack);
        EXPECT_EQ(fm.op(i).eg_phase, 0u);
        EXPECT_EQ(fm.op(i).phase, 0u);
        EXPECT_EQ(fm.op(i).phase_step, live.sound.fm().op(i).phase_step);
        EXPECT_EQ(fm.op(i).tll, live.sound.fm().op(i).tll);
    }
    EXPECT_EQ(fm.op(5).volume, 12);
    EXPECT_EQ(fm.op(7).eg_mode, Vrc7_Fm_Synth::eg_settle);
    EXPECT_EQ(fm.op(7).fnum, 0x50);
}

// Board

namespace {

constexpr int vrc7 = 85;
constexpr int32_t prg_size = 128 * 1024; // 16 banks of 8 KB
constexpr int32_t chr_size = 128 * 1024; // 128 banks of 1 KB

emu_error_t load(Mapper_Board& board) {
    return board.load(vrc7, prg_size, chr_size);
}

constexpr cpu_time_t period(int latch) {
    return ((256 - latch) * 455) >> 2;
}

} // namespace

TEST(Vrc7Board, Banking) {
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        std::array<int, 4> prg;
        std::array<int, 8> chr;
    } cases[] = {
        {"power-on", {}, {0, 0, 0, 15}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"PRG registers",
         {{0x8000, 5}, {0x8010, 7}, {0x9000, 2}},
         {5, 7, 2, 15},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"A3 form of $8010", {{0x8008, 11}}, {0, 11, 0, 15}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"PRG banks wrap", {{0x8000, 0x13}}, {3, 0, 0, 15}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"CHR registers, both forms",
         {{0xA000, 3},
          {0xA010, 22},
          {0xB000, 41},
          {0xB008, 60},
          {0xC000, 79},
          {0xC018, 98},
          {0xD000, 117},
          {0xD008, 200}},
         {0, 0, 0, 15},
         {3, 22, 41, 60, 79, 98, 117, 72}},
        {"$A008 and $A010 are one register",
         {{0xA008, 9}, {0xA010, 10}},
         {0, 0, 0, 15},
         {0, 10, 0, 0, 0, 0, 0, 0}},
        {"sound registers change no bank",
         {{0x9010, 0x30}, {0x9030, 0x15}, {0x9018, 1}, {0x9038, 2}},
         {0, 0, 0, 15},
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load(board), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.prg_banks_8k(), c.prg);
        EXPECT_EQ(board.chr_banks_1k(), c.chr);

        Mapper_Board other;
        ASSERT_EQ(load(other), nullptr);
        other.load_regs(board.save_regs());
        EXPECT_EQ(other.prg_banks_8k(), c.prg);
        EXPECT_EQ(other.chr_banks_1k(), c.chr);
    }
}

TEST(Vrc7Board, Control) {
    struct Case {
        const char* name;
        int control;
        nt_layout_t nt;
        bool readable, writable;
    } cases[] = {
        {"$00: vertical, no RAM", 0x00, nt_vertical, false, false},
        {"$80: RAM", 0x80, nt_vertical, true, true},
        {"$C0: RAM read-only", 0xC0, nt_vertical, true, false},
        {"$81: horizontal", 0x81, nt_horizontal, true, true},
        {"$02: page 0", 0x02, nt_single_0, false, false},
        {"$03: page 1", 0x03, nt_single_1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool restored : {false, true}) {
            SCOPED_TRACE(restored ? "restored" : "written");
            Mapper_Board board;
            ASSERT_EQ(load(board), nullptr);
            board.write(0xE000, 0x80);
            board.write(0x6010, 0x77);
            board.write(0xE000, c.control);
            if (restored) {
                mapper_regs_t regs = board.save_regs();
                mapper_regs_t empty = {};
                board.load_regs(empty);
                board.load_regs(regs);
            }
            EXPECT_EQ(board.nametable_pages(), c.nt);
            EXPECT_EQ(board.read(0x6010) == 0x77, c.readable);
            board.write(0x6010, 0x12);
            board.write(0xE000, 0x80);
            EXPECT_EQ(board.read(0x6010), c.writable ? 0x12 : 0x77);
        }
    }
}

TEST(Vrc7Board, Counter) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    Nes_Mapper& m = *board.machine.mapper();
    EXPECT_EQ(m.irq_due_time(0), no_irq);

    board.write(0xE010, 0xC0, 100);
    board.write(0xF000, 0x02, 1000); // counting, stops at the acknowledge
    EXPECT_EQ(m.irq_due_time(1000), 1000 + period(0xC0) + 1);
    m.advance_to(1000 + period(0xC0) + 1);
    EXPECT_EQ(m.irq_due_time(9000), 9000) << "asserted";
    board.write(0xF010, 0, 9000);
    EXPECT_EQ(m.irq_due_time(9000), no_irq);

    // With bit 0 the acknowledge leaves it counting, at the same period.
    board.write(0xE008, 0x80, 10000); // the A3 form of $E010
    board.write(0xF000, 0x03, 10000);
    m.advance_to(10000 + 2 * period(0x80) + 5);
    EXPECT_EQ(m.irq_due_time(39200), 39200);
    board.write(0xF008, 0, 39200); // the A3 form of $F010
    EXPECT_EQ(m.irq_due_time(39200), 10000 + 3 * period(0x80) + 1);
}

// The expiry time is a 16-bit count of CPU clocks: one set late in a frame
// lies past 32767 and must not read as a time in the past.
TEST(Vrc7Board, CounterSetLateInTheFrame) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    Nes_Mapper& m = *board.machine.mapper();
    board.write(0xE010, 0x00, 29700);
    board.write(0xF000, 0x02, 29700);
    EXPECT_EQ(m.irq_due_time(29700), 29700 + period(0) + 1);
    m.finish_frame(29781);
    EXPECT_EQ(m.irq_due_time(0), 29700 + period(0) + 1 - 29781);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(get_le16(saved.data + 14), 29700 + period(0) - 29781);
}

TEST(Vrc7Board, RecordHoldsTheSoundRegisters) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    board.apply({{0x9010, 0x02},
                 {0x9030, 0x1A},
                 {0x9018, 0x31},
                 {0x9038, 0x5C},
                 {0x8000, 4},
                 {0xE000, 0x81},
                 {0xE010, 0x40}});
    mapper_regs_t saved = board.save_regs();
    ASSERT_EQ(saved.count, 46u);
    EXPECT_EQ(saved.data[0], 0x81);
    EXPECT_EQ(saved.data[1], 4);
    EXPECT_EQ(saved.data[12], 0x40);
    EXPECT_EQ(saved.data[18], 0x31);             // selected register
    EXPECT_EQ(saved.data[18 + 1 + 2], 0x1A);     // user instrument byte 2
    EXPECT_EQ(saved.data[18 + 9 + 3 + 2], 0x5C); // voice 1's $31

    Mapper_Board other;
    ASSERT_EQ(load(other), nullptr);
    other.load_regs(saved);
    mapper_regs_t again = other.save_regs();
    EXPECT_EQ(std::memcmp(again.data, saved.data, saved.count), 0);
    EXPECT_EQ(other.prg_banks_8k()[0], 4);
    EXPECT_EQ(other.nametable_pages(), nt_horizontal);

    // A damaged clock phase is brought back into its 36 clocks.
    saved.data[45] = 250;
    other.load_regs(saved);
    EXPECT_EQ(other.save_regs().data[45], 250 % 36);
}

TEST(Vrc7Board, OutOfMemoryWhenTheFmTablesCannotBeAllocated) {
    Vrc7_Fm_Synth::set_block_allocator([](size_t) -> void* { return nullptr; });
    Mapper_Board board;
    EXPECT_STREQ(load(board), "Out of memory");
    Vrc7_Fm_Synth::set_block_allocator(nullptr);
    EXPECT_EQ(load(board), nullptr);
}

// Cartridges

namespace {

// A carrier at multiplier 1.
double fm_hz(int fnum, int block) {
    return (((fnum * 2) << block) >> 2) * fm_rate / 262144;
}

} // namespace

TEST(Vrc7Cart, BoardReportsSuccess) {
    expect_cart_passes("vrc7_board.nes", 200, "VRC7 BOARD OK");
}

TEST(Vrc7Cart, NotesSoundAtTheirPitch) {
    Wav_Sound wav;
    ASSERT_NO_FATAL_FAILURE(record_cart_sound(cart_path("vrc7_sound.nes"), 230, {}, &wav));
    ASSERT_EQ(wav.rate, 44100);
    // Windows start a few frames into each note (the song starts about two
    // frames late, after the program's start-up).
    expect_notes(wav,
                 {
                     {"voice 0, instrument 3", frame_sample(15), fm_hz(288, 4)},
                     {"voice 1, instrument 1", frame_sample(55), fm_hz(362, 3)},
                     {"voice 2, instrument 5", frame_sample(95), fm_hz(340, 4)},
                     {"voice 3, user instrument", frame_sample(135), fm_hz(400, 3)},
                 },
                 16384, true);
    expect_notes(wav,
                 {
                     {"six voices: instrument 1", frame_sample(180), fm_hz(288, 3)},
                     {"six voices: instrument 5", frame_sample(180), fm_hz(362, 3)},
                     {"six voices: instrument 8", frame_sample(180), fm_hz(429, 3)},
                     {"six voices: user instrument", frame_sample(180), fm_hz(343, 4)},
                     // These two have vibrato.
                     {"six voices: instrument 4", frame_sample(180), fm_hz(448, 4), 20},
                     {"six voices: instrument 7", frame_sample(180), fm_hz(384, 5), 20},
                 },
                 32768, false);
}

// Instrument 3 decays while held; after a restore the held note starts again
// from its attack, at full level, and at its pitch.
TEST(Vrc7Cart, RestoreRestartsHeldNotes) {
    const double hz = fm_hz(288, 4);
    auto level = [&](const std::vector<int16_t>& sound) {
        partial_t p = partial_after_fade_in(sound, hz);
        EXPECT_NEAR(cents_between(p.hz, hz), 0.0, 3.0);
        return p.amplitude;
    };
    Song_Player live(cart_path("vrc7_sound.nes"));
    live.run(32);
    Nes_Free_Snapshot at_32;
    live.emu.save_state(&at_32);
    double held = level(live.record(12));
    ASSERT_GT(held, 200);

    Song_Player fresh(cart_path("vrc7_sound.nes"));
    fresh.emu.load_state(at_32);
    EXPECT_GT(level(fresh.record(12)), 1.5 * held);

    live.emu.load_state(at_32);
    EXPECT_GT(level(live.record(12)), 1.5 * held);
}

// The FM core's clock must advance with the console's: a link that closed its
// frames at the last instruction's end rather than at the frame's length
// would run fast by that overshoot, a fraction of a cent. Over a second of the
// held chord the user instrument's voice (nearly a sine) sounds exactly at its
// phase rate, moved only by the rounding of the buffer's clock factor (1615
// for 1614.82 at 44100 Hz).
TEST(Vrc7Cart, SoundKeepsTheConsoleClock) {
    Song_Player session(cart_path("vrc7_sound.nes"));
    std::vector<int16_t> sound = session.record(260);
    Tone_Window w(sound, 44100, frame_sample(200), 44100);
    double hz = fm_hz(343, 4) * (44100.0 * 65536 / 1789773) / 1615;
    EXPECT_NEAR(cents_between(w.strongest_near(hz, 20), hz), 0.0, 0.02);
}
