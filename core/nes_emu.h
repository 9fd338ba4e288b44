// The one object through which the rest of the system drives the console:
// load a cartridge, reset, run frames with the joypads, read the sound, save
// and restore snapshots and battery RAM. Nes_Recorder derives from it.
#pragma once

#include "core/joypads.h"
#include "core/nes_machine.h"
#include "core/sound_buffers.h"

class Data_Reader;
class Data_Writer;
class Nes_Buffer;
class Nes_Effects_Buffer;

struct tone_settings_t {
    double treble_level_db = -1.0;
    int32_t bass_cutoff_hz = 80;
};

// What advance_frame reports about the frame it ran.
struct frame_report_t {
    int32_t joypad_polls;      // joypad latch events; 0 = the game did not read its input
    int32_t chroma_phase;      // colour-burst phase 0-2
    int32_t samples_out;       // samples ready in the sound buffer after the frame
    int32_t sample_channels;   // 1 mono, 2 stereo
    int32_t first_row;         // set by the owner: picture rows below the pixels base
    uint8_t* picture_start;    // first visible pixel, or null without a picture
    int32_t row_stride;        // bytes from one pixel row to the next
    int32_t palette_first;     // first color_codes entry used this frame
    int32_t palette_count;     // entries written this frame, a multiple of 64
    uint16_t color_codes[256]; // 9-bit colour codes indexed by pixel bytes
};

// CRC-32 of the frame's 256 x 240 colour codes (16-bit little-endian each),
// so that two runs compare exactly; 0 for a frame without a picture.
uint32_t picture_crc(const frame_report_t& frame);
// Continues a CRC-32 over n 16-bit samples.
uint32_t sound_crc(uint32_t crc, const int16_t* samples, long n);
constexpr uint32_t crc_start = 0;

class Nes_Emu {
public:
    enum { picture_row_bytes = 272, fade_length = 384 };

    Nes_Emu();
    virtual ~Nes_Emu();
    Nes_Emu(const Nes_Emu&) = delete;
    Nes_Emu& operator=(const Nes_Emu&) = delete;

    virtual emu_error_t advance_frame(joypads_t joypads);
    virtual long fetch_samples(int16_t* out, long max_count);
    virtual void reset(bool full_reset = true, bool erase_battery_ram = false);
    virtual emu_error_t init();
    virtual void snapshot_loaded(const Nes_Snapshot& snapshot) {}
    // Called by load_cartridge once the board is in place, before its
    // power-on reset, for what depends on the board (the room its snapshots
    // need). An error unloads the cartridge.
    virtual emu_error_t board_loaded() { return nullptr; }

    emu_error_t set_output_rate(long rate, Nes_Buffer* buffer);
    emu_error_t set_output_rate(long rate, Nes_Effects_Buffer* buffer);
    void set_tone(const tone_settings_t& eq);
    const tone_settings_t& tone() const { return sound_eq; }

    emu_error_t load_cartridge(const Nes_Cartridge* cartridge);
    void close();
    bool cartridge_loaded() const { return machine_.cartridge() != nullptr; }

    void save_state(Nes_Snapshot* out) const { machine_.save_state(out); }
    void load_state(const Nes_Snapshot& in);

    // The cartridge RAM as a battery file holds it: all of the board's (8 KB
    // unless an NES 2.0 header says otherwise). A board without any reads
    // nothing.
    emu_error_t store_save_ram(Data_Writer& out) const;
    emu_error_t restore_save_ram(Data_Reader& in);

    void attach_picture_buffer(uint8_t* base, int32_t pitch);

    // Applies and clears the pending fades to n samples just read.
    void apply_fades(int16_t* out, long n);

    frame_report_t* frame() const { return frame_; }
    int32_t frame_count() const { return machine_.frames_run; }
    int32_t picture_rows() const { return picture_rows_; }
    Nes_Machine& machine() { return machine_; }
    const Nes_Machine& machine() const { return machine_; }
    Multi_Buffer* sound_buffer() const { return sound_buf; }
    int channel_count() const { return channel_count_; }

protected:
    frame_report_t* frame_;
    int32_t picture_rows_ = 242;
    bool fade_in = false;
    bool fade_out = false;

    void set_frame(frame_report_t* f) { frame_ = f; }
    void request_fade_out() { fade_out = true; }
    void clear_sound();

private:
    emu_error_t ensure_initialised();
    emu_error_t finish_set_output_rate(long rate, Multi_Buffer* buffer);
    void connect_channels(bool with_output);

    Multi_Buffer* sound_buf;
    uint32_t buffer_changes_seen = 0;
    Silent_Buffer silent_buffer;
    tone_settings_t sound_eq;
    int channel_count_ = 0;
    bool output_connected = false;
    uint8_t* pixels_base = nullptr;
    int32_t palette_limit = 256;
    frame_report_t own_frame = {};
    Nes_Machine machine_;
    bool initialised = false;
};
