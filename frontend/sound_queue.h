// The tick's sound: the facade's two buffers that synthesise it (mono, or
// stereo with the effects) and the output each shown frame's samples are
// queued on. The output opens when a tick first needs it, with the sound
// settings of that moment; closing it is how new settings take effect.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/effects_buffer.h"
#include "core/sound_buffers.h"
#include "frontend/sound_out.h"
#include "frontend/sound_settings.h"

class Nes_Emu;
class session_view;

using make_sound_out_t = std::function<std::unique_ptr<sound_out>()>;

class Sound_Queue {
public:
    enum {
        packet_count = 10,
        // With fewer packets queued the sound is about to run dry: present
        // skips its wait for the screen until the queue has refilled.
        packets_before_waiting = 7,
    };

    // make_output makes the device's output; make_silent the one that stands
    // in when the device does not open (it plays nothing and keeps the pace
    // by the clock). Without make_output nothing is synthesised at all.
    // Points the facade at the mono buffer until an output opens.
    void start(Nes_Emu& emu, make_sound_out_t make_output, make_sound_out_t make_silent);
    bool wanted() const { return bool(make_output_); }
    bool is_open() const { return bool(out); }
    sound_out* output() { return out.get(); }

    // The settings the output opens with (each kept within its range); new
    // ones close it.
    void set_settings(const sound_settings_t& s);
    const sound_settings_t& settings() const { return settings_; }

    // Opens the output and points the facade at the matching buffer. A
    // missing device is one notice and silent play; the error that stops
    // the game otherwise.
    emu_error_t open(Nes_Emu& emu, session_view& view);
    void close() { out.reset(); }
    void pause(bool paused);
    // The shown frame's samples, waiting for a free packet. A device that
    // went away and did not come back is a notice: the output keeps trying
    // while the game goes on. Any other error stops the game.
    emu_error_t queue(Nes_Emu& emu, session_view& view);
    // Queues these samples (both channels together) instead, at most a
    // packet's worth, with the same handling of errors.
    emu_error_t queue_samples(const int16_t* in, long count, session_view& view);
    // Samples (both channels together) of one frame at the output's rate.
    long frame_samples() const;
    int channels() const { return settings_.effects ? 2 : 1; }
    // Whether enough is queued for present to wait for the screen.
    bool ahead() const { return out && out->queued_count() >= packets_before_waiting; }

private:
    make_sound_out_t make_output_;
    make_sound_out_t make_silent_;
    sound_settings_t settings_;
    Nes_Buffer mono;
    Nes_Effects_Buffer stereo;
    std::unique_ptr<sound_out> out;
    std::vector<int16_t> samples; // one packet, both channels together
    bool silent_notice_shown = false;
};
