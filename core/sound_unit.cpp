#include "core/sound_unit.h"

#include <algorithm>

namespace {

// Synth volumes of one unit of level, as a fraction of 16-bit full scale.
constexpr double square_linear = 0.00752;
constexpr double triangle_linear = 0.00851;
constexpr double noise_linear = 0.00494;
constexpr double dmc_linear = 0.00335;
// In the nonlinear mix the triangle, noise and DMC levels are weighted 3:2:1
// and summed before the mixer's table; only the squares follow the volume.
constexpr double square_nonlinear = 0.007514724138480537;
constexpr double tnd_unit = 0.001782178217821782;

} // namespace

Nes_Sound_Unit::Nes_Sound_Unit() {
    squares[0].synth = &square_synth;
    squares[1].synth = &square_synth;
    voice_list[0] = &squares[0];
    voice_list[1] = &squares[1];
    voice_list[2] = &triangle;
    voice_list[3] = &noise;
    voice_list[4] = &dmc;
    for (Sound_Voice* v : voice_list) {
        for (int i = 0; i < 4; i++) {
            v->regs[i] = 0;
            v->reg_dirty[i] = false;
        }
        v->output = nullptr;
        v->length_counter = 0;
        v->delay = 0;
        v->last_level = 0;
    }
    for (Square_Voice& s : squares) s.phase = 0;
    dmc.reader = nullptr;
    dmc.reader_data = nullptr;
    dmc.apu = this;
    dmc.nonlinear = false;
    use_linear_mix(1.0);
    reset(0);
}

void Nes_Sound_Unit::set_reader(int (*reader)(void* ctx, int address), void* ctx) {
    dmc.reader = reader;
    dmc.reader_data = ctx;
}

void Nes_Sound_Unit::set_irq_callback(void (*callback)(void* ctx), void* ctx) {
    irq_callback = callback;
    notifier_data = ctx;
}

void Nes_Sound_Unit::reset(int initial_dac) {
    for (Square_Voice& s : squares) s.reset();
    triangle.reset();
    noise.reset();
    dmc.reset();
    last_time = 0;
    tone_time = 0;
    noise_time = 0;
    dmc_run_time = 0;
    voice_enables_ = 0;
    frame_irq_flag_ = false;
    first_irq = never;
    frame_delay = 1;

    reg_write(0, 0x4017, 0x00);
    reg_write(0, 0x4015, 0x00);
    // Constant volume 0 on every voice.
    for (uint32_t addr = 0x4000; addr <= 0x4013; addr++)
        reg_write(0, addr, (addr & 3) == 0 ? 0x10 : 0x00);

    dmc.dac = initial_dac & 0x7F;
    // The triangle rests at phase 1, level 15; the linear mix starts there so
    // that the first frame has no step.
    if (!dmc.nonlinear) triangle.last_level = 15;
}

// Voice routing and volumes

// The voices catch up first: what they still owe belongs to the old outputs
// and volumes.

void Nes_Sound_Unit::route_all_voices(Bandlimited_Buffer* buf) {
    for (int i = 0; i < voice_count; i++) route_voice(i, buf);
}

void Nes_Sound_Unit::route_voice(int index, Bandlimited_Buffer* buf) {
    catch_up();
    if (unsigned(index) < voice_count) voice_list[index]->output = buf;
}

void Nes_Sound_Unit::use_linear_mix(double v) {
    catch_up();
    dmc.nonlinear = false;
    square_synth.set_volume(v * square_linear);
    triangle.synth.set_volume(v * triangle_linear);
    noise.synth.set_volume(v * noise_linear);
    dmc.synth.set_volume(v * dmc_linear);
}

void Nes_Sound_Unit::use_nonlinear_mix(double v) {
    catch_up();
    dmc.nonlinear = true;
    square_synth.set_volume(v * square_nonlinear);
    triangle.synth.set_volume(3 * tnd_unit);
    noise.synth.set_volume(2 * tnd_unit);
    dmc.synth.set_volume(tnd_unit);
    for (Sound_Voice* voice : voice_list) voice->last_level = 0;
}

void Nes_Sound_Unit::set_treble_filter(const Bandlimited_Eq& eq) {
    catch_up();
    square_synth.set_treble_filter(eq);
    triangle.synth.set_treble_filter(eq);
    noise.synth.set_treble_filter(eq);
    dmc.synth.set_treble_filter(eq);
}

// Interrupts

