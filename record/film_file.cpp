#include "record/film_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "io/snapshot.h"
#include "record/film.h"
#include "record/film_branches.h"

namespace {

constexpr nes_tag_t time_tag = nes_tag("TIME");

// The lead-in is stored in 16 bits.
constexpr int32_t max_lead_in = 0xFFFF;

// Keyframes further apart than this are refused when a film is read: seeking
// would emulate up to twice the gap at once, in one displayed frame. Films
// this program writes have a keyframe at least once per period.
constexpr int32_t max_keyframe_gap = Nes_Film::max_period;

// Walks the joypad bytes of frames first .. end - 1 piece by piece, one
// piece per block. While it exists the film keeps only the joypad bytes of the
// blocks it changes (unless told otherwise), which a film being read has
// nothing else in yet.
class Joypad_Cursor {
public:
    Joypad_Cursor(Nes_Film& film, int32_t first, int32_t end, bool joypad_only = true)
        : film_(film) {
        film_.set_joypad_only(joypad_only);
        block = floor_div(first - film.base(), film.frames_per_block());
        offset = floor_mod(first - film.base(), film.frames_per_block());
        left = std::max(end - first, 0);
    }
    ~Joypad_Cursor() { film_.set_joypad_only(false); }
    Joypad_Cursor(const Joypad_Cursor&) = delete;
    Joypad_Cursor& operator=(const Joypad_Cursor&) = delete;

    bool done() const { return left == 0; }
    int32_t length() const { return std::min(left, film_.frames_per_block() - offset); }
    void next() {
        left -= length();
        block++;
        offset = 0;
    }

    int32_t block;
    int32_t offset;

private:
    Nes_Film& film_;
    int32_t left;
};

emu_error_t write_zeros(Data_Writer& out, int32_t n) {
    static const uint8_t zeros[256] = {};
    while (n > 0) {
        int32_t k = std::min<int32_t>(n, sizeof zeros);
        if (emu_error_t err = out.write(zeros, k)) return err;
        n -= k;
    }
    return nullptr;
}

// A loaded film must be playable: a keyframe at or before its first frame,
// and no stretch without a keyframe that seeking could not cross at once.
emu_error_t check_keyframes(Nes_Film& film) {
    int32_t p = film.end();
    for (;;) {
        const Nes_Snapshot* k = film.find_snapshot(p);
        if (!k) return err_corrupt_file;
        const int32_t f = k->frame;
        if (p - f > max_keyframe_gap) return err_corrupt_file;
        if (f <= film.begin()) return nullptr;
        p = f - 1;
    }
}

// At a "CART" block: the first one counts, and one too short to hold a CRC
// is passed over like any block we do not know.
emu_error_t read_cartridge_block(Nes_File_Reader& in, std::optional<uint32_t>* crc) {
    if (crc->has_value() || in.remain() < 4) return nullptr;
    uint8_t b[4];
    if (emu_error_t err = in.read_block_data(b, sizeof b)) return err;
    *crc = get_le32(b);
    return nullptr;
}

} // namespace

// INFO record

void film_info_t::encode(uint8_t out[size]) const {
    set_le32(out + 0, uint32_t(first_frame));
    set_le32(out + 4, uint32_t(frame_span));
    set_le16(out + 8, keyframe_period);
    set_le16(out + 10, lead_in);
    out[12] = joypad_count;
    out[13] = unpolled_marked;
    out[14] = reserved[0];
    out[15] = reserved[1];
}

void film_info_t::decode(const uint8_t in[size]) {
    first_frame = int32_t(get_le32(in + 0));
    frame_span = int32_t(get_le32(in + 4));
    keyframe_period = get_le16(in + 8);
    lead_in = get_le16(in + 10);
    joypad_count = in[12];
    unpolled_marked = in[13];
    reserved[0] = in[14];
    reserved[1] = in[15];
}

// Writing

