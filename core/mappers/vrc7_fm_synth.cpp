#include "core/mappers/vrc7_fm_synth.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double pi = 3.14159265358979323846;

// Instrument byte 0 (modulator) and 1 (carrier).
constexpr int flag_am = 0x80;
constexpr int flag_pm = 0x40;
constexpr int flag_eg_type = 0x20;
constexpr int flag_kr = 0x10;

// Phase multipliers, doubled (index 0 is one half).
constexpr int multipliers[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key-level scaling by the top four bits of fnum, in 0.75 dB.
constexpr double key_levels[16] = {0,  18,   24,    27.75, 30,    32.25, 33.75, 35.25,
                                   36, 37.5, 38.25, 39,    39.75, 40.5,  41.25, 42};

// The envelope counter at the bottom of the attack curve, where the level is
// 128 (silent): the value of an operator that was never keyed.
constexpr uint32_t eg_silent = 4194304;
// Bit of eg_phase that ends the attack.
constexpr uint32_t attack_done = 1u << 22;

// Which derived values a write of user-instrument byte r changes.
enum {
    redo_modulator_rate = 1, // phase step, key scaling, envelope step
    redo_carrier_rate = 2,
    redo_modulator_level = 4,
    redo_waves = 8,
    redo_envelopes = 16,
};
// Indexed by register 0-7. Bytes 0 and 1 carry the multiplier and key-rate flag, which feed the
// phase and envelope steps; bytes 4-7 carry envelope rates and levels.
constexpr int user_byte_effects[8] = {
    redo_modulator_rate, redo_carrier_rate, redo_modulator_level, redo_waves,
    redo_envelopes,      redo_envelopes,    redo_envelopes,       redo_envelopes,
};

void* default_allocator(size_t size) {
    return ::operator new(size, std::nothrow);
}

// Shared by all cores. destroy() releases with ::operator delete whatever is installed here, so a
// replacement must return blocks which that function can take, or null on failure.
Vrc7_Fm_Synth::block_allocator_t block_allocator = default_allocator;

} // namespace

// Row n - 1 holds instrument n; number 0 has no row because it means the user bytes in regs. The
// byte layout is the one load_patch() unpacks.
const uint8_t Vrc7_Fm_Synth::builtin_instruments[15][8] = {
    {0x03, 0x21, 0x04, 0x06, 0x8D, 0xF2, 0x42, 0x17},
    {0x13, 0x41, 0x05, 0x0E, 0x99, 0x96, 0x63, 0x12},
    {0x31, 0x11, 0x10, 0x0A, 0xF0, 0x9C, 0x32, 0x02},
    {0x21, 0x61, 0x1D, 0x07, 0x9F, 0x64, 0x20, 0x27},
    {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x76, 0x08, 0x28},
    {0x02, 0x01, 0x06, 0x00, 0xF0, 0xF2, 0x03, 0x95},
    {0x21, 0x61, 0x1C, 0x07, 0x82, 0x81, 0x16, 0x07},
    {0x23, 0x21, 0x1A, 0x17, 0xEF, 0x82, 0x25, 0x15},
    {0x25, 0x11, 0x1F, 0x00, 0x86, 0x41, 0x20, 0x11},
    {0x85, 0x01, 0x1F, 0x0F, 0xE4, 0xA2, 0x11, 0x12},
    {0x07, 0xC1, 0x2B, 0x45, 0xB4, 0xF1, 0x24, 0xF4},
    {0x61, 0x23, 0x11, 0x06, 0x96, 0x96, 0x13, 0x16},
    {0x01, 0x02, 0xD3, 0x05, 0x82, 0xA2, 0x31, 0x51},
    {0x61, 0x22, 0x0D, 0x02, 0xC3, 0x7F, 0x24, 0x05},
    {0x21, 0x62, 0x0E, 0x00, 0xA1, 0xA0, 0x44, 0x17},
};

// Creation

Vrc7_Fm_Synth* Vrc7_Fm_Synth::create(long clock) {
    void* block = block_allocator(sizeof(Vrc7_Fm_Synth));
    if (!block) return nullptr;
    return new (block) Vrc7_Fm_Synth(clock);
}

void Vrc7_Fm_Synth::destroy(Vrc7_Fm_Synth* core) {
    if (!core) return;
    core->~Vrc7_Fm_Synth();
    ::operator delete(core);
}

