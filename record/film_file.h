// Film files: a stretch of a Nes_Film as a gzip file of tagged blocks.
//
//   group "NMOV"
//     "INFO"  16 bytes, film_info_t
//     "CART"  4 bytes, CRC-32 of the cartridge the film was made on (files
//             written before it existed have none; older readers skip it).
//             It counts only ahead of the joypad streams and keyframes.
//     "JOYP"  joypad-1 bytes of the frames from the first keyframe to the end
//     "JOYP"  joypad-2 bytes, only when joypad 2 was used in the stretch
//     "CHTC"  the changes of cheat codes from the first keyframe to the end,
//             only when there are any: each a frame (4 bytes), a count (1)
//             and that many codes as a snapshot's "CHTS" block holds them.
//             Older readers skip it, and play with the keyframes' codes.
//     group "NESS" per keyframe (a snapshot), in increasing frame order, the
//                  first at or before the stretch's first frame
//     group "BRCH" the lines the history kept aside, each a film of its own
//                  from where it leaves its neighbour on the way to this one
//                  (record/film_branches.h); older readers pass over it
//
// A snapshot file is such a film too, one that stops at the moment saved.
// Nes_Film::save and Nes_Film::load (record/film.h) are defined with these.
#pragma once

#include <cstdint>
#include <optional>

#include "io/block_file.h"

class Film_Branches;
class Nes_Film;
class Nes_Snapshot;

constexpr nes_tag_t film_file_tag = nes_tag("NMOV");
constexpr nes_tag_t film_info_tag = nes_tag("INFO");
constexpr nes_tag_t film_joypad_tag = nes_tag("JOYP");
constexpr nes_tag_t film_snapshot_tag = nes_tag("NESS");
constexpr nes_tag_t film_cartridge_tag = nes_tag("CART");
constexpr nes_tag_t film_cheats_tag = nes_tag("CHTC");

// Frames a film file may span from its first keyframe, about 38 hours of
// play. Loading costs time and memory in proportion, and a gzip file of a
// few megabytes can claim a billion frames of zeros with a keyframe every
// period: such a film would take seconds and hundreds of megabytes to load.
// At this length the heaviest (two joypads, 32 KB of CHR RAM in every
// keyframe) loads in under a second.
constexpr int32_t max_film_frames = 1 << 23;

// The "INFO" record, little-endian on disk.
struct film_info_t {
    enum { size = 16 };
    int32_t first_frame;      // first frame of the stretch
    int32_t frame_span;       // frames in the stretch
    uint16_t keyframe_period; // spacing the writer chose keyframes at; not used when reading
    uint16_t lead_in;         // first_frame minus the first keyframe's frame
    uint8_t joypad_count;     // "JOYP" blocks, 1 or 2
    uint8_t unpolled_marked;  // joypad-1 byte 0xFF marks frames without a joypad read
    uint8_t reserved[2];

    void encode(uint8_t out[size]) const;
    void decode(const uint8_t in[size]);
};
static_assert(sizeof(film_info_t) == film_info_t::size);

// Writes a stretch of a film.
class Nes_Film_Writer : public Nes_File_Writer {
public:
    explicit Nes_Film_Writer(Nes_Film& film, const Film_Branches* branches = nullptr)
        : film_(film), branches_(branches) {}
    // Frames first .. end - 1 with keyframes chosen at `spacing` frames.
    emu_error_t write_film(Data_Writer& out, int32_t first, int32_t end, int32_t spacing);

private:
    emu_error_t write_keyframe(const Nes_Snapshot& s);
    Nes_Film& film_;
    const Film_Branches* branches_;
};

// Reads a film file into a film, which it clears first. On success the film
// covers the first keyframe's frame .. the stretch's end; the caller moves
// its begin to info().first_frame.
class Nes_Film_Reader : public Nes_File_Reader {
public:
    // With branches, a branch group is read into them (Film_Branches::
    // read_group) for the caller to attach once the film is whole.
    explicit Nes_Film_Reader(Nes_Film& film, Film_Branches* branches = nullptr)
        : film_(film), branches_(branches) {}
    emu_error_t read_film(Data_Reader& in);
    const film_info_t& info() const { return info_; }
    const std::optional<uint32_t>& cartridge_crc() const { return cartridge_crc_; }

private:
    emu_error_t prepare();
    emu_error_t read_joypads(int stream);
    emu_error_t read_keyframe();
    emu_error_t read_cheat_changes();

    Nes_Film& film_;
    Film_Branches* branches_;
    bool branches_read = false;
    bool prepared = false;
    film_info_t info_ = {};
    bool info_read = false;
    int joypad_blocks = 0;
    bool keyframes_read = false;
    int32_t keyframes_taken = 0; // snapshots read into slots
    std::optional<uint32_t> cartridge_crc_;
};

// The cartridge CRC a film or snapshot file carries, read from the file's
// head without touching any film, so that a file of another cartridge can be
// refused before a load clears the history. *crc stays empty for a file
// without one. Errors: the block reader's, and "Not a movie file".
emu_error_t read_film_cartridge_crc(Data_Reader& in, std::optional<uint32_t>* crc);