void Nes_Sound_Unit::update_irq() {
    cpu_time_t t = 0;
    if (!frame_irq_flag_ && !dmc.irq_flag) t = std::min(dmc.irq_due_time, next_frame_irq_);
    if (t != first_irq) {
        first_irq = t;
        if (irq_callback) irq_callback(notifier_data);
    }
}

// Registers

void Nes_Sound_Unit::reg_write(cpu_time_t time, uint32_t address, int data) {
    if (address < 0x4000 || address > 0x4017) return;
    data &= 0xFF;
    if (address <= 0x4013) {
        advance_to(time);
        int index = int(address - 0x4000) >> 2;
        int reg = address & 3;
        Sound_Voice* voice = voice_list[index];
        voice->regs[reg] = uint8_t(data);
        voice->reg_dirty[reg] = true;
        if (index == 4) {
            dmc.write_register(reg, data);
        } else if (reg == 3) {
            if (voice_enables_ & (1 << index)) {
                voice->length_counter = length_table[data >> 3];
                if (index < 2) squares[index].phase = 7;
            }
        }
    } else if (address == 0x4015) {
        advance_to(time);
        for (int i = 0; i < voice_count; i++)
            if (!(data & (1 << i))) voice_list[i]->length_counter = 0;
        bool dmc_flag_was_set = dmc.irq_flag;
        dmc.irq_flag = false;
        int old = voice_enables_;
        voice_enables_ = data;
        if (data & 0x10) {
            // A sample that is still playing is not restarted.
            if (!(old & 0x10)) dmc.start(dmc_run_time);
            if (dmc_flag_was_set) update_irq();
        } else {
            dmc.irq_due_time = never;
            update_irq();
        }
    } else if (address == 0x4017) {
        advance_to(time);
        // The sequencer is clocked every other CPU clock: a write lands on
        // either half, which shifts the steps by one clock.
        frame_delay &= 1;
        if (data & 0x40) frame_irq_flag_ = false;
        frame_mode_ = data;
        next_frame_irq_ = never;
        frame_step = 0;
        if (!(data & 0x80)) {
            frame_step = 1;
            frame_delay += frame_period;
            // The interrupt line follows the flag by two clocks, as it does
            // after every later step 0 (blargg's 08.irq_timing).
            if (!(data & 0x40)) next_frame_irq_ = time + frame_delay + 3 * frame_period + 1;
        }
        update_irq();
    }
}

cpu_time_t Nes_Sound_Unit::status_quiet_until() const {
    return std::min(last_time + frame_delay, dmc_fetch_due());
}

cpu_time_t Nes_Sound_Unit::status_steady_end(cpu_time_t from) const {
    return frame_irq_flag_ ? from : status_quiet_until() + 1;
}

int Nes_Sound_Unit::status_read(cpu_time_t time) {
    // While nothing the status shows can change before the read, the voices
    // are left where they are: a poll loop would otherwise run them twice
    // per pass.
    const bool quiet = time <= status_quiet_until();
    if (quiet)
        advance_quietly(time - 1);
    else
        advance_to(time - 1);
    int result = dmc.irq_flag ? 0x80 : 0;
    for (int i = 0; i < voice_count; i++)
        if (voice_list[i]->length_counter) result |= 1 << i;
    if (quiet)
        advance_quietly(time);
    else
        advance_to(time);
    // The frame flag is reported as of the read's own clock: it rises one
    // clock before step 0's length clock, and a read never clears a flag it
    // did not report (the jitter and length timing cartridges sync on it).
    if (frame_irq_flag_) {
        result |= 0x40;
        frame_irq_flag_ = false;
        update_irq();
    }
    return result;
}

void Nes_Sound_Unit::repeat_status_reads(cpu_time_t first, cpu_time_t period, cpu_time_t count) {
    if (count <= 0) return;
    cpu_time_t last = first + (count - 1) * period;
    if (noise.counts_runs()) {
        noise.run_reads(noise_time, first, period, count);
        noise_time = last;
    }
    frame_delay -= last - last_time;
    last_time = last;
}

// Running

void Nes_Sound_Unit::run_tone_voices(cpu_time_t end) {
    if (tone_time < end) {
        squares[0].run(tone_time, end);
        squares[1].run(tone_time, end);
        triangle.run(tone_time, end);
        tone_time = end;
    }
    if (noise_time < end) {
        noise.run(noise_time, end);
        noise_time = end;
    }
}

// The voices run in pieces cut wherever their registers or counters may
// change, and a piece gives the same steps whole or cut further, except for
// the muted noise's register: that one runs at every access, as if every
// access ran all voices.
void Nes_Sound_Unit::advance_quietly(cpu_time_t end) {
    if (end <= last_time) return;
    if (noise.counts_runs()) {
        noise.run(noise_time, end);
        noise_time = end;
    }
    frame_delay -= end - last_time;
    last_time = end;
}

