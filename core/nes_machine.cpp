#include "core/nes_machine.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/cpu_run.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_cartridge.h"
#include "core/sound_unit.h"
#include "io/snapshot.h"

namespace {

// Memory block layout: save RAM (with fetch slack), the sound unit, the
// unmapped page, the cheat device's page copies. One allocation, made once.
constexpr size_t align_up(size_t n) {
    return (n + 63) & ~size_t(63);
}
constexpr size_t save_ram_bytes = align_up(Nes_Machine::save_ram_max + Nes_Machine::fetch_slack);
constexpr size_t sound_unit_bytes = align_up(sizeof(Nes_Sound_Unit));
constexpr size_t open_bus_bytes = align_up(Nes_Machine::open_bus_size + 1);
constexpr size_t cheat_page_bytes = align_up(Cheat_Device::storage_size);
constexpr size_t memory_block_size =
    save_ram_bytes + sound_unit_bytes + open_bus_bytes + cheat_page_bytes;

} // namespace

Nes_Machine::Nes_Machine() {
    // Clears only the base class part; the members of Nes_Machine keep the initial values given in
    // the header.
    std::memset(static_cast<Nes_Processor*>(this), 0, sizeof(Nes_Processor));
    std::memset(work_ram, 0, sizeof work_ram);
    work_ram[work_ram_size] = open_bus_byte;
    work_ram[work_ram_size + 1] = open_bus_byte;
    idle_skip = true;
    idle_check_time = never;
    ppu_.machine = this;
}

Nes_Machine::~Nes_Machine() {
    // The mapper goes first, while the sound unit and save RAM still exist.
    close();
    if (memory_block) {
        // The sound unit was built by placement new inside the block, so it needs an explicit
        // destructor call and must not be deleted.
        apu->~Nes_Sound_Unit();
        std::free(memory_block);
    }
}

emu_error_t Nes_Machine::init() {
    if (memory_block) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(memory_block_size));
    if (!block) return err_out_of_memory;
    memory_block = block;
    save_ram = block;
    std::memset(save_ram, 0xFF, save_ram_max);
    save_ram[save_ram_max] = open_bus_byte;
    save_ram[save_ram_max + 1] = open_bus_byte;
    apu = new (block + save_ram_bytes) Nes_Sound_Unit;
    apu->set_reader(&Nes_Machine::dmc_fetch, this);
    apu->set_irq_callback(&Nes_Machine::irq_changed_callback, this);
    open_bus_page = block + save_ram_bytes + sound_unit_bytes;
    std::memset(open_bus_page, open_bus_byte, open_bus_size + 1);
    cheats_.attach(open_bus_page + open_bus_bytes);
    return nullptr;
}

emu_error_t Nes_Machine::load_cartridge(const Nes_Cartridge* new_cart) {
    close();
    if (emu_error_t err = init()) return err;
    if (new_cart->prg_size() <= 0) return err_no_prg_rom;
    emu_error_t err = nullptr;
    mapper_ = Nes_Mapper::create(new_cart, this, &err);
    if (!mapper_) return err ? err : err_unsupported_mapper;
    save_ram_size_ = std::clamp<int32_t>(mapper_->work_ram_size(), 0, save_ram_max);
    // Smaller RAM repeats over its 8 KB window. What lies past it reads as
    // the unmapped page, for operands fetched past its end.
    const int32_t window = std::clamp<int32_t>(save_ram_size_, 1, default_save_ram_size);
    save_ram_mask = std::bit_ceil(uint32_t(window)) - 1;
    std::memset(save_ram + save_ram_size_, open_bus_byte,
                size_t(save_ram_max + fetch_slack - save_ram_size_));
    if (emu_error_t chr_err =
            ppu_.load_chr(new_cart->chr(), new_cart->chr_size(), mapper_->chr_ram_size(),
                          mapper_->chr_ram_beside_rom())) {
        delete mapper_;
        mapper_ = nullptr;
        ppu_.close_chr();
        return chr_err;
    }
    cart = new_cart;
    std::memset(open_bus_page, open_bus_byte, open_bus_size + 1);
    set_cheats(cheat_set_t{});
    reset(true, true);
    return nullptr;
}

