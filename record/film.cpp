#include "record/film.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "io/nes_state.h"
#include "io/snapshot.h"
#include "record/compressor.h"

const char err_too_many_cheat_changes[] = "Too many code changes in this history";

namespace {

constexpr size_t round_up(size_t n, size_t a) {
    return (n + a - 1) / a * a;
}

// Sizes of the per-slot areas in the working block (CHR RAM's and cartridge
// RAM's follow the board). The nametable area holds all four pages, so that
// cartridges using pages 2-3 keep them apart from CHR RAM.
constexpr size_t ram_size = Nes_Snapshot::ram_size;
constexpr size_t sprite_size = Nes_Snapshot::sprite_memory_size;
constexpr size_t nametable_size = Nes_Snapshot::nametable_max;
static_assert(nametable_size == 4096);
static_assert(Nes_Snapshot::empty_frame == Nes_Film::empty_slot);
static_assert(Nes_Snapshot::chr_max == 32768 && Nes_Snapshot::sram_max == 65536,
              "the rooms a film has until its owner sets them");

// A stored form may be shared by several films (a branch keeps the blocks
// of the line it left unchanged): two words ahead of it count its owners.
// Only a form with one owner is ever changed.
constexpr size_t owners_words = 2;

uint32_t* stored_alloc(size_t bytes) {
    auto* p = static_cast<uint32_t*>(std::malloc(bytes + owners_words * 4));
    if (!p) return nullptr;
    p[0] = 1;
    return p + owners_words;
}

uint32_t* stored_realloc(uint32_t* stored, size_t bytes) {
    if (!stored) return stored_alloc(bytes);
    void* p = std::realloc(stored - owners_words, bytes + owners_words * 4);
    return p ? static_cast<uint32_t*>(p) + owners_words : nullptr;
}

uint32_t& stored_owners(uint32_t* stored) {
    return stored[-int(owners_words)];
}

uint32_t stored_owners(const uint32_t* stored) {
    return stored[-int(owners_words)];
}

void stored_release(uint32_t* stored) {
    if (stored && --stored_owners(stored) == 0) std::free(stored - owners_words);
}

// Compresses a block of size bytes into its stored form, from the offset in
// the form's word 1 on (stored has room for the coder's worst case), and
// gives back the room the result does not need; a failed shrink keeps the
// larger allocation.
void store_block(uint32_t* table, const uint8_t* block, size_t size, uint32_t*& stored,
                 size_t& capacity) {
    const size_t offset = stored[1];
    const size_t bytes =
        compressor::compress(table, reinterpret_cast<const uint32_t*>(block), uint32_t(offset / 4),
                             uint32_t((size - offset) / 4), stored + 2);
    stored[0] = uint32_t(bytes);
    if (uint32_t* p = stored_realloc(stored, bytes + 8)) {
        stored = p;
        capacity = bytes + 8;
    }
}

// Decodes a stored form into a block of size bytes. Our own forms always fill
// the whole range from their offset on; anything else means a damaged one.
bool decode_block(const uint32_t* stored, uint8_t* block, size_t size) {
    const size_t offset = stored[1];
    const long bytes =
        compressor::decompress(stored + 2, stored[0] / 4,
                               reinterpret_cast<uint32_t*>(block + offset), (size - offset) / 4);
    return bytes == long(size - offset);
}

} // namespace

Nes_Film::Nes_Film() {
    layout = layout_for(frames_per_block_, rooms_);
}

Nes_Film::~Nes_Film() {
    clear(period_);
    std::free(hash_table);
}

void Nes_Film::swap(Nes_Film& other) {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(period_, other.period_);
    std::swap(frames_per_block_, other.frames_per_block_);
    std::swap(base_, other.base_);
    std::swap(rooms_, other.rooms_);
    std::swap(blocks, other.blocks);
    std::swap(block_count_, other.block_count_);
    std::swap(block_capacity, other.block_capacity);
    std::swap(work_block, other.work_block);
    std::swap(work_size, other.work_size);
    std::swap(open_index_, other.open_index_);
    std::swap(dirty, other.dirty);
    std::swap(store_from, other.store_from);
    std::swap(hash_table, other.hash_table);
    std::swap(layout, other.layout);
    std::swap(marks_unpolled, other.marks_unpolled);
    std::swap(has_joypad2, other.has_joypad2);
    std::swap(cartridge_crc, other.cartridge_crc);
    std::swap(cheat_changes_, other.cheat_changes_);
}

