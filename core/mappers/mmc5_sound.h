// The MMC5's sound: two pulse voices built like the sound unit's squares but
// without a sweep unit (so a short period never silences them), whose length
// counters and envelopes step on a divider of their own at about 240 Hz
// rather than on the sound unit's frame sequencer; and an 8-bit PCM level
// written through $5011. The board forwards $5000-$5015; the voices are its
// expansion channels 0-2 (pulse 1, pulse 2, PCM).
//
// Voices routed to the same buffer are summed first: one band-limited step per
// change of their sum.
//
// Not built: the PCM channel's read mode ($5010 bit 0), in which the board
// would take the level from CPU reads of $8000-$BFFF and raise its IRQ on a
// zero byte. In read mode the level stays as it is.
#pragma once

#include <cstdint>

#include "core/bandlimited_synth.h"
#include "core/nes_types.h"
#include "core/sound_voices.h"

// One pulse voice as the board's snapshot record holds it.
struct mmc5_pulse_state_t {
    uint8_t regs[4];     // $5000-$5003 (pulse 2: $5004-$5007) as last written
    uint8_t length;      // length counter, 0 = silent
    uint8_t env_level;   // 0-15
    uint8_t env_delay;   // envelope divider count
    uint8_t env_restart; // 1 after a write to the fourth register
    uint8_t phase;       // 0-7 within the duty sequence
    uint8_t reserved;
    uint16_t delay; // CPU clocks to the next timer step
};
static_assert(sizeof(mmc5_pulse_state_t) == 12);

struct mmc5_sound_state_t {
    mmc5_pulse_state_t pulses[2];
    uint8_t enables;     // $5015: bit 0 pulse 1, bit 1 pulse 2
    uint8_t pcm_control; // $5010
    uint8_t pcm_level;   // $5011: the last level other than 0
    uint8_t reserved;
    uint16_t step_delay; // CPU clocks to the next length and envelope step
    uint16_t reserved_2;
};
static_assert(sizeof(mmc5_sound_state_t) == 32);

class Mmc5_Sound {
public:
    enum { voice_count = 3 };
    // CPU clocks between the steps of the length counters and envelopes.
    enum { step_period = 7457 };

    Mmc5_Sound();
    Mmc5_Sound(const Mmc5_Sound&) = delete;
    Mmc5_Sound& operator=(const Mmc5_Sound&) = delete;

    // Registers, counters, timers and levels to zero; the outputs stay
    // connected.
    void reset();
    // voice 0-2; null mutes it (its timer keeps running).
    void route_voice(int voice, Bandlimited_Buffer* buf);
    void set_treble_filter(const Bandlimited_Eq& eq);

    // A write to $5000-$5015 at time; other addresses are ignored.
    void write(cpu_time_t time, uint32_t address, int data);
    // $5015 at time: bit i set while pulse i's length counter runs.
    int read_status(cpu_time_t time);

    // Runs the voices up to time.
    void run_until(cpu_time_t time);
    // Runs the voices to length if they are not there yet, then shifts times
    // back by length. A negative length moves them forward (snapshot restore:
    // the next frame starts that far in).
    void finish_frame(cpu_time_t length);

    void save_state(mmc5_sound_state_t* out) const;
    // Restores a record; every field is brought into range first.
    void load_state(const mmc5_sound_state_t& in);

private:
    struct Pulse : Envelope_Voice {
        int phase; // 0-7
        // CPU clocks per step of the duty sequence.
        int timer() const { return 2 * ((((regs[3] & 7) << 8) | regs[2]) + 1); }
        int level() const;
    };

    void run_pulses(cpu_time_t end);
    void step_counters();
    // Adds a step at time to every buffer whose voices' sum changed.
    void update_mix(cpu_time_t time);

    Pulse pulses[2];
    int enables = 0;
    int pcm_control = 0;
    int pcm_level = 0;
    int step_delay = step_period; // CPU clocks from last_time to the next step
    cpu_time_t last_time = 0;     // the voices have been run up to here
    Bandlimited_Buffer* outputs[voice_count];
    int last_sums[voice_count]; // per voice: the sum last put into its buffer
    Bandlimited_Synth<12> synth;
};