void Nes_Machine::close() {
    cart = nullptr;
    delete mapper_;
    mapper_ = nullptr;
    ppu_.close_chr();
    access_time = 0;
}

void Nes_Machine::reset(bool full, bool erase_battery_ram) {
    if (full) {
        power_on(work_ram, open_bus_page);
        clock_base = -1;
        access_time = 0;
        std::memset(work_ram, 0xFF, work_ram_size);
        work_ram[0x08] = 0xF7;
        work_ram[0x09] = 0xEF;
        work_ram[0x0A] = 0xDF;
        work_ram[0x0F] = 0xBF;
        prg_at_6000 = false;
        // A battery-backed cartridge keeps its save RAM through the reset
        // button: clearing the flag would make the board's first enable fill
        // it with $FF and lose the player's saves.
        if (!cart->battery_backed() || erase_battery_ram) {
            save_ram_used = false;
            std::memset(save_ram, 0xFF, size_t(save_ram_size_));
        }
        save_ram_offset = 0;
        set_save_ram_mode(false, false);
        pads.shift[0] = pads.shift[1] = 0;
        frames_run = 0;
        clocks_before_frame = 0;
    }
    ppu_.reset(full);
    apu->reset(0);
    mapper_->reset();
    // Pages the board left as power-on set them get their copies too.
    if (full) cheats_.refresh(*this);

    r.pc = code_byte(0xFFFC) | (code_byte(0xFFFD) << 8);
    r.a = r.x = r.y = 0;
    r.sp = (r.sp & ~0xFFu) | 0xFD;
    r.status = flag_i;
    timestamp = 0;
}

// Address space

int Nes_Machine::bus_read(uint32_t address, cpu_time_t clock) {
    if (!(address & 0xE000)) return work_ram[address & 0x7FF];
    if (address >= 0x8000) return page_map[address >> page_bits][address];
    cpu_time_t time = clock_base + clock;
    if (address < 0x4000) return ppu_.reg_read(address, time);
    access_time = time;
    if (read_routed[address >> page_bits]) {
        int result = mapper_->read(time, address);
        if (result >= 0) return result;
    }
    if (address < 0x6000) return io_read(address);
    if (save_ram_readable) return save_ram[save_ram_offset + (address & save_ram_mask)];
    if (prg_at_6000) return page_map[address >> page_bits][address];
    return address >> 8;
}

int Nes_Machine::io_read(uint32_t address) {
    if (address == 0x4016 || address == 0x4017) {
        uint32_t& shift = pads.shift[address & 1];
        int result = shift & 1;
        // While the strobe bit is set the port repeats the same bit. Otherwise each read moves on
        // by one and feeds a 1 in at the top; as the latched value has ones above its eight
        // buttons, the ninth and later reads return 1.
        if (!(pads.strobe & 1)) shift = (shift >> 1) | 0x80000000;
        return result;
    }
    if (address == 0x4015) return apu->status_read(access_time);
    return address >> 8;
}

void Nes_Machine::bus_write(uint32_t address, int data, cpu_time_t clock) {
    if (!(address & 0xE000)) {
        work_ram[address & 0x7FF] = uint8_t(data);
        return;
    }
    cpu_time_t time = clock_base + clock;
    if (address < 0x4000) {
        if ((address & 7) == 7)
            write_vram_fast(data);
        else
            ppu_.reg_write(time, address, data);
        return;
    }
    access_time = time;
    if (write_routed[address >> page_bits] && mapper_->claim_write(time, address, data)) return;
    if (address < 0x6000) {
        io_write(address, data);
    } else if (address < 0x8000) {
        if (save_ram_writable)
            save_ram[save_ram_offset + (address & save_ram_mask)] = uint8_t(data);
    } else {
        mapper_->write(access_time, address, data);
    }
}

