// A cheat device between the cartridge and the console, as the Game Genie and
// the Pro Action Replay are: codes that change what the CPU reads from the
// cartridge at one address (while the cartridge shows a given byte there,
// when the code has a compare value), and codes that hold a RAM byte.
//
// Cartridge reads are patched without touching the interpreter or the bus:
// a code page of $8000-$FFFF that holds a patched address shows a copy of
// what the board maps there, with the codes applied, and the copy is made
// anew whenever the board maps that page again. So the compare value is
// checked against the bank the board shows at the time, and without codes
// nothing costs anything. The RAM codes are the machine's to apply
// (Nes_Machine::advance_frame).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/nes_cpu.h"
#include "io/nes_state.h"

class Cheat_Device {
public:
    enum {
        first_rom_page = 0x8000 >> Nes_Processor::page_bits,
        rom_pages = 16,
        // A page and the two bytes after it, which an operand fetched at the
        // page's end reads through the same page pointer.
        copy_size = Nes_Processor::page_size + 2,
    };
    static constexpr size_t storage_size = size_t(rom_pages) * copy_size;

    // Room for the page copies, storage_size bytes, kept by the caller.
    void attach(uint8_t* storage) { copies = storage; }

    // Takes the valid codes of `codes` (at most max_codes) in their order:
    // pages that showed copies show what the board maps there again, then
    // every page that holds a patched address shows a fresh copy.
    void set_codes(const cheat_set_t& codes, Nes_Processor& cpu);
    const cheat_set_t& codes() const { return codes_; }
    bool active() const { return codes_.count != 0; }

    // The board has just pointed code pages first .. last (CPU page numbers)
    // at its memory: the patched ones among them are copied anew.
    void pages_mapped(Nes_Processor& cpu, uint32_t first, uint32_t last) {
        if (patched_pages) copy_pages(cpu, first, last);
    }
    // Every patched page copied anew from what its page pointer shows,
    // after the code map was set up from scratch (power-on).
    void refresh(Nes_Processor& cpu) { pages_mapped(cpu, first_rom_page, first_rom_page + 15); }

private:
    cheat_set_t codes_ = {};
    uint8_t* copies = nullptr;
    uint32_t patched_pages = 0; // bit n: CPU page first_rom_page + n shows its copy
    // What the board maps at each ROM page, in page_map's biased form; only
    // meaningful for the patched pages.
    const uint8_t* sources[rom_pages] = {};

    void copy_pages(Nes_Processor& cpu, uint32_t first, uint32_t last);
    const uint8_t* copy_of(int n) const { return copies + size_t(n) * copy_size; }
};