void Vrc7_Fm_Synth::set_block_allocator(block_allocator_t allocator) {
    block_allocator = allocator ? allocator : default_allocator;
}

// The tables come first: reset() writes registers, and those writes look up steps and levels.
Vrc7_Fm_Synth::Vrc7_Fm_Synth(long clock) {
    build_tables(clock);
    reset();
}

void Vrc7_Fm_Synth::build_tables(long clock) {
    t.attack_curve[0] = 128;
    for (int i = 1; i < 128; i++)
        t.attack_curve[i] = int16_t(std::trunc(127 - 128 * std::log(double(i)) / std::log(128.0)));

    for (int i = 0; i < 2048; i++) t.amplitude[i] = 0;
    for (int i = 0; i < 512; i++) {
        int16_t a = 0;
        if (i < 256) a = int16_t(std::trunc(2047 * std::pow(10.0, -0.009375 * i)));
        t.amplitude[i] = a;
        t.amplitude[512 + i] = int16_t(-a);
    }

    for (int i = 0; i < 128; i++) {
        double s = std::sin(2 * pi * i / 512);
        int v = 255;
        if (s != 0) {
            double db = std::trunc(-106.66666666666666 * std::log10(s));
            v = db < 255 ? int(db) : 255;
        }
        t.full_sine[i] = uint16_t(v);
    }
    for (int i = 0; i < 128; i++) t.full_sine[255 - i] = t.full_sine[i];
    for (int i = 0; i < 256; i++) t.full_sine[256 + i] = uint16_t(t.full_sine[i] + 512);
    for (int i = 0; i < 256; i++) {
        t.half_sine[i] = t.full_sine[i];
        t.half_sine[256 + i] = t.full_sine[0];
    }

    for (int i = 0; i < 256; i++) {
        double s = std::sin(2 * pi * i / 256);
        t.vibrato[i] = int16_t(std::trunc(256 * std::pow(2.0, 0.011458333333333334 * s)));
        t.tremolo[i] = int16_t(std::trunc(6.4 * (s + 1)));
    }

    for (uint32_t fnum = 0; fnum < 512; fnum++)
        for (uint32_t block = 0; block < 8; block++)
            for (int ml = 0; ml < 16; ml++)
                t.phase_step[fnum][block][ml] = ((fnum * uint32_t(multipliers[ml])) << block) >> 2;

    for (int f = 0; f < 16; f++) {
        for (int block = 0; block < 8; block++) {
            int a = int(std::trunc(key_levels[f] - 6 * (7 - block)));
            for (int tl = 0; tl < 64; tl++) {
                for (int kl = 0; kl < 4; kl++) {
                    int v = 2 * tl;
                    if (kl != 0 && a > 0) v += (a >> (3 - kl)) * 8 / 3;
                    t.level[f][block][tl][kl] = v;
                }
            }
        }
    }

    for (int rate = 0; rate < 16; rate++) {
        for (int rks = 0; rks < 16; rks++) {
            int r = rate + (rks >> 2);
            uint32_t attack = 0;
            if (rate != 0 && rate != 15)
                attack = uint32_t(3 * (rks & 3) + 12) << (r < 16 ? r + 1 : 16);
            t.attack_step[rate][rks] = attack;
            uint32_t decay = 0;
            if (rate != 0) decay = uint32_t((rks & 3) | 4) << (r < 16 ? r - 1 : 14);
            t.decay_step[rate][rks] = decay;
        }
    }

    for (int bit8 = 0; bit8 < 2; bit8++) {
        for (int block = 0; block < 8; block++) {
            t.rate_key[bit8][block][1] = uint8_t(2 * block + bit8);
            t.rate_key[bit8][block][0] = uint8_t(block >> 1);
        }
    }

    for (int sl = 0; sl < 16; sl++)
        t.sustain_level[sl] = sl < 15 ? uint32_t(sl) * 262144 : eg_silent;

    // The vibrato and tremolo phases turn once per 65536 / step internal samples.
    long sample_rate = clock / 72;
    vibrato_step = uint32_t(std::trunc(419430.4 / double(sample_rate)));
    tremolo_step = uint32_t(std::trunc(242483.2 / double(sample_rate)));
}

// Registers

