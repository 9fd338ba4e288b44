// A machine with a cartridge built in memory, for board tests. Every PRG byte
// holds the number of the 2 KB ROM page it lies in (modulo 256) and every CHR
// byte the number of its 1 KB bank, so that a program can tell the banks
// apart; the bank getters below look at where the maps point.
#pragma once

#include <array>
#include <initializer_list>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/mappers/nes_mapper.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"
#include "io/data_reader.h"
#include "io/nes_state.h"

// One CPU write, for tables of the writes a case makes.
struct bus_write_t {
    uint32_t address;
    uint8_t data;
};

class Mapper_Board {
public:
    enum : uint32_t {
        vertical = Nes_Cartridge::flag_vertical_mirroring,
        battery = Nes_Cartridge::flag_battery,
        four_screen = Nes_Cartridge::flag_four_screen,
    };

    // prg_size and chr_size in bytes (chr_size 0: CHR RAM); header_flags holds
    // the low bits of header byte 6. Returns the machine's load error.
    emu_error_t load(int mapper, int32_t prg_size, int32_t chr_size, uint32_t header_flags = 0) {
        if (emu_error_t err = prepare(mapper, prg_size, chr_size, header_flags)) return err;
        return insert();
    }
    // The cartridge alone, so that a test can place a program in it first.
    emu_error_t prepare(int mapper, int32_t prg_size, int32_t chr_size, uint32_t header_flags = 0) {
        if (emu_error_t err = cart.grow_prg(prg_size)) return err;
        if (emu_error_t err = cart.grow_chr(chr_size)) return err;
        for (int32_t i = 0; i < prg_size; i++) cart.prg()[i] = uint8_t(i >> 11);
        for (int32_t i = 0; i < chr_size; i++) cart.chr()[i] = uint8_t(i >> 10);
        cart.set_flags((uint32_t(mapper & 0xF0) << 8) | (uint32_t(mapper & 0x0F) << 4) |
                       (header_flags & 0x0F));
        return nullptr;
    }
    // As prepare, from an NES 2.0 header naming a submapper and the RAM sizes
    // (each 0, or 128 bytes and up, a power of two).
    emu_error_t prepare_nes2(int mapper, int submapper, int32_t prg_size, int32_t chr_size,
                             const Nes_Cartridge::ram_sizes_t& ram, uint32_t header_flags = 0) {
        auto nibble = [](int32_t size) {
            int n = 0;
            while (size > 64 << n) n++;
            return size > 0 ? n : 0;
        };
        std::vector<uint8_t> image = {
            'N',
            'E',
            'S',
            0x1A,
            uint8_t(prg_size / 16384),
            uint8_t(chr_size / 8192),
            uint8_t((mapper & 0x0F) << 4 | (header_flags & 0x0F)),
            uint8_t((mapper & 0xF0) | 0x08),
            uint8_t((mapper >> 8 & 0x0F) | submapper << 4),
            uint8_t((prg_size / 16384) >> 8 | ((chr_size / 8192) >> 8) << 4),
            uint8_t(nibble(ram.prg_ram) | nibble(ram.prg_nvram) << 4),
            uint8_t(nibble(ram.chr_ram) | nibble(ram.chr_nvram) << 4),
            0,
            0,
            0,
            0};
        for (int32_t i = 0; i < prg_size; i++) image.push_back(uint8_t(i >> 11));
        for (int32_t i = 0; i < chr_size; i++) image.push_back(uint8_t(i >> 10));
        cart.clear();
        Mem_File_Reader in(image.data(), int32_t(image.size()));
        return cart.read_image(in);
    }
    emu_error_t insert() { return machine.load_cartridge(&cart); }
    // Copies bytes into the last 8 KB of PRG at CPU address ($E000-$FFFF).
    void put_last_bank(uint32_t address, std::initializer_list<uint8_t> bytes) {
        uint8_t* at = cart.prg() + cart.prg_size() - 0x2000 + (address - 0xE000);
        for (uint8_t b : bytes) *at++ = b;
    }