emu_error_t Nes_Film::share_into(Nes_Film& out) {
    if (&out == this) return nullptr;
    flush(); // every stored form up to date
    out.clear(period_);
    Block_Entry* copy = nullptr;
    if (block_count_ > 0) {
        copy = static_cast<Block_Entry*>(std::malloc(size_t(block_count_) * sizeof(Block_Entry)));
        if (!copy) return err_out_of_memory;
        std::memcpy(copy, blocks, size_t(block_count_) * sizeof(Block_Entry));
        for (int32_t i = 0; i < block_count_; i++)
            if (copy[i].stored) stored_owners(copy[i].stored)++;
    }
    out.blocks = copy;
    out.block_count_ = out.block_capacity = block_count_;
    out.begin_ = begin_;
    out.end_ = end_;
    out.base_ = base_;
    out.rooms_ = rooms_;
    out.layout = layout;
    out.marks_unpolled = marks_unpolled;
    out.has_joypad2 = has_joypad2;
    out.cartridge_crc = cartridge_crc;
    out.cheat_changes_ = cheat_changes_;
    return nullptr;
}

emu_error_t Nes_Film::graft(Nes_Film& src, int32_t at) {
    if (&src == this || src.empty() || at < src.begin() || at > src.end() ||
        src.period() != period_)
        return err_corrupt_file;
    if (empty() || at < begin_) return src.share_into(*this);
    if (at > end_) return err_corrupt_file;
    trim(begin_, at);
    const int32_t last = src.end();
    if (emu_error_t err = resize_blocks((last - base_) / frames_per_block_ + 2)) return err;
    const bool joypad2 = has_joypad2 || src.has_joypad2;
    for (int32_t f = at; f < last; f++) {
        if (emu_error_t err = set_joypad(f, src.joypad_at(f))) return err;
    }
    end_ = last;
    has_joypad2 = joypad2;
    // The codes changed where src's play changed them, from `at` on.
    drop_cheat_changes_outside(base_, at - 1);
    for (const cheat_change_t& c : src.cheat_changes_) {
        if (c.frame < at || c.frame > last) continue;
        if (emu_error_t err = set_cheats(c.frame, c.codes)) return err;
    }
    // Keyframes from `at` on were this film's own future (a change of cheat
    // codes at `at` is in the state at its start): src's replace them. One
    // before `at` holds a state both lines share, and fills an empty slot.
    for (int32_t q = at - floor_mod(at, period_); q <= last; q += period_) {
        Nes_Snapshot* s = edit_snapshot_slot(q);
        if (!s) return err_out_of_memory;
        if (s->frame != empty_slot && s->frame >= at) s->frame = empty_slot;
        const Nes_Snapshot* k = src.snapshot_slot(q);
        if (!k || k->frame == empty_slot || k->frame > last) continue;
        if (k->frame >= at || s->frame == empty_slot) s->copy_from(*k);
    }
    return nullptr;
}

void Nes_Film::release_work_block() {
    flush();
    std::free(work_block);
    work_block = nullptr;
    work_size = 0;
    std::free(hash_table);
    hash_table = nullptr;
}

// The working block and the coder's table, made when a block is first
// opened (a film kept aside holds neither).
bool Nes_Film::make_work_block() {
    if (!hash_table) {
        hash_table = static_cast<uint32_t*>(std::calloc(compressor::hash_size, sizeof(uint32_t)));
        if (!hash_table) return false;
    }
    if (!work_block) {
        work_block = static_cast<uint8_t*>(std::calloc(layout.size, 1));
        if (!work_block) return false;
        work_size = layout.size;
        // Entries refer to positions in the old buffer.
        std::fill(hash_table, hash_table + compressor::hash_size, 0u);
    }
    return true;
}

// Layout