emu_error_t Nes_Film_Writer::write_keyframe(const Nes_Snapshot& s) {
    if (emu_error_t err = open_group(film_snapshot_tag)) return err;
    if (emu_error_t err = write_snapshot(s, *this)) return err;
    return close_group();
}

emu_error_t Nes_Film_Writer::write_film(Data_Writer& out, int32_t a, int32_t b, int32_t c) {
    Nes_Film& film = film_;
    if (film.empty()) return err_nothing_to_save;
    if (c <= 0) c = film.period();
    a = film.clamp(a);
    b = std::max(film.clamp(b), a);

    // Without a keyframe to start from, or with one further back than the
    // lead-in can say, the file could not be played.
    const Nes_Snapshot* k0 = film.find_snapshot(a);
    if (!k0) return err_nothing_to_save;
    const int32_t d = k0->frame;
    if (a - d > max_lead_in) return err_nothing_to_save;

    film_info_t info = {};
    info.first_frame = a;
    info.frame_span = b - a;
    info.keyframe_period = uint16_t(std::min<int32_t>(c, 0xFFFF));
    info.lead_in = uint16_t(a - d);
    info.joypad_count = 1;
    info.unpolled_marked = film.marks_unpolled ? 1 : 0;
    if (film.has_joypad2) {
        // The lead-in frames are replayed too, so they count.
        for (Joypad_Cursor cur(film, d, b); !cur.done() && info.joypad_count == 1; cur.next()) {
            if (!film.open_block(cur.block)) continue;
            const uint8_t* p = film.joypad_bytes(1) + cur.offset;
            if (std::any_of(p, p + cur.length(), [](uint8_t v) { return v != 0; }))
                info.joypad_count = 2;
        }
    }

    if (emu_error_t err = begin(out, film_file_tag)) return err;
    uint8_t info_bytes[film_info_t::size];
    info.encode(info_bytes);
    if (emu_error_t err = put_block(film_info_tag, info_bytes, sizeof info_bytes)) return err;
    if (film.cartridge_crc) {
        uint8_t crc[4];
        set_le32(crc, *film.cartridge_crc);
        if (emu_error_t err = put_block(film_cartridge_tag, crc, sizeof crc)) return err;
    }

    for (int stream = 0; stream < info.joypad_count; stream++) {
        if (emu_error_t err = begin_block(film_joypad_tag, b - d)) return err;
        for (Joypad_Cursor cur(film, d, b); !cur.done(); cur.next()) {
            emu_error_t err;
            if (film.open_block(cur.block))
                err = write(film.joypad_bytes(stream) + cur.offset, cur.length());
            else
                err = write_zeros(*this, cur.length());
            if (err) return err;
        }
    }

    // The changes of codes that a replay from the first keyframe meets.
    std::vector<uint8_t> changes;
    for (const Nes_Film::cheat_change_t& change : film.cheat_changes()) {
        if (change.frame < d || change.frame > b) continue;
        uint8_t head[5];
        set_le32(head, uint32_t(change.frame));
        uint8_t codes[max_cheat_bytes];
        const int32_t n = encode_cheats(change.codes, codes);
        head[4] = uint8_t(n / cheat_code_bytes);
        changes.insert(changes.end(), head, head + 5);
        changes.insert(changes.end(), codes, codes + n);
    }
    if (!changes.empty()) {
        if (emu_error_t err = put_block(film_cheats_tag, changes.data(), int32_t(changes.size())))
            return err;
    }

    // Opening other blocks moved the working block's contents: look again.
    k0 = film.find_snapshot(a);
    if (!k0) return err_nothing_to_save;
    if (emu_error_t err = write_keyframe(*k0)) return err;

    const int32_t period = film.period();
    const int32_t first_slot = floor_div(d - film.base(), period) + 1;
    const int32_t last_slot = floor_div(b - film.base(), period);
    int32_t next = d + c;
    for (int32_t i = first_slot; i <= last_slot; i++) {
        const Nes_Snapshot* s = film.snapshot_slot(film.base() + i * period);
        if (!s) continue;
        const int32_t m = s->frame;
        // Keyframes past the stretch (of a timeline cut off) are of no use.
        if (m == Nes_Snapshot::empty_frame || m <= d || m > b) continue;
        while (next + c <= m) next += c;
        if (m >= next - c) {
            if (emu_error_t err = write_keyframe(*s)) return err;
            next += c;
        }
    }
    if (branches_) {
        if (emu_error_t err = branches_->write_group(*this, film)) return err;
    }
    return close_group();
}

