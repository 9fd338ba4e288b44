// The Namco 106's wavetable voices. One 128-byte memory, reached through an
// address register that can count itself up, holds both the 4-bit waveforms
// and the registers of up to eight voices, which step through their
// waveforms at 18-bit frequencies. The chip serves the enabled voices one
// after another, so with n of them each steps n times slower.
#pragma once

#include <cstdint>

#include "core/bandlimited_synth.h"
#include "core/nes_types.h"

class Namco106_Sound {
public:
    enum { voice_count = 8, ram_size = 0x80 };

    Namco106_Sound();

    // Silent: memory zeroed, address register 0, voices at their starts.
    void reset();
    void route_voice(int voice, Bandlimited_Buffer* buffer) { voices[voice].output = buffer; }
    void set_treble_filter(const Bandlimited_Eq& eq) { synth.set_treble_filter(eq); }

    // $F800-$FFFF: bits 6-0 the memory address, bit 7 auto-increment.
    void write_addr(int data) { addr_reg = uint8_t(data); }
    int addr() const { return addr_reg; }
    // $4800-$4FFF.
    void write_data(cpu_time_t time, int data);
    int read_data();

    // Runs the voices up to time.
    void run_until(cpu_time_t time);
    // Ends a frame of length clocks (run up to time first) and shifts the
    // voices' clock back by it.
    void finish_frame(cpu_time_t length);

    // The memory as the CPU sees it through $4800, for snapshots.
    const uint8_t* memory() const { return ram; }
    void restore_memory(const uint8_t* bytes, int address_register);

    // Read-only views for tests.
    int wave_position(int voice) const { return voices[voice].wave_pos; }
    cpu_time_t run_time() const { return last_time; }

private:
    struct voice_t {
        Bandlimited_Buffer* output = nullptr;
        uint32_t delay = 0;     // 16.16 output position from last_time to the next waveform step
        int16_t last_level = 0; // level last put into the buffer
        int16_t wave_pos = 0;   // 4-bit sample within the waveform, below its length
    };

    void run_voice(int index, int active, cpu_time_t end_time);
    int next_address();

    Bandlimited_Synth<12> synth;
    cpu_time_t last_time = 0; // the voices are settled up to this time
    uint8_t ram[ram_size];
    uint8_t addr_reg = 0;
    voice_t voices[voice_count];
};