Nes_Film::Layout Nes_Film::layout_for(int32_t frames_per_block, snapshot_rooms_t rooms) {
    Layout l{};
    const size_t n = slots_per_block;
    size_t at = 8; // the two joypad references
    auto area = [&](size_t size, size_t align) {
        at = round_up(at, align);
        size_t start = at;
        at += size;
        return start;
    };
    l.rooms = rooms;
    l.headers = area(n * sizeof(Nes_Snapshot), alignof(Nes_Snapshot));
    l.cpu = area(n * sizeof(cpu_state_t), alignof(cpu_state_t));
    l.joypad = area(n * sizeof(pad_ports_t), alignof(pad_ports_t));
    l.apu = area(n * sizeof(apu_regs_t), alignof(apu_regs_t));
    l.ppu = area(n * sizeof(ppu_regs_t), alignof(ppu_regs_t));
    l.mapper = area(n * sizeof(mapper_regs_t), alignof(mapper_regs_t));
    l.cheats = area(n * sizeof(cheat_set_t), alignof(cheat_set_t));
    l.sprite_memory = area(n * sprite_size, 4);
    l.ram = area(n * ram_size, 4);
    l.nametable = area(n * nametable_size, 4);
    l.word1 = area(4, 4);
    l.chr = area(n * size_t(rooms.chr), 4);
    l.word2 = area(4, 4);
    l.sram = area(n * size_t(rooms.sram), 4);
    l.word3 = area(4, 4);
    l.joypad1 = area(size_t(frames_per_block), 1);
    l.joypad2 = area(size_t(frames_per_block), 1);
    l.size = round_up(at, 4);
    return l;
}

Nes_Snapshot* Nes_Film::slot_in(uint8_t* block, const Layout& l, int i) {
    return reinterpret_cast<Nes_Snapshot*>(block + l.headers) + i;
}

// Every slot's pointers lead to its element of each array. Done on every
// open, so a header never points anywhere else whatever the block held.
void Nes_Film::point_slots(uint8_t* block, const Layout& l) {
    for (int i = 0; i < slots_per_block; i++) point_slot(slot_in(block, l, i), block, l, i);
}

// Slot i's pointers into the arrays of a block laid out by l at block.
void Nes_Film::point_slot(Nes_Snapshot* s, uint8_t* block, const Layout& l, int i) {
    s->cpu = reinterpret_cast<cpu_state_t*>(block + l.cpu) + i;
    s->joypad = reinterpret_cast<pad_ports_t*>(block + l.joypad) + i;
    s->apu = reinterpret_cast<apu_regs_t*>(block + l.apu) + i;
    s->ppu = reinterpret_cast<ppu_regs_t*>(block + l.ppu) + i;
    s->mapper = reinterpret_cast<mapper_regs_t*>(block + l.mapper) + i;
    s->cheats = reinterpret_cast<cheat_set_t*>(block + l.cheats) + i;
    s->sprite_memory = block + l.sprite_memory + i * sprite_size;
    s->ram = block + l.ram + i * ram_size;
    s->nametable = block + l.nametable + i * nametable_size;
    s->chr = block + l.chr + i * size_t(l.rooms.chr);
    s->chr_capacity = l.rooms.chr;
    s->sram = block + l.sram + i * size_t(l.rooms.sram);
    s->sram_capacity = l.rooms.sram;
}

// Empty slots: cleared headers pointing into the arrays, whose bytes are
// left as they are (a keyframe saved into a slot writes all it uses).
void Nes_Film::set_up_empty_slots(uint8_t* block, const Layout& l) {
    set_le32(block + 0, uint32_t(l.joypad1));
    set_le32(block + 4, uint32_t(l.joypad2));
    for (int i = 0; i < slots_per_block; i++) {
        Nes_Snapshot* s = new (slot_in(block, l, i)) Nes_Snapshot();
        s->clear();
    }
    point_slots(block, l);
    set_le32(block + l.word1, 1);
    set_le32(block + l.word2, 2);
    set_le32(block + l.word3, 3);
}

uint8_t* Nes_Film::joypad_bytes(int stream) {
    if (!work_block) return nullptr;
    return work_block + (stream ? layout.joypad2 : layout.joypad1);
}

int32_t Nes_Film::block_of(int32_t f) const {
    return floor_div(f - base_, frames_per_block_);
}

int32_t Nes_Film::index_in_block(int32_t f) const {
    return floor_mod(f - base_, frames_per_block_);
}

// State