void Vrc7_Fm_Synth::reset() {
    for (int i = 0; i < operator_count; i++) {
        Vrc7_Operator& o = ops[i];
        o = Vrc7_Operator();
        o.is_carrier = (i & 1) != 0;
        o.wave = t.full_sine;
        o.eg_phase = eg_silent;
        o.eg_mode = eg_settle;
    }
    // Cleared before the writes below, so that key_off() sees no held key and leaves the envelopes
    // in eg_settle, where they are silent and do not move.
    for (int v = 0; v < voice_count; v++) {
        voice_instrument[v] = 0;
        voice_keyed[v] = false;
    }
    vibrato_phase = 0;
    tremolo_phase = 0;
    // Zeroing through write() brings the derived values into line with the registers.
    for (int r = 0; r < register_count; r++) {
        select(r);
        write(0);
    }
    address = 0;
}

const uint8_t* Vrc7_Fm_Synth::patch(int voice) const {
    int n = voice_instrument[voice];
    return n == 0 ? regs : builtin_instruments[n - 1];
}

// Copies the raw fields only. The caller must refresh the derived values afterwards, as write()
// and reload_user_instrument() do. The carrier gets no tl because its level comes from the volume
// register.
void Vrc7_Fm_Synth::load_patch(int voice) {
    const uint8_t* p = patch(voice);
    Vrc7_Operator& m = ops[voice * 2];
    Vrc7_Operator& c = ops[voice * 2 + 1];
    for (int i = 0; i < 2; i++) {
        Vrc7_Operator& o = i ? c : m;
        o.am = (p[i] & flag_am) != 0;
        o.pm = (p[i] & flag_pm) != 0;
        o.eg_type = (p[i] & flag_eg_type) != 0;
        o.kr = (p[i] & flag_kr) != 0;
        o.ml = p[i] & 15;
        o.ar = p[4 + i] >> 4;
        o.dr = p[4 + i] & 15;
        o.sl = p[6 + i] >> 4;
        o.rr = p[6 + i] & 15;
    }
    m.kl = p[2] >> 6;
    m.tl = p[2] & 63;
    c.kl = p[3] >> 6;
    c.wf = (p[3] >> 4) & 1;
    m.wf = (p[3] >> 3) & 1;
    m.fb = p[3] & 7;
}

void Vrc7_Fm_Synth::write(int data) {
    int r = address;
    data &= 0xFF;
    if (r < 8) {
        regs[r] = uint8_t(data);
        reload_user_instrument(r);
        return;
    }
    int v = r & 15;
    // Drops registers 8-15, those past the last voice in each group of 16, and everything above
    // 0x35.
    if (r > 0x35 || v >= voice_count || r < 0x10) return;
    regs[r] = uint8_t(data);
    Vrc7_Operator& m = ops[v * 2];
    Vrc7_Operator& c = ops[v * 2 + 1];
    switch (r >> 4) {
    // The nine bits of fnum are split over two registers, so either write joins its part with the
    // stored other one: 0x44 with bit 8 set gives 0x144.
    case 1: m.fnum = c.fnum = (regs[0x20 + v] & 1) << 8 | data; break;
    case 2:
        m.fnum = c.fnum = (data & 1) << 8 | regs[0x10 + v];
        m.block = c.block = (data >> 1) & 7;
        c.sustain = (data & 0x20) != 0;
        if (data & 0x10)
            key_on(v);
        else
            key_off(v);
        // Updated only after key_on() and key_off(), which compare against the old state. A
        // repeated write with the key bit still set therefore does not restart the note.
        for (int i = 0; i < voice_count; i++) voice_keyed[i] = (regs[0x20 + i] & 0x10) != 0;
        break;
    case 3:
        voice_instrument[v] = uint8_t(data >> 4);
        load_patch(v);
        // One volume step equals four tl steps, 3 dB; the maximum of 60 stays inside the level
        // table.
        c.volume = 4 * (data & 15);
        break;
    }
    update_voice(v);
}

