#include "core/mappers/nes_mapper.h"

#include <algorithm>
#include <cstring>

#include "core/nes_cartridge.h"
#include "core/nes_machine.h"

namespace {

// reg_block of a board without registers; reg_block_size 0 keeps it untouched.
uint8_t no_registers[1];

} // namespace

Nes_Mapper::Nes_Mapper() : reg_block(no_registers) {}

Nes_Mapper::~Nes_Mapper() {}

// The order matters: base_power_on zeroes the record, so the board's own values must come after it
// and the rebuild last.
void Nes_Mapper::reset() {
    base_power_on();
    power_on_registers();
    rebuild_banks();
}

void Nes_Mapper::save_state(mapper_regs_t* out) const {
    out->count = uint32_t(reg_block_size);
    std::memcpy(out->data, reg_block, size_t(reg_block_size));
}

// The default restore_registers already rebuilds, so rebuild_banks can run twice here and must
// give the same result when repeated.
void Nes_Mapper::load_state(const mapper_regs_t& in) {
    base_power_on();
    restore_registers(in);
    rebuild_banks();
}

int Nes_Mapper::read(cpu_time_t, uint32_t) {
    return -1;
}

bool Nes_Mapper::claim_write(cpu_time_t, uint32_t, int) {
    return false;
}

cpu_time_t Nes_Mapper::irq_due_time(cpu_time_t) {
    return no_irq;
}

void Nes_Mapper::advance_to(cpu_time_t) {}

void Nes_Mapper::finish_frame(cpu_time_t) {}

int Nes_Mapper::sound_channel_count() const {
    return 0;
}

void Nes_Mapper::route_channel(int, Bandlimited_Buffer*) {}

void Nes_Mapper::set_treble_filter(const Bandlimited_Eq&) {}

void Nes_Mapper::on_a12_rise() {}

void Nes_Mapper::on_pattern_fetch(uint32_t) {}

void Nes_Mapper::adjust_background_tiles(int, background_tile_t*) {}

void Nes_Mapper::restore_registers(const mapper_regs_t& in) {
    copy_registers(in);
    rebuild_banks();
}

void Nes_Mapper::copy_registers(const mapper_regs_t& in) {
    // Clearing first makes registers beyond the end of a shorter record read as 0 instead of
    // keeping old values.
    std::memset(reg_block, 0, size_t(reg_block_size));
    uint32_t n = std::min(in.count, uint32_t(reg_block_size));
    std::memcpy(reg_block, in.data, n);
}

void Nes_Mapper::power_on_registers() {}

int32_t Nes_Mapper::chr_ram_size() const {
    const Nes_Cartridge::ram_sizes_t& ram = cartridge->ram_sizes();
    const int32_t given = std::max(ram.chr_ram, 0) + std::max(ram.chr_nvram, 0);
    if (given <= 0) return chr_ram_bytes;
    // As much as the picture unit holds.
    return std::clamp<int32_t>(given, 0x2000, 0x8000);
}

int32_t Nes_Mapper::work_ram_size() const {
    const Nes_Cartridge::ram_sizes_t& ram = cartridge->ram_sizes();
    if (!cartridge->nes2()) return 0x2000;
    return std::max(ram.prg_ram, 0) + std::max(ram.prg_nvram, 0);
}

// Bank functions

void Nes_Mapper::select_prg(uint32_t address, int bits, int bank) {
    int32_t count = cartridge->prg_mapped_size() >> bits;
    if (count == 0 && bits > Nes_Machine::page_bits) {
        // Bank larger than the whole ROM: the board's upper address lines reach
        // nothing, so the ROM shows up repeated in each half. (Each half holds
        // at most one bank, so the bank number no longer matters.)
        uint32_t half = 1u << (bits - 1);
        select_prg(address, bits - 1, 0);
        select_prg(address + half, bits - 1, 0);
        return;
    }
    if (count == 0) count = 1; // less than one page of PRG: the buffer has room for it
    bank = floor_mod(bank, count);
    const uint32_t size = 1u << bits;
    const int32_t offset = bank << bits;
    const int32_t rom = cartridge->prg_size();
    if (offset + int32_t(size) <= rom || rom < Nes_Machine::page_size) {
        machine->map_cpu_pages(address, size, cartridge->prg() + offset);
    } else {
        // Past the end of a ROM of another size than a power of two: its
        // smaller chips again, page by page.
        for (uint32_t p = 0; p < size; p += Nes_Machine::page_size)
            machine->map_cpu_pages(address + p, Nes_Machine::page_size,
                                   cartridge->prg() +
                                       Nes_Cartridge::rom_offset(offset + int32_t(p), rom));
    }
    if (address < 0x8000 && address + size > 0x6000) machine->mark_prg_at_6000();
}