void Nes_Sound_Unit::catch_up() {
    if (dmc_run_time < last_time) {
        dmc.run(dmc_run_time, last_time);
        dmc_run_time = last_time;
    }
    run_tone_voices(last_time);
}

void Nes_Sound_Unit::run_frame_step(cpu_time_t time) {
    frame_delay = frame_period;
    int step = frame_step++;
    switch (step) {
    case 0:
        if (!(frame_mode_ & 0xC0)) {
            next_frame_irq_ = time + 4 * frame_period + 1;
            frame_irq_flag_ = true;
        }
        [[fallthrough]];
    case 2:
        squares[0].clock_length(0x20);
        squares[1].clock_length(0x20);
        triangle.clock_length(0x80);
        noise.clock_length(0x20);
        squares[0].clock_sweep(-1);
        squares[1].clock_sweep(0);
        break;
    case 1: frame_delay = frame_period - 2; break;
    default:
        frame_step = 0;
        if (frame_mode_ & 0x80) frame_delay = 2 * frame_period - 6;
        break;
    }
    triangle.clock_linear_counter();
    squares[0].clock_envelope();
    squares[1].clock_envelope();
    noise.clock_envelope();
}

void Nes_Sound_Unit::advance_to(cpu_time_t end) {
    if (end <= last_time) {
        catch_up();
        return;
    }
    if (dmc_run_time < end) {
        dmc.run(dmc_run_time, end);
        dmc_run_time = end;
    }
    for (;;) {
        cpu_time_t t = std::min(end, last_time + frame_delay);
        frame_delay -= t - last_time;
        last_time = t;
        run_tone_voices(t);
        if (t == end) break;
        run_frame_step(t);
    }
}

cpu_time_t Nes_Sound_Unit::dmc_fetch_due() const {
    return dmc.next_fetch_due(dmc_run_time);
}

void Nes_Sound_Unit::run_dmc(cpu_time_t time) {
    if (dmc_fetch_due() < time) {
        dmc.run(dmc_run_time, time);
        dmc_run_time = time;
    }
}

void Nes_Sound_Unit::finish_frame(cpu_time_t length) {
    advance_to(length);
    if (dmc.nonlinear) {
        // The mixer's integrator has no high-pass: every voice returns to 0
        // at the frame's end, so that a voice that is routed elsewhere or
        // muted before the next frame leaves no level behind.
        for (Sound_Voice* v : voice_list) {
            if (v->output && v->last_level) {
                Bandlimited_Buffer* out = v->output;
                if (v == &squares[0] || v == &squares[1])
                    square_synth.add_step(last_time, -v->last_level, out);
                else if (v == &triangle)
                    triangle.synth.add_step(last_time, -v->last_level, out);
                else if (v == &noise)
                    noise.synth.add_step(last_time, -v->last_level, out);
                else
                    dmc.synth.add_step(last_time, -v->last_level, out);
                v->last_level = 0;
            }
        }
    }
    last_time -= length;
    tone_time -= length;
    noise_time -= length;
    dmc_run_time -= length;
    if (next_frame_irq_ != never) next_frame_irq_ -= length;
    if (dmc.irq_due_time != never) dmc.irq_due_time -= length;
    if (first_irq != never) {
        first_irq -= length;
        if (first_irq < 0) first_irq = 0;
    }
}

// State