void Vrc7_Fm_Synth::reload_user_instrument(int reg) {
    int effects = user_byte_effects[reg];
    for (int v = 0; v < voice_count; v++) {
        if (voice_instrument[v] != 0) continue;
        load_patch(v);
        Vrc7_Operator& m = ops[v * 2];
        Vrc7_Operator& c = ops[v * 2 + 1];
        for (int i = 0; i < 2; i++) {
            Vrc7_Operator& o = i ? c : m;
            // update_rks() must precede update_eg_step(), which uses rks as a table index.
            if (effects & (i ? redo_carrier_rate : redo_modulator_rate)) {
                update_phase_step(o);
                update_rks(o);
                update_eg_step(o);
            }
            if (effects & redo_waves) update_wave(o);
            if (effects & redo_envelopes) update_eg_step(o);
        }
        if (effects & redo_modulator_level) update_level(m);
    }
}

void Vrc7_Fm_Synth::update_voice(int voice) {
    for (int i = 0; i < 2; i++) {
        Vrc7_Operator& o = ops[voice * 2 + i];
        update_phase_step(o);
        update_level(o);
        update_rks(o);
        update_wave(o);
        update_eg_step(o);
    }
}

void Vrc7_Fm_Synth::update_phase_step(Vrc7_Operator& o) {
    o.phase_step = t.phase_step[o.fnum][o.block][o.ml];
}

void Vrc7_Fm_Synth::update_level(Vrc7_Operator& o) {
    // The top four of fnum's nine bits select the key-scaling row.
    o.tll = t.level[o.fnum >> 5][o.block][o.is_carrier ? o.volume : o.tl][o.kl];
}

void Vrc7_Fm_Synth::update_rks(Vrc7_Operator& o) {
    o.rks = t.rate_key[o.fnum >> 8][o.block][o.kr];
}

void Vrc7_Fm_Synth::update_wave(Vrc7_Operator& o) {
    o.wave = o.wf ? t.half_sine : t.full_sine;
}

// Must run after a change to the mode, a rate, rks, sustain or eg_type, since envelope() adds the
// cached step blindly. Modes without a case here stand still.
void Vrc7_Fm_Synth::update_eg_step(Vrc7_Operator& o) {
    switch (o.eg_mode) {
    case eg_attack: o.eg_step = t.attack_step[o.ar][o.rks]; break;
    case eg_decay: o.eg_step = t.decay_step[o.dr][o.rks]; break;
    case eg_sustain: o.eg_step = t.decay_step[o.rr][o.rks]; break;
    case eg_release:
        // Sustain on: a slow fixed release; a percussive envelope: a fixed
        // faster one; a sustained envelope: its own release rate.
        if (o.sustain)
            o.eg_step = t.decay_step[5][o.rks];
        else if (!o.eg_type)
            o.eg_step = t.decay_step[7][o.rks];
        else
            o.eg_step = t.decay_step[o.rr][o.rks];
        break;
    default: o.eg_step = 0; break;
    }
}

void Vrc7_Fm_Synth::set_eg_mode(Vrc7_Operator& o, int mode) {
    o.eg_mode = mode;
    update_eg_step(o);
}

// Acts only on a fresh key press, and restarts both operators' waves and envelopes from zero.
void Vrc7_Fm_Synth::key_on(int voice) {
    if (voice_keyed[voice]) return;
    for (int i = 0; i < 2; i++) {
        Vrc7_Operator& o = ops[voice * 2 + i];
        o.eg_phase = 0;
        o.phase = 0;
        set_eg_mode(o, eg_attack);
    }
}

void Vrc7_Fm_Synth::key_off(int voice) {
    if (!voice_keyed[voice]) return;
    // The modulator keeps running.
    Vrc7_Operator& c = ops[voice * 2 + 1];
    // During the attack eg_phase is a position on the curve, elsewhere it is the attenuation
    // itself. Converting it lets the release start from the current level: position 2 becomes 108
    // << 15.
    if (c.eg_mode == eg_attack) c.eg_phase = uint32_t(t.attack_curve[c.eg_phase >> 15]) << 15;
    set_eg_mode(c, eg_release);
}

// Synthesis

namespace {

// Added to a sine table value to index the amplitude table: an operator at
// full attenuation lands in the silent part.
constexpr int16_t silent_index = 1024;

} // namespace