Nes_Picture_Unit& Nes_Mapper::ppu_for_chr_change() {
    Nes_Picture_Unit& ppu = machine->ppu();
    // Sprites already drawn must still see the old patterns.
    if (machine->access_time > ppu.next_sprite_event) ppu.catch_up_sprites(machine->access_time);
    return ppu;
}

void Nes_Mapper::select_chr(uint32_t address, int bits, int bank) {
    select_chr(Nes_Picture_Unit::chr_for_access, address, bits, bank);
}

void Nes_Mapper::select_chr(int table, uint32_t address, int bits, int bank) {
    Nes_Picture_Unit& ppu = ppu_for_chr_change();
    int32_t chr_size = has_chr_rom() ? cartridge->chr_mapped_size() : chr_ram_size();
    int32_t count = chr_size >> bits;
    if (count > 0) bank = floor_mod(bank, count);
    const uint32_t size = 1u << bits;
    const int32_t offset = bank << bits;
    const int32_t rom = cartridge->chr_size();
    const auto pages = Nes_Picture_Unit::chr_table(table);
    if (!has_chr_rom() || offset + int32_t(size) <= rom || rom < 0x400) {
        ppu.select_chr(pages, address, size, offset);
    } else {
        // As select_prg, by 1 KB.
        for (uint32_t p = 0; p < size; p += 0x400)
            ppu.select_chr(pages, address + p, 0x400,
                           Nes_Cartridge::rom_offset(offset + int32_t(p), rom));
    }
}

void Nes_Mapper::blank_chr(uint32_t address, int bits) {
    ppu_for_chr_change().blank_chr(address, 1u << bits);
}

// The offset is in bytes and is not wrapped here, unlike the bank number in select_chr.
void Nes_Mapper::select_chr_1k_at(uint32_t address, int32_t offset) {
    ppu_for_chr_change().select_chr(address, 0x400, offset);
}

// The picture unit draws the lines due before it switches nametables.
void Nes_Mapper::set_nametable_layout(int p0, int p1, int p2, int p3) {
    machine->ppu().set_nametable_pages(p0, p1, p2, p3);
}

// Rows follow the mirroring enum, columns the slots from $2000 to $2C00.
const uint8_t Nes_Mapper::mirroring_mode_pages[4][4] = {
    {0, 1, 0, 1},
    {0, 0, 1, 1},
    {0, 0, 0, 0},
    {1, 1, 1, 1},
};

void Nes_Mapper::set_mirroring_mode(int mode) {
    const uint8_t* p = mirroring_mode_pages[mode & 3];
    set_nametable_layout(p[0], p[1], p[2], p[3]);
}

void Nes_Mapper::set_nametable_chr(int slot, int bank) {
    machine->ppu().set_nametable_rom(slot, bank << 10);
}

void Nes_Mapper::irq_timing_changed() {
    machine->irq_timing_changed();
}

void Nes_Mapper::picture_lines_due() {
    Nes_Picture_Unit& ppu = machine->ppu();
    if (machine->access_time > ppu.next_line_event) ppu.catch_up_lines(machine->access_time);
}

void Nes_Mapper::base_power_on() {
    // Four-screen takes precedence over the vertical mirroring flag.
    if (header_four_screen())
        set_nametable_layout(0, 1, 2, 3);
    else if (header_vertical_mirroring())
        set_nametable_layout(0, 1, 0, 1);
    else
        set_nametable_layout(0, 0, 1, 1);
    select_chr(0, 13, 0);
    select_prg(0x8000, 14, 0);
    // With a single 16 KB bank, -1 wraps to 0 and both halves show the same PRG.
    select_prg(0xC000, 14, -1);
    machine->route_to_mapper(0x8000, 0x8000, false, true);
    std::memset(reg_block, 0, size_t(reg_block_size));
}

int Nes_Mapper::submapper() const {
    return cartridge->submapper();
}

bool Nes_Mapper::header_vertical_mirroring() const {
    return (cartridge->flags() & Nes_Cartridge::flag_vertical_mirroring) != 0;
}

bool Nes_Mapper::header_four_screen() const {
    return (cartridge->flags() & Nes_Cartridge::flag_four_screen) != 0;
}

bool Nes_Mapper::has_chr_rom() const {
    return cartridge->chr_size() != 0;
}