emu_error_t Nes_Film::save(Data_Writer& out, int32_t first, int32_t end, int32_t spacing,
                           const Film_Branches* branches) {
    Nes_Film_Writer writer(*this, branches);
    return writer.write_film(out, first, end, spacing);
}

// Reading

emu_error_t Nes_Film_Reader::prepare() {
    if (prepared) return nullptr;
    // The reader needs INFO's range before it can place anything.
    if (!info_read) return err_corrupt_file;
    const int64_t first = int64_t(info_.first_frame) - info_.lead_in;
    const int64_t last = int64_t(info_.first_frame) + info_.frame_span;
    if (first < 0 || info_.frame_span < 0 || last > Nes_Film::max_frame ||
        last - first > max_film_frames)
        return err_corrupt_file;
    if (emu_error_t err = film_.prepare_range(int32_t(first), int32_t(last))) return err;
    film_.marks_unpolled = info_.unpolled_marked != 0;
    prepared = true;
    return nullptr;
}

emu_error_t Nes_Film_Reader::read_joypads(int stream) {
    // Streams beyond joypad 2 are skipped.
    if (stream > 1) return nullptr;
    // Our files put the keyframes last; in one that does not, joypad-only
    // storage would drop the keyframes already read.
    for (Joypad_Cursor cur(film_, film_.begin(), film_.end(), !keyframes_read); !cur.done();
         cur.next()) {
        if (!film_.edit_block(cur.block)) return err_out_of_memory;
        if (emu_error_t err = read(film_.joypad_bytes(stream) + cur.offset, cur.length()))
            return err;
    }
    if (stream == 1) film_.has_joypad2 = true;
    return nullptr;
}

emu_error_t Nes_Film_Reader::read_keyframe() {
    descend_group();
    do {
        if (emu_error_t err = advance_block()) return err;
    } while (!at_data_block(time_tag));
    uint8_t w[8] = {};
    if (emu_error_t err = read_block_data(w, sizeof w)) return err;
    const int32_t f = int32_t(get_le32(w + 4));
    if (f >= film_.begin() && f <= film_.end()) {
        Nes_Snapshot* s = film_.edit_snapshot_slot(f);
        if (!s) return err_out_of_memory;
        // The earliest keyframe of a period wins.
        if (f < s->frame) {
            // A slot may be taken again by an earlier keyframe, but a file
            // that keeps doing it (a few bytes of gzip each) would have us
            // read snapshot after snapshot.
            if (++keyframes_taken > film_.block_count() * Nes_Film::slots_per_block + 256)
                return err_corrupt_file;
            s->clear();
            s->set_time(get_le32(w), f);
            emu_error_t err;
            do {
                err = read_snapshot(*s, *this);
            } while (!err && block_kind() != group_end);
            if (err) return err;
            // A second "TIME" in the group must not move the keyframe out of
            // the period whose slot holds it.
            s->frame = f;
            keyframes_read = true;
        }
    }
    return ascend_group();
}