void Nes_Sound_Unit::save_state(apu_regs_t* out) const {
    for (int i = 0; i < 20; i++) out->regs[i] = voice_list[i >> 2]->regs[i & 3];
    out->regs[17] = uint8_t(dmc.dac);
    out->voice_enables = uint8_t(voice_enables_);
    out->frame_mode = uint8_t(frame_mode_);
    out->frame_delay = uint16_t(frame_delay);
    out->frame_step = uint8_t(frame_step);
    out->frame_irq_flag = frame_irq_flag_;
    for (int i = 0; i < 2; i++) {
        const Square_Voice& s = squares[i];
        apu_square_state_t& o = out->square[i];
        o.delay = uint16_t(s.delay);
        o.env_delay = uint8_t(s.env_delay);
        o.env_level = uint8_t(s.env_level);
        o.env_restart = s.reg_dirty[3];
        o.length_counter = uint8_t(s.length_counter);
        o.phase = uint8_t(s.phase);
        o.sweep_delay = uint8_t(s.sweep_delay);
        o.sweep_reload = s.reg_dirty[1];
    }
    out->tri_delay = uint16_t(triangle.delay);
    out->tri_length_counter = uint8_t(triangle.length_counter);
    out->tri_linear_counter = uint8_t(triangle.linear_counter);
    out->tri_linear_reload = triangle.reg_dirty[3];
    out->noise_delay = uint16_t(noise.delay);
    out->noise_env_delay = uint8_t(noise.env_delay);
    out->noise_env_level = uint8_t(noise.env_level);
    out->noise_env_restart = noise.reg_dirty[3];
    out->noise_length_counter = uint8_t(noise.length_counter);
    out->noise_lfsr = uint16_t(noise.lfsr);
    out->dmc_delay = uint16_t(dmc.delay);
    out->dmc_length_counter = uint16_t(dmc.length_counter);
    out->dmc_address = uint16_t(dmc.address | 0x8000);
    out->dmc_sample_byte = uint8_t(dmc.sample_byte);
    out->dmc_bits_left = uint8_t(dmc.bits_left);
    out->dmc_shift_bits = uint8_t(dmc.shift_bits);
    out->dmc_byte_ready = dmc.byte_ready;
    out->dmc_silent = dmc.silent;
    out->dmc_irq_flag = dmc.irq_flag;
}

void Nes_Sound_Unit::load_state(const apu_regs_t& in) {
    // The registers are replayed at time 0 only to load the derived fields;
    // the DMC's fetch and the interrupt line are restored from the record, so
    // the machine is neither read nor told until the end.
    auto reader = dmc.reader;
    auto callback = irq_callback;
    dmc.reader = nullptr;
    irq_callback = nullptr;

    reset(0);
    reg_write(0, 0x4017, in.frame_mode);
    reg_write(0, 0x4015, in.voice_enables);
    voice_enables_ = in.voice_enables;
    for (int i = 0; i < 20; i++) {
        voice_list[i >> 2]->regs[i & 3] = in.regs[i];
        reg_write(0, 0x4000 + i, in.regs[i]);
    }

    // Each field limited to the range the hardware can reach, so that a
    // damaged snapshot cannot stall a counter.
    frame_delay = in.frame_delay;
    frame_step = in.frame_step & 3;
    frame_irq_flag_ = in.frame_irq_flag != 0;
    for (int i = 0; i < 2; i++) {
        Square_Voice& s = squares[i];
        const apu_square_state_t& o = in.square[i];
        s.delay = o.delay;
        s.env_delay = o.env_delay;
        s.env_level = o.env_level & 15;
        s.reg_dirty[3] = o.env_restart != 0;
        s.length_counter = o.length_counter;
        s.phase = o.phase & 7;
        s.sweep_delay = o.sweep_delay;
        s.reg_dirty[1] = o.sweep_reload != 0;
    }
    triangle.delay = in.tri_delay;
    triangle.length_counter = in.tri_length_counter;
    triangle.linear_counter = in.tri_linear_counter & 0x7F;
    triangle.reg_dirty[3] = in.tri_linear_reload != 0;
    noise.delay = in.noise_delay;
    noise.env_delay = in.noise_env_delay;
    noise.env_level = in.noise_env_level & 15;
    noise.reg_dirty[3] = in.noise_env_restart != 0;
    noise.length_counter = in.noise_length_counter;
    noise.lfsr = in.noise_lfsr & 0x7FFF;
    dmc.delay = in.dmc_delay;
    dmc.length_counter = in.dmc_length_counter;
    dmc.address = in.dmc_address & 0x7FFF;
    dmc.sample_byte = in.dmc_sample_byte;
    dmc.bits_left = ((in.dmc_bits_left - 1) & 7) + 1;
    dmc.shift_bits = in.dmc_shift_bits;
    dmc.byte_ready = in.dmc_byte_ready != 0;
    dmc.silent = in.dmc_silent != 0;
    dmc.irq_flag = in.dmc_irq_flag != 0;

    // The frame interrupt's predicted time is not in the record: derive it
    // from the restored sequencer (three clocks after the next step 0).
    next_frame_irq_ = never;
    if (!(frame_mode_ & 0xC0)) {
        static constexpr int to_step0[4] = {0, 3 * frame_period - 2, 2 * frame_period,
                                            frame_period};
        next_frame_irq_ = frame_delay + to_step0[frame_step] + 3;
    }
    dmc.recalc_irq(dmc_run_time);

    dmc.reader = reader;
    irq_callback = callback;
    // Tell the machine about the restored line whatever happened above.
    first_irq = -1;
    update_irq();
}
