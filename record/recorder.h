// The facade with a memory of the past. Every live frame is appended to a
// Nes_Film with its joypads and, once per film period, a keyframe; a ring of
// recent keyframes every 60 frames keeps any frame of the last two minutes
// within 59 emulated frames. Rewinding renders 60-frame batches forwards into
// a cache of frame records and shows them backwards, with reversed sound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/nes_emu.h"
#include "io/snapshot.h"

class Nes_Film;

class Nes_Recorder : public Nes_Emu {
public:
    enum {
        recent_count = 127,     // keyframes in the ring
        recent_period = 60,     // frames between ring keyframes
        reverse_count = 60,     // frame records in the rewind cache (one batch)
        reverse_samples = 2048, // 16-bit samples each record keeps
        picture_height = 240,
        // Each cached frame has its own 240 rows in the caller's pixel buffer,
        // from row 1 on.
        recorder_picture_rows = reverse_count * picture_height + 2,
    };

    // A cached frame: its record, then its samples in playing order.
    struct reverse_frame_t {
        frame_report_t report;
        int16_t samples[reverse_samples];
    };

    Nes_Recorder();
    ~Nes_Recorder() override;

    // Plays one live frame and records it: the film's range ends after it.
    emu_error_t advance_frame(joypads_t joypads) override;
    // While rewinding, the shown frame's samples in reverse order (stereo
    // pairs kept left-right); otherwise the facade's samples.
    long fetch_samples(int16_t* out, long max_count) override;
    // The film and the recent keyframes go too: a reset starts a new
    // history.
    void reset(bool full_reset = true, bool erase_battery_ram = false) override;
    emu_error_t init() override;
    void snapshot_loaded(const Nes_Snapshot& snapshot) override;
    // Gives the ring and the film the CHR RAM and cartridge RAM rooms the
    // board's snapshots need. "Out of memory".
    emu_error_t board_loaded() override;

    // Attaches a film (not owned) and goes to frame `frame` of it. With a
    // cartridge loaded, the film's keyframes get the rooms the board needs
    // (if memory for that runs out, they keep the room they had).
    void attach_film(Nes_Film* film, int32_t frame);
    Nes_Film* film() const { return film_; }
    // The attached film now holds another line of play, the same as the one
    // before it up to frame `same_until` (the first frame that may differ):
    // the recent keyframes before it are kept, the rest forgotten, and the
    // recorder goes to frame `frame`.
    void film_changed(int32_t same_until, int32_t frame);

    // Switches the cheat codes in force from the next frame emulated on: the
    // shown frame's successor, or while rewinding the shown frame itself.
    // The film records the change there and keeps nothing after it (what
    // follows is played anew, as when the player takes over). The film's
    // error (err_too_many_cheat_changes) leaves the codes switched but not
    // recorded.
    emu_error_t set_cheats(const cheat_set_t& codes);
    const cheat_set_t& cheats() const { return machine().cheats(); }

    // Where in the film the recorder stands: playing forward, the frame it
    // emulates next; rewinding, the frame on screen. It can lie past the
    // film's ends, so callers clamp it before they show it.
    int32_t tell() const { return tell_; }
    bool reversing() const { return reversing_; }

    // Goes to a recorded frame without showing anything: the frame record is
    // null until the next forward step.
    void seek(int32_t frame);
    // Replays the next recorded frame; nothing at the end of the film.
    void play_forward();
    // Shows the previous frame; nothing at the start of the film.
    void step_back();
    // The frame a position slider snaps to: the nearest keyframe within 45
    // seconds, the later one on a tie.
    int32_t nearest_keyframe(int32_t frame) const;
    // The frame of the keyframe a seek to `frame` starts from (the film's or
    // the ring's, whichever is later), or Nes_Snapshot::empty_frame. Neither
    // opens a block of the film: both may be asked between frames without
    // costing the recorder anything.
    int32_t keyframe_before(int32_t frame) const;

    // The keyframe in the ring taken as `frame` began, or null.
    const Nes_Snapshot* recent_keyframe(int32_t frame) const;
    // The cached record of frame `frame` (valid while it is shown or cached).
    const reverse_frame_t* reverse_frame_of(int32_t frame) const;
    // Bytes the ring and the rewind cache hold.
    size_t memory_used() const;

private:
    Nes_Film* film_ = nullptr;
    // The ring: recent_count headers, each pointing at its parts and at
    // recent_rooms of CHR RAM and cartridge RAM in recent_board_ram, as much
    // as the board needs.
    Nes_Snapshot* recent = nullptr;
    Nes_Snapshot_Parts* recent_parts = nullptr;
    uint8_t* recent_board_ram = nullptr;
    snapshot_rooms_t recent_rooms = {};
    reverse_frame_t* reverse_frames = nullptr;
    int32_t tell_ = 0;
    bool reversing_ = false;
    int shown = 0; // index of the reverse record the frame pointer shows

    static int reverse_slot(int32_t frame);
    static int recent_index(int32_t frame);
    Nes_Snapshot& recent_entry(int32_t frame) const;
    void show(int index);
    bool film_empty() const;

    snapshot_rooms_t rooms() const;
    emu_error_t size_ring(snapshot_rooms_t rooms);
    void clear_recent();
    void emulate_recent(joypads_t joypads);
    void emulate_played(joypads_t joypads);
    int32_t play_frame();
    const Nes_Snapshot* find_keyframe(int32_t frame);
    void seek_machine(int32_t frame);
    int32_t leave_reverse();
    void generate_reverse(int32_t frame);
};