// The envelope levels (0-127) of count internal samples into levels. Returns
// the first sample at which the operator has finished, or count.
int Vrc7_Fm_Synth::run_envelope(Vrc7_Operator& o, int count, int16_t* levels) {
    int k = 0;
    int finished_from = count;
    while (k < count) {
        switch (o.eg_mode) {
        case eg_attack:
            while (k < count) {
                int e = t.attack_curve[o.eg_phase >> 15];
                o.eg_phase += o.eg_step;
                if ((o.eg_phase & attack_done) || o.ar == 15) {
                    o.eg_phase = 0;
                    levels[k++] = 0;
                    set_eg_mode(o, eg_decay);
                    break;
                }
                levels[k++] = int16_t(e);
            }
            break;
        case eg_decay: {
            const uint32_t sustain = t.sustain_level[o.sl];
            while (k < count) {
                levels[k++] = int16_t(o.eg_phase >> 15);
                o.eg_phase += o.eg_step;
                if (o.eg_phase >= sustain) {
                    o.eg_phase = sustain;
                    set_eg_mode(o, o.eg_type ? eg_sustain_hold : eg_sustain);
                    break;
                }
            }
            break;
        }
        case eg_sustain_hold:
            if (!o.eg_type) {
                levels[k++] = int16_t(o.eg_phase >> 15);
                set_eg_mode(o, eg_sustain);
                break;
            }
            // Held until the key or the instrument changes.
            for (int16_t e = int16_t(o.eg_phase >> 15); k < count; k++) levels[k] = e;
            break;
        case eg_sustain:
        case eg_release:
            while (k < count) {
                int e = int(o.eg_phase >> 15);
                o.eg_phase += o.eg_step;
                if (e >= 128) {
                    finished_from = k;
                    levels[k++] = 127;
                    set_eg_mode(o, eg_finished);
                    break;
                }
                levels[k++] = int16_t(e);
            }
            break;
        case eg_finished:
            if (finished_from == count) finished_from = k;
            [[fallthrough]];
        default:
            for (; k < count; k++) levels[k] = 127;
            break;
        }
    }
    return finished_from;
}

// Runs one operator through count internal samples: its sine table index and
// the attenuation as an offset into the amplitude table (silent_index at full
// attenuation) for each. Returns the first sample at which it has finished,
// or count.
int Vrc7_Fm_Synth::advance(Vrc7_Operator& o, int count, const uint32_t* vib, const int* trem,
                           int16_t* pg_out, int16_t* eg_index) {
    // The phase wraps at 18 bits, so the sums may run on in 32 bits and be
    // masked where they are used.
    const uint32_t phase_step = o.phase_step;
    uint32_t p = o.phase;
    if (o.pm) {
        for (int k = 0; k < count; k++) {
            p += (phase_step * vib[k]) >> 8;
            pg_out[k] = int16_t((p & 0x3FFFF) >> 9);
        }
    } else {
        for (int k = 0; k < count; k++) {
            p += phase_step;
            pg_out[k] = int16_t((p & 0x3FFFF) >> 9);
        }
    }
    o.phase = p & 0x3FFFF;
    o.pg_out = int32_t(o.phase >> 9);

    int finished_from = run_envelope(o, count, eg_index);
    const int base = 2 * o.tll;
    const int last = base + 2 * eg_index[count - 1] + (o.am ? trem[count - 1] : 0);
    if (o.am) {
        for (int k = 0; k < count; k++) {
            int out = base + 2 * eg_index[k] + trem[k];
            eg_index[k] = int16_t(out < 255 ? out : silent_index);
        }
    } else {
        for (int k = 0; k < count; k++) {
            int out = base + 2 * eg_index[k];
            eg_index[k] = int16_t(out < 255 ? out : silent_index);
        }
    }
    o.eg_out = last < 255 ? last : 255;
    return finished_from;
}

