// The VRC6's sound: two pulse voices with eight duty settings and 4-bit
// volume, and a sawtooth built from an accumulator that is added to every
// second timer clock and cleared after seven additions. The mapper forwards
// the register writes of $9000-$B002 and closes each frame; the three voices
// are its expansion channels 0-2.
#pragma once

#include <cstdint>

#include "core/bandlimited_synth.h"
#include "core/nes_types.h"

// The voices' state as the mapper's snapshot record holds it (little-endian).
struct vrc6_sound_state_t {
    uint8_t regs[3][3]; // pulse 1, pulse 2, sawtooth: registers 0-2 of each
    uint8_t saw_amp;    // sawtooth accumulator
    uint16_t delays[3]; // CPU clocks to each voice's next timer event
    uint8_t phases[3];  // pulses 0-15, sawtooth 1-7
    uint8_t reserved;
};
static_assert(sizeof(vrc6_sound_state_t) == 20);

class Vrc6_Sound {
public:
    enum { voice_count = 3 };

    Vrc6_Sound();
    Vrc6_Sound(const Vrc6_Sound&) = delete;
    Vrc6_Sound& operator=(const Vrc6_Sound&) = delete;

    // Registers, timers and levels to zero; the outputs stay connected.
    void reset();
    // voice 0-2; null mutes it, and a muted voice's timer stands still.
    void route_voice(int voice, Bandlimited_Buffer* buf);
    void set_treble_filter(const Bandlimited_Eq& eq);

    // Register reg (0-2) of voice (0-2) at time.
    void write_osc(cpu_time_t time, int voice, int reg, int data);
    // Runs the voices up to time.
    void run_until(cpu_time_t time);
    // Runs the voices to length if they are not there yet, then shifts times
    // back by length. A negative length moves them forward (snapshot restore:
    // the next frame starts that far in).
    void finish_frame(cpu_time_t length);

    void save_state(vrc6_sound_state_t* out) const;
    // Restores a record; every field is brought into range first.
    void load_state(const vrc6_sound_state_t& in);

private:
    struct Voice {
        uint8_t regs[3];
        Bandlimited_Buffer* output;
        int delay;      // CPU clocks from last_time to the next timer event
        int last_level; // level last put into the buffer
        int phase;      // pulse 0-15, sawtooth 1-7
        int amp;        // sawtooth accumulator 0-255
    };

    void run_pulse(Voice& v, cpu_time_t end);
    void run_saw(cpu_time_t end);

    Voice voices[voice_count];
    cpu_time_t last_time = 0; // the voices are settled up to this time
    Bandlimited_Synth<12> pulse_synth;
    Bandlimited_Synth<8> saw_synth;
};
