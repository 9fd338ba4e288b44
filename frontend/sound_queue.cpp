#include "frontend/sound_queue.h"

#include <algorithm>

#include "core/nes_emu.h"
#include "frontend/view.h"

void Sound_Queue::start(Nes_Emu& emu, make_sound_out_t make_output, make_sound_out_t make_silent) {
    make_output_ = std::move(make_output);
    make_silent_ = std::move(make_silent);
    // Without sound the facade keeps its silent buffer and synthesises nothing.
    if (make_output_) emu.set_output_rate(44100, &mono);
}

void Sound_Queue::set_settings(const sound_settings_t& s) {
    sound_settings_t limited = s;
    limit_settings(&limited);
    // The volume and mute reach the samples as they are queued; anything
    // else (the same settings again too: the player may be retrying a
    // device) takes a new output.
    const bool level_only = !output_settings_differ(settings_, limited) &&
                            (settings_.volume != limited.volume || settings_.mute != limited.mute);
    settings_ = limited;
    if (!level_only) close();
}

emu_error_t Sound_Queue::open(Nes_Emu& emu, session_view& view) {
    const sound_settings_t& s = settings_;
    const long rate = s.sample_rate;
    const int channels = s.effects ? 2 : 1;
    // Two frames of samples a packet, at 30 packets a second.
    const long packet = 2 * (rate / 30);
    auto open_output = [&]() -> emu_error_t {
        if (!out) return err_opening_output;
        out->set_latency_ms(s.latency_ms);
        return out->open(rate, channels, packet, packet_count);
    };
    out = make_output_();
    emu_error_t err = open_output();
    if (err && make_silent_) {
        if (!silent_notice_shown) {
            view.show_notice(err);
            view.show_message(err);
        }
        silent_notice_shown = true;
        out = make_silent_();
        err = open_output();
    }
    if (!err)
        err = s.effects ? emu.set_output_rate(rate, &stereo) : emu.set_output_rate(rate, &mono);
    if (err) {
        out.reset();
        return err;
    }
    apply_sound_settings(s, emu, &stereo);
    samples.assign(size_t(channels) * packet, 0);
    return nullptr;
}

void Sound_Queue::pause(bool paused) {
    if (out) out->pause(paused);
}

emu_error_t Sound_Queue::queue(Nes_Emu& emu, session_view& view) {
    if (!out) return nullptr;
    long n = emu.fetch_samples(samples.data(), long(samples.size()));
    return queue_samples(samples.data(), n, view);
}

long Sound_Queue::frame_samples() const {
    return long(settings_.sample_rate) / 60 * channels();
}

emu_error_t Sound_Queue::queue_samples(const int16_t* in, long n, session_view& view) {
    if (!out) return nullptr;
    n = std::min<long>(n, long(samples.size()));
    // The volume is applied to our own copy: the caller's samples stay as they are.
    if (in != samples.data()) std::copy(in, in + n, samples.data());
    apply_volume(settings_, samples.data(), n);
    emu_error_t err = out->write(samples.data(), n, true);
    if (err != err_opening_output) return err;
    view.show_notice(err);
    return nullptr;
}