void Nes_Film::clear(int32_t period) {
    period = std::clamp<int32_t>(period, 1, max_period);
    begin_ = empty_range;
    end_ = empty_range;
    period_ = period;
    base_ = 0;
    marks_unpolled = true;
    has_joypad2 = false;
    cheat_changes_.clear();
    open_index_ = -1;
    dirty = false;
    for (int32_t i = 0; i < block_count_; i++) free_block(i);
    std::free(blocks);
    blocks = nullptr;
    block_count_ = 0;
    block_capacity = 0;
    store_from = 0;
    frames_per_block_ = slots_per_block * period;
    layout = layout_for(frames_per_block_, rooms_);
    // A new period changes the working block's size: it is allocated afresh
    // when blocks are next made.
    std::free(work_block);
    work_block = nullptr;
    work_size = 0;
}

emu_error_t Nes_Film::set_rooms(snapshot_rooms_t rooms) {
    rooms = Nes_Snapshot::rooms_for(rooms.chr, rooms.sram);
    if (rooms == rooms_) return nullptr;
    const Layout to = layout_for(frames_per_block_, rooms);
    if (!work_block && block_count_ == 0) {
        rooms_ = rooms;
        layout = to;
        return nullptr;
    }
    if (!make_work_block()) return err_out_of_memory;

    // Every stored block is decoded in the old layout, copied into the new
    // one and stored again; the film changes only once all of them are.
    flush();
    struct Stored {
        uint32_t* words;
        size_t capacity;
    };
    uint8_t* fresh = static_cast<uint8_t*>(std::calloc(to.size, 1));
    Stored* stored = static_cast<Stored*>(std::calloc(size_t(block_count_) + 1, sizeof(Stored)));
    emu_error_t err = fresh && stored ? nullptr : err_out_of_memory;
    // From here on the table's entries refer to the new buffer.
    std::fill(hash_table, hash_table + compressor::hash_size, 0u);
    for (int32_t i = 0; i < block_count_ && !err; i++) {
        if (!blocks[i].stored) continue;
        // Blocks stored with their joypad bytes alone stay so.
        const bool full = blocks[i].stored[1] == 0;
        open_block(i);
        set_up_empty_slots(fresh, to);
        if (full) {
            for (int k = 0; k < slots_per_block; k++) slot_in(fresh, to, k)->copy_from(*slot(k));
        }
        std::memcpy(fresh + to.joypad1, work_block + layout.joypad1, size_t(frames_per_block_));
        std::memcpy(fresh + to.joypad2, work_block + layout.joypad2, size_t(frames_per_block_));
        const size_t offset = full ? 0 : to.joypad1;
        Stored& out = stored[i];
        out.capacity = 8 + compressor::max_compressed_words((to.size - offset) / 4) * 4;
        out.words = stored_alloc(out.capacity);
        if (!out.words) {
            err = err_out_of_memory;
            break;
        }
        out.words[1] = uint32_t(offset);
        store_block(hash_table, fresh, to.size, out.words, out.capacity);
    }
    open_index_ = -1; // the working block is about to change
    if (err) {
        for (int32_t i = 0; stored && i < block_count_; i++) stored_release(stored[i].words);
        std::free(stored);
        std::free(fresh);
        std::fill(hash_table, hash_table + compressor::hash_size, 0u);
        return err;
    }
    for (int32_t i = 0; i < block_count_; i++) {
        if (!stored[i].words) continue;
        stored_release(blocks[i].stored);
        blocks[i].stored = stored[i].words;
        blocks[i].capacity = stored[i].capacity;
    }
    std::free(stored);
    std::free(work_block);
    work_block = fresh;
    work_size = to.size;
    if (store_from != 0) store_from = to.joypad1;
    layout = to;
    rooms_ = rooms;
    return nullptr;
}

void Nes_Film::free_block(int32_t i) {
    stored_release(blocks[i].stored);
    blocks[i].stored = nullptr;
    blocks[i].capacity = 0;
}

emu_error_t Nes_Film::resize_blocks(int32_t n) {
    n = std::max<int32_t>(n, 0);
    if (n < block_count_) {
        if (open_index_ >= n) discard_open_block();
        for (int32_t i = n; i < block_count_; i++) free_block(i);
        block_count_ = n;
        return nullptr;
    }
    if (n == block_count_) return nullptr;
    // No frame up to max_frame lies beyond this many blocks.
    if (n > max_frame / frames_per_block_ + 3) return err_out_of_memory;

    if (!make_work_block()) return err_out_of_memory;
    if (n > block_capacity) {
        int32_t cap = std::max(n, block_capacity * 2);
        void* p = std::realloc(blocks, size_t(cap) * sizeof(Block_Entry));
        if (!p) return err_out_of_memory;
        blocks = static_cast<Block_Entry*>(p);
        block_capacity = cap;
    }
    for (int32_t i = block_count_; i < n; i++) {
        blocks[i].stored = nullptr;
        blocks[i].capacity = 0;
        std::fill(std::begin(blocks[i].slot_frames), std::end(blocks[i].slot_frames), empty_slot);
    }
    block_count_ = n;
    return nullptr;
}

