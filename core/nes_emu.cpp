#include "core/nes_emu.h"

#include <cstring>

#include <zlib.h>

#include "core/bandlimited_buffer.h"
#include "core/effects_buffer.h"
#include "core/mappers/nes_mapper.h"
#include "core/sound_unit.h"
#include "io/data_reader.h"

// sound_buf starts at the built-in silent buffer, so a cartridge can be loaded and run before an
// output rate is set.
Nes_Emu::Nes_Emu() : frame_(&own_frame), sound_buf(&silent_buffer) {}

Nes_Emu::~Nes_Emu() = default;

emu_error_t Nes_Emu::init() {
    return machine_.init();
}

// Deferred to the first operation that needs the machine's memory block, and
// called through the virtual table, so that a recorder's own init runs too.
emu_error_t Nes_Emu::ensure_initialised() {
    // The flag is set only after init succeeds, so a failed attempt is repeated by the next call.
    if (initialised) return nullptr;
    if (emu_error_t err = init()) return err;
    initialised = true;
    return nullptr;
}

emu_error_t Nes_Emu::set_output_rate(long rate, Nes_Buffer* buffer) {
    if (emu_error_t err = ensure_initialised()) return err;
    buffer->set_apu(machine_.sound_unit());
    return finish_set_output_rate(rate, buffer);
}

emu_error_t Nes_Emu::set_output_rate(long rate, Nes_Effects_Buffer* buffer) {
    if (emu_error_t err = ensure_initialised()) return err;
    buffer->set_apu(machine_.sound_unit());
    return finish_set_output_rate(rate, buffer);
}

emu_error_t Nes_Emu::finish_set_output_rate(long rate, Multi_Buffer* buffer) {
    machine_.sound_unit()->use_linear_mix(1.0);
    // If this fails, the previous buffer stays in use. On success only the pointer is kept, so the
    // caller's buffer must outlive its use here.
    if (emu_error_t err = buffer->set_output_rate(rate, 20)) return err;
    sound_buf = buffer;
    // A buffer whose change count is not 0 gets its channels connected by the next advance_frame.
    buffer_changes_seen = 0;
    buffer->set_clock_rate(cpu_clock_rate);
    return nullptr;
}

void Nes_Emu::set_tone(const tone_settings_t& eq) {
    // Kept even with no cartridge loaded, because load_cartridge passes it in again once there is
    // a mapper and a channel layout to apply it to.
    sound_eq = eq;
    if (!cartridge_loaded()) return;
    Bandlimited_Eq filter(eq.treble_level_db, 0, sound_buf->sample_rate(), 0);
    machine_.sound_unit()->set_treble_filter(filter);
    machine_.mapper()->set_treble_filter(filter);
    sound_buf->set_bass_cutoff(eq.bass_cutoff_hz);
}

emu_error_t Nes_Emu::load_cartridge(const Nes_Cartridge* cartridge) {
    close();
    if (emu_error_t err = ensure_initialised()) return err;
    if (emu_error_t err = machine_.load_cartridge(cartridge)) return err;
    if (emu_error_t err = board_loaded()) {
        machine_.close();
        return err;
    }
    // The console's own five voices come first, then the board's: a board with 6 channels gives
    // 11. Every failure from here on closes the machine again, so no half-connected cartridge
    // stays loaded.
    channel_count_ = 5 + machine_.mapper()->sound_channel_count();
    if (emu_error_t err = sound_buf->set_voice_count(channel_count_)) {
        machine_.close();
        return err;
    }
    set_tone(sound_eq);
    connect_channels(true);
    output_connected = true;
    buffer_changes_seen = sound_buf->config_changes();
    // A full reset that leaves battery RAM alone. It comes last, when the channels are already
    // connected.
    reset(true, false);
    return nullptr;
}

void Nes_Emu::close() {
    if (cartridge_loaded()) machine_.close();
}

void Nes_Emu::connect_channels(bool with_output) {
    Nes_Sound_Unit* apu = machine_.sound_unit();
    Nes_Mapper* mapper = machine_.mapper();
    if (with_output) {
        for (int i = channel_count_ - 1; i >= 0; i--) {
            Bandlimited_Buffer* buf = sound_buf->channel(i).center;
            if (i < 5)
                apu->route_voice(i, buf);
            else
                mapper->route_channel(i - 5, buf);
        }
    } else {
        apu->route_all_voices(nullptr);
        // Board channels are numbered from 0 here: a count of 11 disconnects 5 down to 0, and a
        // count of 5 gives -1, so the loop does nothing.
        for (int i = channel_count_ - 6; i >= 0; i--) mapper->route_channel(i, nullptr);
    }
}

void Nes_Emu::clear_sound() {
    // A pending fade-out is dropped since its sound is gone; what follows starts from silence and
    // is faded in.
    fade_out = false;
    fade_in = true;
    sound_buf->clear();
}

void Nes_Emu::reset(bool full_reset, bool erase_battery_ram) {
    clear_sound();
    machine_.frames_run = 0;
    machine_.reset(full_reset, erase_battery_ram);
}

