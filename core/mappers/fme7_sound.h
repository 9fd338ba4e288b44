// The tone part of the FME-7's sound (as on the Sunsoft 5B): three square
// voices, each with a 16-step logarithmic volume. Noise and the envelope are
// left out, and a voice switched to the envelope stays silent. The board
// keeps the register number from $C000-$DFFF and hands over the data from
// $E000-$FFFF; the voices are its expansion channels 0-2.
#pragma once

#include <cstdint>

#include "core/bandlimited_synth.h"
#include "core/nes_types.h"

// The unit's state as the mapper's snapshot record holds it (little-endian).
struct fme7_sound_state_t {
    uint8_t regs[14];   // sound registers 0-13
    uint8_t phases[3];  // 1 while the voice's square is in its high half
    uint8_t latch;      // register number last written to $C000-$DFFF
    uint16_t delays[3]; // CPU clocks from last_time to each voice's next edge
};
static_assert(sizeof(fme7_sound_state_t) == 24);

class Fme7_Sound {
public:
    enum { voice_count = 3, reg_count = 14 };

    Fme7_Sound();
    Fme7_Sound(const Fme7_Sound&) = delete;
    Fme7_Sound& operator=(const Fme7_Sound&) = delete;

    // Registers, phases, latch, timers and levels to zero; the outputs stay
    // connected.
    void reset();
    // voice 0-2; null mutes it, and a muted voice's timer stands still.
    void route_voice(int voice, Bandlimited_Buffer* buf);
    void set_treble_filter(const Bandlimited_Eq& eq);

    void write_latch(int data) { state.latch = uint8_t(data); }
    int latch() const { return state.latch; }
    // Writes the latched register at time; latches 14 and up are ignored.
    void write_data(cpu_time_t time, int data);
    // Runs the voices up to time.
    void run_until(cpu_time_t time);
    // Runs the voices to length if they are not there yet, then shifts times
    // back by length. A negative length moves them forward (snapshot restore:
    // the next frame starts that far in).
    void finish_frame(cpu_time_t length);

    void save_state(fme7_sound_state_t* out) const { *out = state; }
    void load_state(const fme7_sound_state_t& in);

private:
    fme7_sound_state_t state;
    Bandlimited_Buffer* outputs[voice_count];
    int last_levels[voice_count]; // level last put into each buffer
    cpu_time_t last_time = 0;     // the voices are settled up to this time
    Bandlimited_Synth<12> synth;
};