// Compresses the open block back if it was changed, and closes it.
void Nes_Film::flush() {
    if (dirty) {
        Block_Entry& b = blocks[open_index_];
        store_block(hash_table, work_block, work_size, b.stored, b.capacity);
        for (int i = 0; i < slots_per_block; i++)
            b.slot_frames[i] = b.stored[1] == 0 ? slot(i)->frame : empty_slot;
        dirty = false;
    }
    open_index_ = -1;
}

// Closes the open block without storing it (it is about to be freed).
void Nes_Film::discard_open_block() {
    if (dirty && blocks[open_index_].stored) blocks[open_index_].stored[0] = 0;
    dirty = false;
    open_index_ = -1;
}

uint8_t* Nes_Film::open_block(int32_t i) {
    if (i < 0 || i >= block_count_ || !make_work_block()) return nullptr;
    if (i == open_index_) return work_block;
    flush();
    open_index_ = i;
    const uint32_t* stored = blocks[i].stored;
    bool fresh = true;
    if (stored) {
        // A damaged block opens as a new one.
        fresh = !decode_block(stored, work_block, work_size);
        if (!fresh && stored[1] != 0) set_up_empty_slots();
    }
    if (fresh) {
        set_up_empty_slots();
        std::memset(work_block + layout.joypad1, 0, size_t(frames_per_block_) * 2);
    }
    point_slots();
    return work_block;
}

uint8_t* Nes_Film::edit_block(int32_t i) {
    if (!open_block(i)) return nullptr;
    if (!dirty) {
        // Room for the largest stored form, the coder's worst case.
        const size_t need = 8 + compressor::max_compressed_words((work_size - store_from) / 4) * 4;
        Block_Entry& b = blocks[i];
        if (b.stored && stored_owners(b.stored) > 1) {
            // Shared with another film: this one gets a form of its own (the
            // working block holds the contents).
            uint32_t* own = stored_alloc(need);
            if (!own) return nullptr;
            stored_release(b.stored);
            b.stored = own;
            b.capacity = need;
        } else if (b.capacity < need) {
            uint32_t* p = stored_realloc(b.stored, need);
            if (!p) return nullptr;
            b.stored = p;
            b.capacity = need;
        }
        b.stored[0] = 0;
        b.stored[1] = uint32_t(store_from);
        dirty = true;
    }
    return work_block;
}

void Nes_Film::set_joypad_only(bool joypad_only) {
    flush();
    store_from = joypad_only ? layout.joypad1 : 0;
}

// Frames and keyframes

joypads_t Nes_Film::joypad_at(int32_t f) {
    const int32_t b = block_of(f);
    if (!open_block(b)) return {};
    const int32_t i = index_in_block(f);
    return joypads_t(
        uint16_t(work_block[layout.joypad1 + i] | work_block[layout.joypad2 + i] << 8));
}

emu_error_t Nes_Film::set_joypad(int32_t f, joypads_t joypads) {
    const int32_t b = block_of(f);
    if (b < 0 || b >= block_count_) return nullptr; // no block holds f: nothing to store
    if (!edit_block(b)) return err_out_of_memory;
    const int32_t i = index_in_block(f);
    work_block[layout.joypad1 + i] = joypads.pad(0);
    work_block[layout.joypad2 + i] = joypads.pad(1);
    has_joypad2 = true;
    return nullptr;
}

const Nes_Snapshot* Nes_Film::snapshot_slot(int32_t f) {
    if (!open_block(block_of(f))) return nullptr;
    return slot(floor_div(f - base_, period_) % slots_per_block);
}

Nes_Snapshot* Nes_Film::edit_snapshot_slot(int32_t f) {
    if (!edit_block(block_of(f))) return nullptr;
    return slot(floor_div(f - base_, period_) % slots_per_block);
}