// The voices' outputs over one block, from their operators' table indices
// and attenuations (pg and eg, rows by operator), sample k of voice v into
// out[k * voice_count + v]. Only the voices in `listening` keep the new output
// history; finished_from[v] is the first sample at which voice v's carrier
// has finished, and from there on its output is 0 and its history stands
// still. Each voice's samples form a chain through the modulator's feedback,
// so the six chains are run side by side, sample by sample.
void Vrc7_Fm_Synth::output(unsigned listening, int count, const int16_t (*pg)[max_block],
                           const int16_t (*eg)[max_block], const int* finished_from, int* out) {
    struct chain_t {
        int m_out0, m_out1, feedback, c_out0, c_out1;
    } ch[voice_count];
    int fb_shift[voice_count], fb_mask[voice_count];
    const uint16_t* m_wave[voice_count];
    const uint16_t* c_wave[voice_count];
    for (int v = 0; v < voice_count; v++) {
        const Vrc7_Operator& m = ops[2 * v];
        const Vrc7_Operator& c = ops[2 * v + 1];
        ch[v] = {m.out0, m.out1, m.feedback, c.out0, c.out1};
        // Feedback 0 adds nothing: a mask of 0 keeps the index as it is.
        fb_shift[v] = m.fb ? 8 - m.fb : 0;
        fb_mask[v] = m.fb ? 511 : 0;
        m_wave[v] = m.wave;
        c_wave[v] = c.wave;
    }
    const int16_t* amplitude = t.amplitude;
    // Amplitudes lie within +-2047, so the mean of two is a 16-bit value.
    auto sample = [&](int k, int v) {
        chain_t& c = ch[v];
        int index = pg[2 * v][k] + ((c.feedback >> fb_shift[v]) & fb_mask[v]);
        c.m_out1 = c.m_out0;
        c.m_out0 = amplitude[m_wave[v][index & 511] + eg[2 * v][k]];
        c.feedback = (c.m_out1 + c.m_out0) >> 1;
        c.c_out1 = c.c_out0;
        c.c_out0 = amplitude[c_wave[v][(pg[2 * v + 1][k] + c.feedback) & 511] + eg[2 * v + 1][k]];
        return (c.c_out0 + c.c_out1) >> 1;
    };
    int all_sound = count;
    for (int v = 0; v < voice_count; v++) all_sound = std::min(all_sound, finished_from[v]);
    int k = 0;
    for (; k < all_sound; k++, out += voice_count) {
#pragma GCC unroll 6
        for (int v = 0; v < voice_count; v++) out[v] = sample(k, v);
    }
    for (; k < count; k++, out += voice_count) {
#pragma GCC unroll 6
        for (int v = 0; v < voice_count; v++) out[v] = k < finished_from[v] ? sample(k, v) : 0;
    }
    for (int v = 0; v < voice_count; v++) {
        if (!(listening >> v & 1)) continue;
        Vrc7_Operator& m = ops[2 * v];
        Vrc7_Operator& c = ops[2 * v + 1];
        m.out0 = ch[v].m_out0;
        m.out1 = ch[v].m_out1;
        m.feedback = ch[v].feedback;
        c.out0 = ch[v].c_out0;
        c.out1 = ch[v].c_out1;
    }
}

void Vrc7_Fm_Synth::clock() {
    clock_voices(1, 0, nullptr);
}

int Vrc7_Fm_Synth::voice_output(int voice) {
    int16_t pg[operator_count][max_block];
    int16_t eg[operator_count][max_block];
    int finished_from[voice_count];
    for (int i = 0; i < operator_count; i++) {
        pg[i][0] = int16_t(ops[i].pg_out);
        eg[i][0] = int16_t(ops[i].eg_out < 255 ? ops[i].eg_out : silent_index);
    }
    for (int v = 0; v < voice_count; v++)
        finished_from[v] = ops[2 * v + 1].eg_mode == eg_finished ? 0 : 1;
    int out[voice_count];
    output(1u << voice, 1, pg, eg, finished_from, out);
    return out[voice];
}

void Vrc7_Fm_Synth::clock_voices(int count, unsigned listening, int* out) {
    uint32_t vib[max_block];
    int trem[max_block];
    for (int k = 0; k < count; k++) {
        vibrato_phase = (vibrato_phase + vibrato_step) & 0xFFFF;
        tremolo_phase = (tremolo_phase + tremolo_step) & 0xFFFF;
        vib[k] = uint32_t(t.vibrato[vibrato_phase >> 8]);
        trem[k] = t.tremolo[tremolo_phase >> 8];
    }
    // Operators do not interact within a sample: each runs through the whole
    // block on its own, and the voices' outputs follow.
    int16_t pg[operator_count][max_block];
    int16_t eg[operator_count][max_block];
    int finished_from[voice_count];
    for (int v = 0; v < voice_count; v++) {
        advance(ops[2 * v], count, vib, trem, pg[2 * v], eg[2 * v]);
        finished_from[v] = advance(ops[2 * v + 1], count, vib, trem, pg[2 * v + 1], eg[2 * v + 1]);
    }
    if (listening) output(listening, count, pg, eg, finished_from, out);
}
