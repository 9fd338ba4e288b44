// The console's own five voices (two squares, triangle, noise, DMC), the
// length counters, envelopes, sweeps and linear counter that shape them, the
// frame sequencer that clocks those and may interrupt, and the DMC's sample
// fetches and interrupt. Accesses to $4000-$4017 come with their CPU time;
// the voices run only up to such a time and leave their level changes in the
// buffers they feed.
#pragma once

#include <cstdint>

#include "core/nes_types.h"
#include "core/sound_voices.h"
#include "io/nes_state.h"

class Nes_Sound_Unit {
public:
    enum { voice_count = 5 };     // square 1, square 2, triangle, noise, DMC
    enum { frame_period = 7458 }; // clocks between frame-sequencer steps

    Nes_Sound_Unit();
    Nes_Sound_Unit(const Nes_Sound_Unit&) = delete;
    Nes_Sound_Unit& operator=(const Nes_Sound_Unit&) = delete;

    void reset(int initial_dac = 0);

    // $4000-$4013, $4015 and $4017; other addresses are ignored.
    void reg_write(cpu_time_t time, uint32_t address, int data);
    // $4015; clears the frame interrupt flag. Answered from the counters and
    // flags alone while no frame-sequencer step and no DMC fetch falls before
    // it: the voices catch up later.
    int status_read(cpu_time_t time);
    // Reads of $4015 at times from `from` up to before the result return what
    // a read at `from` returns and change nothing that repeat_status_reads
    // cannot redo; from or less: no such promise (a frame flag is up, which
    // the next read clears, or a step or fetch is due).
    cpu_time_t status_steady_end(cpu_time_t from) const;
    // What count reads of $4015 at first, first + period, ... do, all of them
    // within a promise of status_steady_end. period is at least 2.
    void repeat_status_reads(cpu_time_t first, cpu_time_t period, cpu_time_t count);

    // Runs the tone voices and the frame sequencer (and the DMC) up to time.
    void advance_to(cpu_time_t time);
    // Brings the DMC to time, but only when a fetch of its is due before
    // then: fetches take CPU clocks, so the machine settles them first.
    void run_dmc(cpu_time_t time);
    // Time of the DMC's next memory fetch, or never.
    cpu_time_t dmc_fetch_due() const;
    // When the machine must take this unit's interrupt: 0 while a flag is
    // up, never while neither the frame sequencer nor the DMC will raise
    // one.
    cpu_time_t first_irq_time() const { return first_irq; }
    // Closes a frame of length clocks and shifts every time back by it. A
    // negative length moves the times forward (snapshot restore).
    void finish_frame(cpu_time_t length);

    void route_all_voices(Bandlimited_Buffer* buf);
    void route_voice(int index, Bandlimited_Buffer* buf);
    void use_linear_mix(double volume);
    void use_nonlinear_mix(double volume);
    void set_treble_filter(const Bandlimited_Eq& eq);

    void save_state(apu_regs_t* out) const;
    void load_state(const apu_regs_t& in);

    // The DMC's fetch from the CPU address space (the machine charges the CPU
    // four clocks for it).
    void set_reader(int (*reader)(void* ctx, int address), void* ctx);
    // Called whenever first_irq_time changes.
    void set_irq_callback(void (*callback)(void* ctx), void* ctx);

    // Read-only views for tools and tests. After status reads the voices may
    // not have run yet (any access or advance_to catches them up).
    int length_counter(int voice) const { return voice_list[voice]->length_counter; }
    int voice_enables() const { return voice_enables_; }
    int frame_mode() const { return frame_mode_; }
    bool frame_irq_flag() const { return frame_irq_flag_; }
    bool dmc_irq_flag() const { return dmc.irq_flag; }
    cpu_time_t next_frame_irq() const { return next_frame_irq_; }
    const Square_Voice& square(int i) const { return squares[i]; }
    const Triangle_Voice& triangle_voice() const { return triangle; }
    const Noise_Voice& noise_voice() const { return noise; }
    const Dmc_Voice& dmc_voice() const { return dmc; }

private:
    friend struct Dmc_Voice;

    void run_tone_voices(cpu_time_t end);
    void run_frame_step(cpu_time_t time);
    void update_irq();
    // The time up to which neither a frame-sequencer step nor a DMC fetch
    // changes what $4015 shows.
    cpu_time_t status_quiet_until() const;
    // advance_to for a stretch without sequencer steps or DMC fetches: only
    // the bookkeeping that depends on how time is split is done now.
    void advance_quietly(cpu_time_t end);
    void catch_up();

    Square_Synth square_synth;
    Square_Voice squares[2];
    Triangle_Voice triangle;
    Noise_Voice noise;
    Dmc_Voice dmc;
    Sound_Voice* voice_list[voice_count];

    cpu_time_t last_time = 0;    // the unit as a whole is settled up to this time,
    cpu_time_t tone_time = 0;    // the squares and the triangle up to this one,
    cpu_time_t noise_time = 0;   // the noise up to this one
    cpu_time_t dmc_run_time = 0; // and the DMC up to this one
    cpu_time_t first_irq = never;
    cpu_time_t next_frame_irq_ = never;
    int frame_delay = 1;    // clocks until the next frame-sequencer step
    int frame_step = 0;     // 0-3, the next step to run
    int voice_enables_ = 0; // last $4015 write; bit 4 cleared when a sample ends
    int frame_mode_ = 0;    // last $4017 write
    bool frame_irq_flag_ = false;
    void (*irq_callback)(void* ctx) = nullptr;
    void* notifier_data = nullptr;
};