// Frame of keyframe slot d (counted from base), without opening its block.
int32_t Nes_Film::stored_slot_frame(int32_t d) const {
    const int32_t b = d / slots_per_block;
    if (b == open_index_) return slot(d % slots_per_block)->frame;
    return blocks[b].slot_frames[d % slots_per_block];
}

// The slot number (from base) of the keyframe with the latest frame not
// after f, or -1. Only the block summaries are read, so a search across
// blocks without keyframes decompresses nothing.
int32_t Nes_Film::find_keyframe_slot(int32_t f) const {
    if (empty() || block_count_ == 0) return -1;
    f = std::min(f, end_);
    if (f < base_) return -1;
    int32_t d = std::min((f - base_) / period_, block_count_ * slots_per_block - 1);
    for (; d >= 0; d--)
        if (stored_slot_frame(d) <= f) return d;
    return -1;
}

const Nes_Snapshot* Nes_Film::find_snapshot(int32_t f) {
    const int32_t d = find_keyframe_slot(f);
    if (d < 0 || !open_block(d / slots_per_block)) return nullptr;
    return slot(d % slots_per_block);
}

int32_t Nes_Film::keyframe_frame(int32_t f) const {
    const int32_t d = find_keyframe_slot(f);
    return d < 0 ? empty_slot : stored_slot_frame(d);
}

// Block i as open_block would give it: the working block when i is open, else
// its stored form decompressed into the scratch space. Null for a block
// never written or damaged, which opens with zero joypads and no keyframes.
const uint8_t* Nes_Film::peek_block(int32_t i, Nes_Film_Scratch& scratch) const {
    if (i < 0 || i >= block_count_) return nullptr;
    if (i == open_index_) return work_block;
    // Bytes of another layout (the film's CHR room changed) are decoded anew.
    const size_t size = layout.size;
    if (scratch.block == i && scratch.bytes.size() == size) return scratch.bytes.data();
    const uint32_t* stored = blocks[i].stored;
    if (!stored) return nullptr;
    if (stored[1] >= size) return nullptr;
    scratch.forget();
    scratch.bytes.resize(size);
    if (!decode_block(stored, scratch.bytes.data(), size)) return nullptr;
    scratch.block = i;
    return scratch.bytes.data();
}

const Nes_Snapshot* Nes_Film::peek_keyframe(int32_t f, Nes_Film_Scratch& scratch) const {
    const int32_t d = find_keyframe_slot(f);
    if (d < 0) return nullptr;
    const int32_t b = d / slots_per_block;
    const int i = d % slots_per_block;
    if (b == open_index_) return slot(i);
    // A block stored from the joypad area on holds no keyframes, and its
    // summary says so: find_keyframe_slot never picks it.
    if (!peek_block(b, scratch) || blocks[b].stored[1] != 0) return nullptr;
    auto* s = reinterpret_cast<Nes_Snapshot*>(scratch.bytes.data() + layout.headers) + i;
    // The stored header points where the working block lay when it was
    // stored; the copy's pieces are in the scratch space.
    point_slot(s, scratch.bytes.data(), layout, i);
    return s->frame == stored_slot_frame(d) ? s : nullptr;
}

joypads_t Nes_Film::peek_joypad(int32_t f, Nes_Film_Scratch& scratch) const {
    const uint8_t* block = peek_block(block_of(f), scratch);
    if (!block) return {};
    const int32_t i = index_in_block(f);
    return joypads_t(uint16_t(block[layout.joypad1 + i] | block[layout.joypad2 + i] << 8));
}

emu_error_t Nes_Film::record_frame(int32_t f, joypads_t joypads, Nes_Snapshot** out) {
    *out = nullptr;
    if (f < 0 || f > max_frame) return err_corrupt_file;
    if (f < begin_ || f > end_) {
        // Does not continue the range: a new one starts here.
        clear(period_);
        begin_ = f;
        end_ = f;
        base_ = f - floor_mod(f, period_);
    }
    // Blocks through the one that holds the new end, and one to spare.
    if (emu_error_t err = resize_blocks((f - base_ + 1) / frames_per_block_ + 2)) return err;
    end_ = f + 1;
    drop_cheat_changes_outside(base_, f);
    if (emu_error_t err = set_joypad(f, joypads)) return err;

    Nes_Snapshot* s = edit_snapshot_slot(f);
    if (!s) return err_out_of_memory;
    // A keyframe is due when this period's slot is empty or holds a later
    // frame (of a timeline cut off since), on each period boundary, and at
    // the range's first frame.
    if (s->frame <= f && f != begin_ && floor_mod(f, period_) != 0) return nullptr;
    *out = s;
    return nullptr;
}