void Nes_Machine::io_write(uint32_t address, int data) {
    if (address == 0x4014) {
        uint32_t page = uint32_t(data & 0xFF) * 0x100;
        ppu_.copy_sprite_page(access_time, page_map[page >> page_bits] + page);
        advance_clock_base(513);
        return;
    }
    if (address == 0x4016) {
        if ((pads.strobe & 1) && !(data & 1)) {
            joypad_polls++;
            // Past its eight buttons a port reads 1.
            pads.shift[0] = joypads.pad(0) | 0xFFFFFF00u;
            pads.shift[1] = joypads.pad(1) | 0xFFFFFF00u;
        }
        pads.strobe = uint32_t(data);
        return;
    }
    if (address <= 0x4017) {
        apu->reg_write(access_time, address, data);
        if (address == 0x4010 || (address == 0x4015 && (data & 0x10))) {
            apu->run_dmc(access_time + 1);
            event_timing_changed();
        }
    }
}

int Nes_Machine::read_status_fast(cpu_time_t clock) {
    if (clock < status_shortcut_end) {
        ppu_.r.write_toggle = 0;
        return ppu_.r.status;
    }
    return ppu_.status_read(clock_base + clock);
}

// Tells whether repeating a read gives the same value with no side effect, as long as nothing is
// written in between.
bool Nes_Machine::read_is_steady(uint32_t address) const {
    if (!(address & 0xE000) || address >= 0x8000) return true;
    // The picture unit's registers, the mapper's and the joypad and sound
    // status ports answer with side effects.
    if (address < 0x4000 || read_routed[address >> page_bits]) return false;
    return address >= 0x6000 || address < 0x4015 || address > 0x4017;
}

cpu_time_t Nes_Machine::status_steady_end(cpu_time_t from) const {
    if (from < status_shortcut_end) return status_shortcut_end;
    // The picture unit is asked in frame time and its answer is turned back into CPU clocks. With
    // clock_base 1000 and from 50 it is asked about 1050; an answer of 1200 gives 201.
    return ppu_.status_steady_until(clock_base + from) - clock_base + 1;
}

// The sound unit's status holds between its sequencer steps and DMC fetches.
cpu_time_t Nes_Machine::read_steady_end(uint32_t address, cpu_time_t from) const {
    if (address != 0x4015 || read_routed[address >> page_bits]) return from;
    return apu->status_steady_end(clock_base + from) - clock_base;
}

void Nes_Machine::reads_passed_over(uint32_t address, cpu_time_t first, cpu_time_t period,
                                    cpu_time_t count) {
    if (address == 0x4015) apu->repeat_status_reads(clock_base + first, period, count);
}

void Nes_Machine::write_vram_fast(int data) {
    if (ppu_.write_vram_data(data) & 0x1000) mapper_->on_a12_rise();
}

int Nes_Machine::peek(uint32_t address) const {
    address &= 0xFFFF;
    if (address < 0x2000) return work_ram[address & 0x7FF];
    if (address >= 0x8000) return page_map[address >> page_bits][address];
    if (address >= 0x6000) {
        if (save_ram_readable) return save_ram[save_ram_offset + (address & save_ram_mask)];
        if (prg_at_6000) return page_map[address >> page_bits][address];
    }
    return address >> 8;
}

// Mapper services

void Nes_Machine::map_cpu_pages(uint32_t address, uint32_t size, const uint8_t* mem) {
    map_code(address, size, mem);
    if (size) cheats_.pages_mapped(*this, address >> page_bits, (address + size - 1) >> page_bits);
}

uint8_t* Nes_Machine::ram_byte(uint32_t address) {
    address &= 0xFFFF;
    if (address < 0x2000) return &work_ram[address & 0x7FF];
    if (address >= 0x6000 && address < 0x8000 && save_ram_size_ > 0)
        return &save_ram[save_ram_offset + (address & save_ram_mask)];
    return nullptr;
}

