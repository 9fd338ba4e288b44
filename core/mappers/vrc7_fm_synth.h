// The VRC7's FM synthesiser: six two-operator voices of the OPLL family with
// fifteen built-in instruments and one user instrument, no rhythm section.
// Table-driven: every curve is computed once when the core is created, and an
// internal sample (one per 72 master clocks) is integer table lookups only.
//
// Units: attenuation in the sine and amplitude tables is 0.1875 dB per step;
// envelope and level values are 0.375 dB per step and are doubled when
// combined with a sine value.
#pragma once

#include <cstddef>
#include <cstdint>

struct Vrc7_Operator {
    // From the instrument.
    uint8_t tl;             // total level 0-63 (modulator)
    uint8_t fb;             // feedback 0-7 (modulator)
    uint8_t eg_type;        // 1: the envelope holds at the sustain level while keyed
    uint8_t ml;             // multiplier index 0-15
    uint8_t ar, dr, sl, rr; // attack, decay, sustain level, release, 0-15 each
    uint8_t kr;             // key-rate scaling
    uint8_t kl;             // key-level scaling 0-3
    uint8_t am, pm;         // tremolo and vibrato
    uint8_t wf;             // 0 full sine, 1 half sine

    // Running.
    bool is_carrier;
    int32_t feedback;     // modulator: mean of its last two outputs
    int32_t out0, out1;   // current and previous output
    const uint16_t* wave; // sine table
    uint32_t phase;       // 18 bits, one turn of the sine
    uint32_t phase_step;  // per internal sample
    int32_t pg_out;       // phase >> 9: sine table index
    int32_t fnum;         // 9 bits
    int32_t block;        // 3 bits
    int32_t volume;       // carrier: 4 x the register volume (0.75 dB steps of the level table)
    bool sustain;         // carrier: the voice's sustain bit
    int32_t tll;          // level from the level table, 0.375 dB
    int32_t rks;          // rate key scaling 0-15
    int32_t eg_mode;      // Vrc7_Fm_Synth::eg_*
    uint32_t eg_phase;    // envelope counter; the level is eg_phase >> 15
    uint32_t eg_step;     // added per internal sample
    int32_t eg_out;       // attenuation 0-255, 0.1875 dB
};

class Vrc7_Fm_Synth {
public:
    enum { voice_count = 6, operator_count = 12, register_count = 0x40 };
    // Envelope modes.
    enum { eg_settle, eg_attack, eg_decay, eg_sustain_hold, eg_sustain, eg_release, eg_finished };

    // A core for a master clock (3579545 Hz on the cartridge), its tables
    // built, reset; null when its block cannot be allocated.
    static Vrc7_Fm_Synth* create(long clock);
    static void destroy(Vrc7_Fm_Synth* core);

    // Where the core's block comes from; it must hand out memory that
    // ::operator delete frees, or null. Null restores the default. For tests
    // of a failed allocation.
    typedef void* (*block_allocator_t)(size_t size);
    static void set_block_allocator(block_allocator_t allocator);

    Vrc7_Fm_Synth(const Vrc7_Fm_Synth&) = delete;
    Vrc7_Fm_Synth& operator=(const Vrc7_Fm_Synth&) = delete;

    // Every voice keyed off in its settle mode, every register 0.
    void reset();
    void select(int reg) { address = uint8_t(reg); }
    int selected() const { return address; }
    // Writes the selected register; registers above $35 and the gaps between
    // the groups are ignored.
    void write(int data);
    // One internal sample for every operator.
    void clock();
    // The voice's output after the last clock (advances its operators' output
    // history, so it is asked once per clock).
    int voice_output(int voice);
    // count internal samples at once, as count times clock() and then
    // voice_output() of every voice whose bit is set in `listening`: sample k
    // of voice v goes to out[k * voice_count + v]. The other voices keep their
    // output history, and their out entries are left undefined. At most
    // max_block samples.
    enum { max_block = 64 };
    void clock_voices(int count, unsigned listening, int* out);

    // Views for tools and tests.
    int reg(int r) const { return regs[r & (register_count - 1)]; }
    const Vrc7_Operator& op(int index) const { return ops[index]; }
    int instrument(int voice) const { return voice_instrument[voice]; }
    bool keyed(int voice) const { return voice_keyed[voice]; }

    // The fifteen built-in instruments, in register order $00-$07.
    static const uint8_t builtin_instruments[15][8];

private:
    explicit Vrc7_Fm_Synth(long clock);

    struct tables_t {
        int16_t attack_curve[128]; // envelope level during attack, by eg_phase >> 15
        // Attenuation to amplitude, 512 up negated; from 1024 on 0, the index
        // of an operator at full attenuation (silent).
        int16_t amplitude[2048];
        uint16_t full_sine[512]; // phase to attenuation, +512 in the negative half
        uint16_t half_sine[512];
        int16_t vibrato[256];            // phase step factor, 256 = 1
        int16_t tremolo[256];            // added attenuation
        uint32_t phase_step[512][8][16]; // [fnum][block][ml]
        int32_t level[16][8][64][4];     // [fnum >> 5][block][tl or volume][kl]
        uint32_t attack_step[16][16];    // [ar][rks]
        uint32_t decay_step[16][16];     // [rate][rks]
        uint8_t rate_key[2][8][2];       // [fnum bit 8][block][kr]
        uint32_t sustain_level[16];      // eg_phase at which decay ends
    };

    void build_tables(long clock);
    const uint8_t* patch(int voice) const;
    void load_patch(int voice);
    // The voices on the user instrument take byte reg's new value.
    void reload_user_instrument(int reg);
    void update_voice(int voice);
    void update_phase_step(Vrc7_Operator& o);
    void update_level(Vrc7_Operator& o);
    void update_rks(Vrc7_Operator& o);
    void update_wave(Vrc7_Operator& o);
    void update_eg_step(Vrc7_Operator& o);
    void set_eg_mode(Vrc7_Operator& o, int mode);
    void key_on(int voice);
    void key_off(int voice);
    int run_envelope(Vrc7_Operator& o, int count, int16_t* levels);
    int advance(Vrc7_Operator& o, int count, const uint32_t* vib, const int* trem, int16_t* pg_out,
                int16_t* eg_index);
    void output(unsigned listening, int count, const int16_t (*pg)[max_block],
                const int16_t (*eg)[max_block], const int* finished_from, int* out);

    uint8_t address = 0;
    uint8_t regs[register_count] = {};
    uint8_t voice_instrument[voice_count] = {};
    bool voice_keyed[voice_count] = {};
    Vrc7_Operator ops[operator_count] = {};
    uint32_t vibrato_phase = 0; // 16 bits
    uint32_t tremolo_phase = 0; // 16 bits
    uint32_t vibrato_step = 0;
    uint32_t tremolo_step = 0;
    tables_t t;
};