    // A CPU access at frame time time.
    void write(uint32_t address, int data, cpu_time_t time) {
        machine.bus_write(address, data, time - machine.clock_base);
    }
    int read(uint32_t address, cpu_time_t time = 0) {
        return machine.bus_read(address, time - machine.clock_base);
    }
    // Without a time, writes come one clock apart from frame time 0 on, as
    // instructions make them (MMC1 ignores the second of two at one time).
    void write(uint32_t address, int data) { write(address, data, next_write_time++); }
    // The writes in order, all at time; without a time, one clock apart.
    void apply(const std::vector<bus_write_t>& writes, cpu_time_t time) {
        for (const bus_write_t& w : writes) write(w.address, w.data, time);
    }
    void apply(const std::vector<bus_write_t>& writes) {
        for (const bus_write_t& w : writes) write(w.address, w.data);
    }

    // Number of the 2^bits-byte PRG bank mapped at CPU address, or -1 when
    // the pages there are not one whole bank in order.
    int prg_bank(uint32_t address, int bits) const {
        int first = prg_page(address);
        int pages = 1 << (bits - 11);
        if (first < 0 || first % pages != 0) return -1;
        for (int i = 1; i < pages; i++)
            if (prg_page(address + uint32_t(i) * 0x800) != first + i) return -1;
        return first / pages;
    }
    // Number of the 2 KB PRG page the code map shows at CPU address (where
    // the page's bytes lie in the ROM, so that images of more than 256 pages
    // are told apart too), or -1 when it is not PRG.
    int prg_page(uint32_t address) const {
        const uint8_t* at = &machine.page_map[address >> 11][address & ~0x7FFu];
        if (at < cart.prg() || at >= cart.prg() + cart.prg_size()) return -1;
        return int((at - cart.prg()) >> 11);
    }

    // The 8 KB PRG banks at $8000, $A000, $C000 and $E000.
    std::array<int, 4> prg_banks_8k() const {
        return {prg_bank(0x8000, 13), prg_bank(0xA000, 13), prg_bank(0xC000, 13),
                prg_bank(0xE000, 13)};
    }

    // CHR offset seen at PPU address ($0000-$1FFF).
    int32_t chr_offset(uint32_t address) const {
        int slot = int(address >> 10) & 7;
        return machine.ppu().chr_pages[slot] + slot * 0x400;
    }
    // Number of the 2^bits-byte CHR bank mapped at PPU address, or -1.
    int chr_bank(uint32_t address, int bits) const {
        int32_t first = chr_offset(address);
        int slots = 1 << (bits - 10);
        if (first % (slots * 0x400) != 0) return -1;
        for (int i = 1; i < slots; i++)
            if (chr_offset(address + uint32_t(i) * 0x400) != first + i * 0x400) return -1;
        return first >> bits;
    }

    // The 1 KB CHR banks of the eight slots.
    std::array<int, 8> chr_banks_1k() const {
        std::array<int, 8> banks;
        for (int i = 0; i < 8; i++) banks[size_t(i)] = chr_bank(uint32_t(i) * 0x400, 10);
        return banks;
    }

    // Nametable RAM page of each of the four slots.
    std::array<int, 4> nametable_pages() const {
        std::array<int, 4> pages;
        const Nes_Picture_Unit& ppu = machine.ppu();
        for (int i = 0; i < 4; i++) pages[i] = int(ppu.nt_pages[i] - ppu.nametable_ram()) / 0x400;
        return pages;
    }

    mapper_regs_t save_regs() {
        mapper_regs_t regs;
        std::memset(&regs, 0, sizeof regs);
        machine.mapper()->save_state(&regs);
        return regs;
    }
    void load_regs(const mapper_regs_t& regs) { machine.mapper()->load_state(regs); }

    Nes_Cartridge cart;
    Nes_Machine machine;
    cpu_time_t next_write_time = 0; // of the next write given without a time
};

typedef std::array<int, 4> nt_layout_t;
constexpr nt_layout_t nt_horizontal = {0, 0, 1, 1};
constexpr nt_layout_t nt_vertical = {0, 1, 0, 1};
constexpr nt_layout_t nt_single_0 = {0, 0, 0, 0};
constexpr nt_layout_t nt_single_1 = {1, 1, 1, 1};
constexpr nt_layout_t nt_four = {0, 1, 2, 3};

inline mapper_regs_t mapper_record(std::initializer_list<uint8_t> bytes) {
    mapper_regs_t regs;
    std::memset(&regs, 0, sizeof regs);
    regs.count = uint32_t(bytes.size());
    if (bytes.size()) std::memcpy(regs.data, bytes.begin(), bytes.size());
    return regs;
}