// Changes outside the film's range are of no use, and a frame met twice
// keeps its last; the film takes them in frame order. Until they are in
// order each is kept as the bytes it came in: a change in the film is a
// whole set of codes, hundreds of bytes.
emu_error_t Nes_Film_Reader::read_cheat_changes() {
    struct read_change_t {
        int32_t frame;
        int32_t at, size; // its codes' bytes in `codes`
    };
    std::vector<read_change_t> changes;
    std::vector<uint8_t> codes;
    while (remain() >= 5) {
        uint8_t head[5];
        if (emu_error_t err = read(head, sizeof head)) return err;
        const int32_t frame = int32_t(get_le32(head));
        const int32_t n = std::min<int32_t>(head[4], cheat_set_t::max_codes) * cheat_code_bytes;
        if (n > remain()) return err_corrupt_file;
        const size_t at = codes.size();
        codes.resize(at + size_t(n));
        if (emu_error_t err = read(codes.data() + at, n)) return err;
        if (frame < film_.begin() || frame > film_.end()) {
            codes.resize(at);
            continue;
        }
        if (changes.size() >= Nes_Film::max_cheat_changes) return err_corrupt_file;
        changes.push_back({frame, int32_t(at), n});
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
    for (const read_change_t& c : changes) {
        cheat_set_t set;
        decode_cheats(codes.data() + c.at, c.size, &set);
        if (emu_error_t err = film_.set_cheats(c.frame, set)) return err;
    }
    return nullptr;
}

emu_error_t Nes_Film_Reader::read_film(Data_Reader& in) {
    film_.clear(film_.period());
    if (emu_error_t err = begin(in)) return err;
    if (current_tag() != film_file_tag) return err_not_a_movie;
    for (;;) {
        if (emu_error_t err = advance_block()) return err;
        if (block_kind() == group_end) break;
        emu_error_t err = nullptr;
        if (at_data_block(film_info_tag)) {
            // Only the first counts: the range is set from it.
            if (!info_read) {
                uint8_t b[film_info_t::size] = {};
                err = read_block_data(b, sizeof b);
                info_.decode(b);
                info_read = true;
            }
        } else if (at_data_block(film_cartridge_tag)) {
            // Only ahead of the film's contents, where it is read before a
            // load is allowed to clear the history.
            if (!prepared) err = read_cartridge_block(*this, &cartridge_crc_);
        } else if (at_data_block(film_joypad_tag)) {
            err = prepare();
            if (!err) err = read_joypads(joypad_blocks++);
        } else if (at_group(film_snapshot_tag)) {
            err = prepare();
            if (!err) err = read_keyframe();
        } else if (at_data_block(film_cheats_tag)) {
            // Placed by the range, so only once that is known.
            if (prepared) err = read_cheat_changes();
        } else if (branches_ && prepared && !branches_read && at_group(film_branches_tag)) {
            // After the film's own contents, as our files put it.
            branches_read = true;
            err = branches_->read_group(*this, film_.period());
        }
        // Anything else is skipped by the next advance_block.
        if (err) return err;
    }
    if (!prepared || joypad_blocks == 0) return err_corrupt_file;
    return nullptr;
}

emu_error_t Nes_Film::load(Data_Reader& in, Film_Branches* branches) {
    if (branches) branches->clear();
    Nes_Film_Reader reader(*this, branches);
    emu_error_t err = reader.read_film(in);
    if (!err) {
        // The range was opened from the first keyframe so that it would be
        // accepted; the film starts where the stretch does.
        begin_ = reader.info().first_frame;
        err = check_keyframes(*this);
    }
    if (err) {
        clear(period_);
        if (branches) branches->clear();
        return err;
    }
    cartridge_crc = reader.cartridge_crc();
    if (branches) branches->attach_read(*this);
    return nullptr;
}

emu_error_t read_film_cartridge_crc(Data_Reader& in, std::optional<uint32_t>* crc) {
    crc->reset();
    Nes_File_Reader file;
    if (emu_error_t err = file.begin(in)) return err;
    if (file.current_tag() != film_file_tag) return err_not_a_movie;
    // Up to the first joypad stream or keyframe, as the film reader takes it.
    for (;;) {
        if (emu_error_t err = file.advance_block()) return err;
        if (file.block_kind() == Nes_File_Reader::group_end ||
            file.at_data_block(film_joypad_tag) || file.at_group(film_snapshot_tag))
            return nullptr;
        if (file.at_data_block(film_cartridge_tag)) {
            if (emu_error_t err = read_cartridge_block(file, crc)) return err;
        }
    }
}