// RAM codes rewrite their byte before the frame runs. Cartridge RAM is held
// only while the CPU can read it: the board fills it anew when it enables
// it, and a snapshot carries it only from then on.
void Nes_Machine::hold_cheat_ram() {
    const cheat_set_t& codes = cheats_.codes();
    for (uint32_t i = 0; i < codes.count; i++) {
        const cheat_code_t& c = codes.codes[i];
        if (c.address >= 0x8000 || (c.address >= 0x2000 && !save_ram_readable)) continue;
        uint8_t* byte = ram_byte(c.address);
        if (byte && (!(c.flags & cheat_compare) || *byte == c.compare)) *byte = c.value;
    }
}

void Nes_Machine::set_save_ram_mode(bool enabled, bool read_only) {
    save_ram_writable = false;
    if (enabled && save_ram_size_ > 0) {
        if (!save_ram_used) {
            save_ram_used = true;
            std::memset(save_ram, 0xFF, size_t(save_ram_size_));
        }
        save_ram_readable = true;
        save_ram_writable = !read_only;
        map_save_ram();
    } else {
        save_ram_readable = false;
        map_unmapped(0x6000, 0x2000);
    }
}

void Nes_Machine::set_save_ram_bank(int bank) {
    int32_t offset = 0;
    if (save_ram_size_ > default_save_ram_size)
        offset =
            floor_mod(bank * default_save_ram_size, save_ram_size_) & ~(default_save_ram_size - 1);
    if (offset == save_ram_offset) return;
    save_ram_offset = offset;
    if (save_ram_readable) map_save_ram();
}

void Nes_Machine::hold_board_ram() {
    if (save_ram_used) return;
    set_save_ram_mode(true, false);
    set_save_ram_mode(false, false);
}

// The code pages of $6000-$7FFF at the RAM's bank, repeating a RAM smaller
// than 8 KB in whole pages (approximation: below one page, the page shows
// the bytes after the RAM too).
void Nes_Machine::map_save_ram() {
    for (uint32_t a = 0; a < 0x2000; a += page_size)
        map_code(0x6000 + a, page_size,
                 save_ram + save_ram_offset + (a & save_ram_mask & ~(page_size - 1)));
}

void Nes_Machine::map_unmapped(uint32_t address, uint32_t size) {
    for (uint32_t a = address; a < address + size; a += page_size)
        map_code(a, page_size, open_bus_page);
}

void Nes_Machine::mark_prg_at_6000() {
    save_ram_readable = false;
    save_ram_writable = false;
    prg_at_6000 = true;
}

// Routing works on whole pages, so a small range also routes its neighbours in the page. The
// mapper must turn down addresses that are not its own, with a negative read result or a false
// claim_write.
void Nes_Machine::route_to_mapper(uint32_t address, uint32_t size, bool reads, bool writes) {
    uint32_t first = address >> page_bits;
    uint32_t last = (address + size - 1) >> page_bits;
    for (uint32_t p = first; p <= last && p < uint32_t(page_count); p++) {
        read_routed[p] |= reads;
        write_routed[p] |= writes;
    }
}

// Interrupts and events

void Nes_Machine::advance_clock_base(cpu_time_t n) {
    clock_base += n;
    shift_times(n);
    status_shortcut_end -= n;
}

void Nes_Machine::interrupt(uint32_t vector) {
    uint32_t pc = r.pc;
    uint8_t s = uint8_t(r.sp);
    // s is a byte, so the stack wraps inside its page: starting from 0x01, the three pushes land
    // at 0x101, 0x100 and 0x1FF.
    work_ram[0x100 | s] = uint8_t(pc >> 8);
    s--;
    work_ram[0x100 | s] = uint8_t(pc);
    s--;
    work_ram[0x100 | s] = uint8_t((r.status & ~flag_b) | 0x20);
    s--;
    r.sp = (r.sp & ~0xFFu) | s;
    advance_clock_base(7);
    r.status |= flag_i;
    r.pc = code_byte(vector) | (code_byte(vector + 1) << 8);
}