void Nes_Emu::load_state(const Nes_Snapshot& in) {
    clear_sound();
    machine_.load_state(in);
}

emu_error_t Nes_Emu::advance_frame(joypads_t joypads) {
    machine_.joypads = joypads;
    Nes_Picture_Unit& ppu = machine_.ppu();
    ppu.output_pixels = nullptr;

    bool with_output = frame_ != nullptr;
    if (sound_buf->config_changes() != buffer_changes_seen || with_output != output_connected) {
        buffer_changes_seen = sound_buf->config_changes();
        output_connected = with_output;
        connect_channels(with_output);
    }

    if (!frame_) {
        ppu.palette_capacity = 0;
        machine_.advance_frame();
        return nullptr;
    }

    frame_report_t& f = *frame_;
    ppu.palette_capacity = palette_limit;
    ppu.palette_out = f.color_codes + ppu.palette_base;
    f.color_codes[252] = 15;
    f.color_codes[254] = 48;
    f.color_codes[255] = 15;
    if (pixels_base) ppu.output_pixels = pixels_base + ppu.output_pitch * f.first_row;

    if (sound_buf->samples_ready()) clear_sound();

    cpu_time_t length = machine_.advance_frame();
    sound_buf->finish_frame(length, false);

    f.samples_out = int32_t(sound_buf->samples_ready());
    f.sample_channels = sound_buf->output_channels();
    f.palette_first = ppu.palette_base;
    f.palette_count = ppu.palette_used;
    f.joypad_polls = machine_.joypad_polls;
    f.chroma_phase = ppu.chroma_phase;
    f.row_stride = ppu.output_pitch;
    // Without a picture buffer there is no picture to point at.
    f.picture_start = ppu.output_pixels ? ppu.output_pixels + 8 : nullptr;
    return nullptr;
}

long Nes_Emu::fetch_samples(int16_t* out, long max_count) {
    long n = sound_buf->fetch_samples(out, max_count);
    apply_fades(out, n);
    return n;
}

// The gains work on raw 16-bit samples, whatever the channel count, and never
// quite reach 1 (fade-in) or 0 (fade-out): films' sound checksums depend on it.
void Nes_Emu::apply_fades(int16_t* out, long n) {
    // The flag is used up even when the block is shorter than fade_length and no fade is applied.
    // At i = 100 a sample of 10000 becomes 850000 * 100 >> 15 = 2593. The gain stays below 1 only
    // while 85 * i is under 32768, so fade_length may not exceed 386 with this factor.
    if (fade_in) {
        fade_in = false;
        if (n >= fade_length) {
            for (int i = 0; i < fade_length; i++) out[i] = int16_t((i * 85 * out[i]) >> 15);
        }
    }
    // Tested after the fade-in, so the fade_in set here acts on the next fetch and not on this
    // block. The gain is exactly 1 at j = 0, so the fade joins the samples before it without a
    // jump.
    if (fade_out) {
        fade_out = false;
        fade_in = true;
        if (n >= fade_length) {
            int16_t* p = out + n - fade_length;
            for (int j = 0; j < fade_length; j++) p[j] = int16_t(((32768 - 85 * j) * p[j]) >> 15);
        }
    }
}

emu_error_t Nes_Emu::store_save_ram(Data_Writer& out) const {
    return out.write(machine_.save_ram, machine_.save_ram_size());
}

emu_error_t Nes_Emu::restore_save_ram(Data_Reader& in) {
    if (machine_.save_ram_size() == 0) return nullptr;
    machine_.save_ram_used = true;
    return in.read(machine_.save_ram, machine_.save_ram_size());
}

void Nes_Emu::attach_picture_buffer(uint8_t* base, int32_t pitch) {
    // The buffer is not copied and must stay valid while frames are drawn; a null base turns the
    // picture off.
    pixels_base = base;
    machine_.ppu().output_pitch = pitch;
}

uint32_t picture_crc(const frame_report_t& f) {
    if (!f.picture_start) return 0;
    uLong crc = crc32(0, nullptr, 0);
    uint8_t row[256 * 2];
    for (int y = 0; y < 240; y++) {
        const uint8_t* p = f.picture_start + long(y) * f.row_stride;
        // Hashes colour codes, not raw pixels, so two frames that look alike match even if their
        // palette entries were assigned differently. Each row gives 512 bytes, low byte first, and
        // bytes outside the 256 visible pixels are left out.
        for (int x = 0; x < 256; x++) set_le16(row + x * 2, f.color_codes[p[x]]);
        crc = crc32(crc, row, sizeof row);
    }
    return uint32_t(crc);
}

uint32_t sound_crc(uint32_t crc, const int16_t* samples, long n) {
    static_assert(std::endian::native == std::endian::little, "samples are hashed as stored");
    // Passing the previous result as crc continues the sum over several blocks. n counts single
    // 16-bit samples, so a stereo pair counts as 2.
    return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(samples), uInt(n * sizeof(int16_t))));
}
