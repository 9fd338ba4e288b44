#include "core/mappers/namco106_sound.h"

#include <cstring>

namespace {

// One unit of step is a 4-bit sample times a 4-bit volume: 225 units at most.
constexpr double voice_volume = 0.0008333333333333334;

// CPU clocks per waveform step are 15 x active voices x 65536 / frequency;
// in 16.16 output positions the 15 x 65536 becomes this factor.
constexpr uint32_t clocks_per_step_factor = 15 * 65536;

// Voice register block: eight bytes per voice from $40.
constexpr int voice_regs = 0x40;
constexpr int voice_count_reg = 0x7F; // bits 6-4: active voices - 1

} // namespace

Namco106_Sound::Namco106_Sound() {
    synth.set_volume(voice_volume);
    reset();
}

void Namco106_Sound::reset() {
    last_time = 0;
    addr_reg = 0;
    std::memset(ram, 0, sizeof ram);
    for (voice_t& v : voices) {
        v.delay = 0;
        v.last_level = 0;
        v.wave_pos = 0;
    }
}

int Namco106_Sound::next_address() {
    int address = addr_reg & 0x7F;
    if (addr_reg & 0x80) addr_reg = uint8_t(((address + 1) & 0x7F) | 0x80);
    return address;
}

void Namco106_Sound::write_data(cpu_time_t time, int data) {
    run_until(time);
    ram[next_address()] = uint8_t(data);
}

int Namco106_Sound::read_data() {
    return ram[next_address()];
}

void Namco106_Sound::restore_memory(const uint8_t* bytes, int address_register) {
    std::memcpy(ram, bytes, sizeof ram);
    addr_reg = uint8_t(address_register);
}

void Namco106_Sound::run_until(cpu_time_t time) {
    int active = ((ram[voice_count_reg] >> 4) & 7) + 1;
    // The chip serves the highest voices: with n active, voices 8 - n to 7.
    for (int k = voice_count - active; k < voice_count; k++) run_voice(k, active, time);
    last_time = time;
}

void Namco106_Sound::run_voice(int index, int active, cpu_time_t end_time) {
    voice_t& v = voices[index];
    Bandlimited_Buffer* out = v.output;
    if (!out) return;

    uint32_t pos = out->position_of(last_time) + v.delay;
    v.delay = 0;
    uint32_t end = out->position_of(end_time);
    if (pos >= end) {
        v.delay = pos - end;
        return;
    }

    const uint8_t* regs = ram + voice_regs + 8 * index;
    int volume = regs[7] & 15;
    uint32_t freq = regs[0] | (regs[2] << 8) | ((regs[4] & 3) << 16);
    // Below 64 x n the steps would come too close together to matter; the
    // voice holds its level instead.
    if (!(regs[4] & 0xE0) || volume == 0 || freq < 64u * uint32_t(active)) return;

    // 64-bit: the product outgrows 32 bits above 48000 Hz.
    uint32_t step =
        uint32_t(uint64_t(out->clock_factor()) * clocks_per_step_factor / freq) * uint32_t(active);
    int length = 32 - 4 * ((regs[4] >> 2) & 7);
    int start = regs[6];

    // A game that shortens a playing waveform leaves the position past the new
    // end; it restarts the waveform rather than reading on through memory.
    int wave_pos = v.wave_pos < length ? v.wave_pos : 0;
    int level = v.last_level;
    do {
        // Samples past the end of the memory wrap to its start.
        int a = (start + wave_pos) & 0xFF;
        int sample = ((ram[a >> 1] >> ((a & 1) * 4)) & 15) * volume;
        if (sample != level) {
            synth.add_step_at(pos, sample - level, out);
            level = sample;
        }
        pos += step;
        if (++wave_pos >= length) wave_pos = 0;
    } while (pos < end);

    v.delay = pos - end;
    v.wave_pos = int16_t(wave_pos);
    v.last_level = int16_t(level);
}

void Namco106_Sound::finish_frame(cpu_time_t length) {
    if (last_time < length) run_until(length);
    last_time -= length;
}