int32_t Nes_Film::clamp(int32_t f) const {
    if (f == empty_slot || empty()) return f;
    return std::clamp(f, begin_, end_);
}

void Nes_Film::trim(int32_t new_begin, int32_t new_end) {
    // An empty film has nothing to trim, and its end - base is negative.
    if (empty()) return;
    if (new_begin > begin_) begin_ = std::min(new_begin, end_);

    // Blocks wholly before begin go, but not the one whose keyframe begin is
    // reached from.
    int32_t drop = (begin_ - base_) / frames_per_block_;
    if (drop > 0) {
        const int32_t d = find_keyframe_slot(begin_);
        if (d >= 0) drop = d / slots_per_block;
        drop = std::min(drop, block_count_);
        base_ += drop * frames_per_block_;
    }
    if (begin_ <= new_end && new_end < end_) end_ = new_end;

    const int32_t n = (end_ - base_) / frames_per_block_ + 2;
    if (drop > 0) {
        // The open block moves along with its entry.
        if (open_index_ >= drop)
            open_index_ -= drop;
        else if (open_index_ >= 0)
            discard_open_block();
        for (int32_t i = 0; i < drop; i++) free_block(i);
        std::memmove(blocks, blocks + drop, size_t(block_count_ - drop) * sizeof(Block_Entry));
        block_count_ -= drop;
    }
    if (n < block_count_) resize_blocks(n);
    drop_cheat_changes_outside(base_, end_);
}

// Cheat changes

emu_error_t Nes_Film::set_cheats(int32_t f, const cheat_set_t& codes) {
    if (f < 0 || f > max_frame) return err_corrupt_file;
    drop_cheat_changes_outside(0, f);
    if (!cheat_changes_.empty() && cheat_changes_.back().frame == f) {
        cheat_changes_.back().codes = codes;
        return nullptr;
    }
    if (cheat_changes_.size() >= max_cheat_changes) return err_too_many_cheat_changes;
    cheat_changes_.push_back({f, codes});
    return nullptr;
}

const cheat_set_t* Nes_Film::cheats_at(int32_t f) const {
    auto it =
        std::lower_bound(cheat_changes_.begin(), cheat_changes_.end(), f,
                         [](const cheat_change_t& c, int32_t frame) { return c.frame < frame; });
    return it != cheat_changes_.end() && it->frame == f ? &it->codes : nullptr;
}

// The changes are kept in frame order, so both ends are found by halving:
// this runs on every recorded frame and for every change a file brings.
void Nes_Film::drop_cheat_changes_outside(int32_t first, int32_t last) {
    auto by_frame = [](const cheat_change_t& c, int32_t frame) { return c.frame < frame; };
    auto after = [](int32_t frame, const cheat_change_t& c) { return frame < c.frame; };
    cheat_changes_.erase(
        std::upper_bound(cheat_changes_.begin(), cheat_changes_.end(), last, after),
        cheat_changes_.end());
    cheat_changes_.erase(
        cheat_changes_.begin(),
        std::lower_bound(cheat_changes_.begin(), cheat_changes_.end(), first, by_frame));
}

emu_error_t Nes_Film::prepare_range(int32_t first, int32_t last) {
    clear(period_);
    if (first < 0 || first > last || last > max_frame) return err_corrupt_file;
    const int32_t b = first - floor_mod(first, period_);
    if (emu_error_t err = resize_blocks((last - b) / frames_per_block_ + 2)) {
        clear(period_);
        return err;
    }
    begin_ = first;
    end_ = last;
    base_ = b;
    return nullptr;
}

size_t Nes_Film::memory_used() const {
    size_t total = work_size + size_t(block_capacity) * sizeof(Block_Entry);
    if (hash_table) total += compressor::hash_size * sizeof(uint32_t);
    // A form shared by several films counts a share in each, so that the
    // films' figures add up to what is held.
    for (int32_t i = 0; i < block_count_; i++) {
        if (const uint32_t* s = blocks[i].stored)
            total += (blocks[i].capacity + owners_words * 4) / stored_owners(s);
    }
    return total + cheat_changes_.capacity() * sizeof(cheat_change_t);
}