int Nes_Machine::dmc_fetch(void* self, int address) {
    Nes_Machine& m = *static_cast<Nes_Machine*>(self);
    int result = m.code_byte(uint32_t(address) & 0xFFFF);
    m.advance_clock_base(4);
    return result;
}

void Nes_Machine::irq_changed_callback(void* self) {
    static_cast<Nes_Machine*>(self)->irq_timing_changed();
}

void Nes_Machine::irq_timing_changed() {
    // Both sources report in frame time; the earlier one counts, and the next line makes it
    // relative to the CPU's clock.
    cpu_time_t irq = std::min(apu->first_irq_time(), mapper_->irq_due_time(access_time + 1));
    irq_time = irq - clock_base - 1;
    update_stop_time();
}

cpu_time_t Nes_Machine::next_event_time(cpu_time_t present) {
    cpu_time_t b = ppu_.vblank_due;
    if (present >= b) {
        // Catching up the lines can move vblank_due, so it is read again afterwards.
        if (access_time > ppu_.next_line_event) ppu_.catch_up_lines(access_time);
        b = ppu_.vblank_due;
    }
    b = std::min(b, apu->dmc_fetch_due() + 1);
    return std::min(b, cpu_time_t(ppu_.nmi_due));
}

void Nes_Machine::event_timing_changed() {
    end_time = next_event_time(access_time + 1) - clock_base - 1;
    update_stop_time();
}

// Frame loop

cpu_time_t Nes_Machine::run_frame() {
    int last_exit = 0;
    int extra_runs = 0;
    for (;;) {
        // Overdue DMC fetches steal clocks by moving clock_base, so they must run before the
        // present time is taken from it.
        apu->run_dmc(access_time + 1);
        access_time = clock_base;
        cpu_time_t present = clock_base + 1;

        if (present >= ppu_.vblank_due) {
            if (access_time > ppu_.next_line_event) ppu_.catch_up_lines(access_time);
            if (present >= ppu_.vblank_due) {
                if (ppu_.nmi_due <= present) {
                    // The frame ends with an NMI due.
                    if (ppu_.r.status & ppu_.r.control & 0x80) return present;
                    // The NMI is due, but the vblank flag or the enable bit is no longer set. It
                    // is taken within this frame, and the result includes its seven clocks.
                    interrupt(0xFFFA);
                    return present + 7;
                }
                if (extra_runs > 2) return present;
                if (last_exit != 1 && last_exit != 2) {
                    if (ppu_.nmi_due >= 0x10000) return present;
                    if (ppu_.r.status & ppu_.r.control & 0x80) return present;
                }
                extra_runs++;
            }
        }

        if (present >= ppu_.nmi_due) {
            ppu_.nmi_due = never;
            interrupt(0xFFFA);
            // The NMI has set I, so clearing last_exit keeps an IRQ from being taken on top of it
            // straight away.
            last_exit = 0;
        }

        cpu_time_t irq = std::min(apu->first_irq_time(), mapper_->irq_due_time(present));
        irq_time = irq - clock_base - 1;
        update_stop_time();
        if (present >= irq && (!(r.status & flag_i) || last_exit == 1)) {
            if (last_exit == 2) {
                // I was just cleared: one more instruction runs first.
                irq_time = present - clock_base;
                update_stop_time();
            } else {
                mapper_->advance_to(present);
                interrupt(0xFFFE);
            }
        }

        // Past vblank the burst gets an end of just 1 clock, because present is clock_base + 1.
        cpu_time_t target = extra_runs > 0 ? present + 1 : next_event_time(present);
        last_exit = run_cpu(target - clock_base - 1);
        advance_clock_base(clock_count);
    }
}

