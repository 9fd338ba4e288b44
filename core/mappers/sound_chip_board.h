// The base of the boards that carry a sound chip (FME-7, MMC5, Namco 106,
// VRC6, VRC7): the chip's voices are the board's expansion channels, and the chip's
// clock closes with each frame as the console's own sound unit does.
#pragma once

#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"
#include "core/nes_types.h"

template <class Chip> class Sound_Chip_Board : public Nes_Mapper {
public:
    int sound_channel_count() const override { return Chip::voice_count; }
    void route_channel(int index, Bandlimited_Buffer* buffer) override {
        if (index >= 0 && index < Chip::voice_count) sound.route_voice(index, buffer);
    }
    void set_treble_filter(const Bandlimited_Eq& eq) override { sound.set_treble_filter(eq); }

    // The chip plays to the frame's end at time (its last clock + 1), but its
    // times move back by the frame's length, as the sound buffer's do; moved
    // back by time, the chip would drift a few clocks from the buffer every
    // frame.
    void finish_frame(cpu_time_t time) override {
        sound.run_until(time);
        cpu_time_t length = machine->ppu().vblank_due;
        sound.finish_frame(length > 0 && length < time ? length : time);
    }

protected:
    // Restored between frames, the chip counts from where the next frame
    // starts: the PPU clocks the machine carries into it.
    void start_sound_at_next_frame() {
        sound.finish_frame(-cpu_time_t((machine->timestamp & 0xFFFF) / 3));
    }

    Chip sound;
};
