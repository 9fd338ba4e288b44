// The VRC7's sound as the rest of the console sees it: register-select and
// data writes from the mapper, the FM core clocked once every 36 CPU clocks
// (72 master clocks), each voice's output turned into band-limited steps in
// that voice's buffer, and the register values that snapshots keep.
#pragma once

#include <cstdint>

#include "core/bandlimited_synth.h"
#include "core/mappers/vrc7_fm_synth.h"
#include "core/nes_types.h"

// Saved inside the mapper's record. On restore the registers are written
// again, so keyed voices start a new attack; phases and envelope positions
// are not kept.
struct vrc7_sound_state_t {
    uint8_t address;            // selected register
    uint8_t user_instrument[8]; // registers $00-$07
    uint8_t shadow[6][3];       // per voice: last data written to $1v, $2v, $3v
    uint8_t tick_phase;         // CPU clocks since the last core sample, 0-35
};
static_assert(sizeof(vrc7_sound_state_t) == 28);

class Vrc7_Sound {
public:
    enum { voice_count = Vrc7_Fm_Synth::voice_count };
    enum { clocks_per_sample = 36 }; // CPU clocks per internal sample
    static constexpr long master_clock = 3579545;

    Vrc7_Sound();
    ~Vrc7_Sound();
    Vrc7_Sound(const Vrc7_Sound&) = delete;
    Vrc7_Sound& operator=(const Vrc7_Sound&) = delete;

    // Allocates the FM core and its tables; "Out of memory" when that fails,
    // and the unit must not be used then.
    emu_error_t init();

    void reset();
    // $9010.
    void write_address(int data) { core->select(data); }
    // $9030.
    void write_data(cpu_time_t time, int data);
    void route_voice(int voice, Bandlimited_Buffer* buffer);
    void set_treble_filter(const Bandlimited_Eq& eq) { synth.set_treble_filter(eq); }

    void run_until(cpu_time_t time);
    // Ends a frame of length clocks and shifts the unit's clock back by it.
    void finish_frame(cpu_time_t length);

    void save_state(vrc7_sound_state_t* out) const;
    void load_state(const vrc7_sound_state_t& in);

    // Views for tests.
    const Vrc7_Fm_Synth& fm() const { return *core; }
    int tick_phase() const { return tick_phase_; }
    cpu_time_t run_time() const { return last_time; }

private:
    // count core samples, the first at time, one every clocks_per_sample.
    void run_samples(cpu_time_t time, int count);

    // The voices that share one buffer: their changes at a sample go into it
    // as one step of the summed change.
    struct output_group_t {
        Bandlimited_Buffer* buffer;
        uint8_t voices[voice_count];
        int size;     // voices used
        int last_sum; // the voices' summed level last put into the buffer
    };

    Vrc7_Fm_Synth* core = nullptr;
    Bandlimited_Synth<8> synth;
    cpu_time_t last_time = 0; // the unit has run up to here
    int tick_phase_ = 0;      // CPU clocks since the last core sample, 0-35
    uint8_t shadow[voice_count][3] = {};
    Bandlimited_Buffer* outputs[voice_count] = {};
    output_group_t groups[voice_count] = {};
    int group_count = 0;
    unsigned listening = 0;            // bit v: voice v is connected
    int last_levels[voice_count] = {}; // each voice's share of its group's last_sum
};