int Nes_Machine::run_cpu(cpu_time_t end) {
    if (tracer_) return cpu_run_traced(*this, end);
    return cpu_run(*this, end);
}

cpu_time_t Nes_Machine::advance_frame() {
    joypad_polls = 0;
    if (cheats_.active()) hold_cheat_ram();
    cpu_time_t start = ppu_.start_frame(timestamp);
    clock_base = start - 1;
    status_shortcut_end = 0;
    access_time = start - 1;

    cpu_time_t end = run_frame();

    apu->advance_to(end);
    access_time = clock_base;
    apu->advance_to(clock_base + 1);

    cpu_time_t t = access_time + 1;
    cpu_time_t length = ppu_.vblank_due;
    timestamp = uint32_t(ppu_.finish_frame(t));
    mapper_->finish_frame(t);
    apu->finish_frame(length);
    frames_run++;
    clocks_before_frame += length;
    access_time = 0;
    return length;
}

// Snapshots

void Nes_Machine::save_state(Nes_Snapshot* out) const {
    out->clear();
    out->timestamp = timestamp;
    out->frame = frames_run;
    out->has_timestamp = true;
    *out->cpu = r;
    out->has_cpu = true;
    *out->joypad = pads;
    out->has_joypad = true;
    apu->save_state(out->apu);
    out->has_apu = true;
    ppu_.save_state(out);
    std::memcpy(out->ram, work_ram, work_ram_size);
    out->has_ram = true;
    out->sram_size = 0;
    if (save_ram_used) {
        out->sram_size = std::min(save_ram_size_, out->sram_capacity);
        std::memcpy(out->sram, save_ram, size_t(out->sram_size));
    }
    out->mapper->count = 0;
    mapper_->save_state(out->mapper);
    out->has_mapper = true;
    if (cheats_.active() && out->cheats) {
        *out->cheats = cheats_.codes();
        out->has_cheats = true;
    }
}

void Nes_Machine::load_state(const Nes_Snapshot& in) {
    access_time = 0;
    if (in.has_timestamp) {
        // Only the low 16 bits ever carry a value; more would start the frame
        // hundreds of millions of clocks in.
        timestamp = in.timestamp & 0xFFFF;
    }
    ppu_.chroma_phase = 0;
    // The empty-slot marker, and any frame beyond it, is no frame a machine
    // reaches (that takes over 200 days at 60 frames a second): count from 0
    // instead, so that the count never runs into the 32-bit limit.
    frames_run = in.frame >= Nes_Snapshot::empty_frame ? 0 : in.frame;
    if (in.has_cpu) {
        r = *in.cpu;
        r.pc &= 0xFFFF;
        r.status &= ~(flag_b | 0x20);
    }
    if (in.has_joypad) pads = *in.joypad;
    if (in.has_apu) {
        apu->load_state(*in.apu);
        apu->finish_frame(-cpu_time_t((timestamp & 0xFFFF) / 3));
    } else {
        apu->reset(0);
    }
    ppu_.load_state(in);
    if (in.has_ram) std::memcpy(work_ram, in.ram, work_ram_size);
    save_ram_used = false;
    save_ram_offset = 0;
    if (in.sram_size != 0 && save_ram_size_ > 0) {
        save_ram_used = true;
        // A snapshot of less RAM (one of an older build) leaves the rest as
        // power-on does.
        const int32_t n = std::clamp<int32_t>(in.sram_size, 0, save_ram_size_);
        std::memcpy(save_ram, in.sram, size_t(n));
        std::memset(save_ram + n, 0xFF, size_t(save_ram_size_ - n));
        set_save_ram_mode(true, false);
    }
    if (in.has_mapper) mapper_->load_state(*in.mapper);
    // A snapshot without codes is one of a game played without any. Set
    // last, over the banks the board has just restored.
    set_cheats(in.has_cheats && in.cheats ? *in.cheats : cheat_set_t{});
}
