#include "core/cheat_device.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace {

constexpr uint32_t page_size = Nes_Processor::page_size;

// Whether code c lands in the copy of the page that starts at `start`,
// slack bytes included.
bool in_copy(const cheat_code_t& c, uint32_t start) {
    return c.address >= 0x8000 && c.address >= start && c.address < start + Cheat_Device::copy_size;
}

} // namespace

void Cheat_Device::set_codes(const cheat_set_t& codes, Nes_Processor& cpu) {
    // Back to what the board maps, so that the new copies start from it.
    for (int n = 0; n < rom_pages; n++) {
        const uint32_t p = uint32_t(first_rom_page + n);
        if ((patched_pages >> n & 1) &&
            cpu.page_map[p] == Nes_Processor::biased(copy_of(n), p * page_size))
            cpu.page_map[p] = sources[n];
    }
    patched_pages = 0;
    codes_.count = 0;
    const uint32_t count = std::min<uint32_t>(codes.count, cheat_set_t::max_codes);
    for (uint32_t i = 0; i < count; i++) {
        cheat_code_t c = codes.codes[i];
        if (!cheat_code_valid(c)) continue;
        c.reserved = 0;
        codes_.codes[codes_.count++] = c;
    }
    if (!copies) return;
    uint32_t wanted = 0;
    for (uint32_t i = 0; i < codes_.count; i++) {
        const cheat_code_t& c = codes_.codes[i];
        if (c.address < 0x8000) continue;
        const int n = (c.address >> Nes_Processor::page_bits) - first_rom_page;
        wanted |= 1u << n;
        // An operand at the end of the page before reads this address too.
        if (n > 0 && (c.address & (page_size - 1)) < copy_size - page_size) wanted |= 1u << (n - 1);
    }
    patched_pages = wanted;
    refresh(cpu);
}

void Cheat_Device::copy_pages(Nes_Processor& cpu, uint32_t first, uint32_t last) {
    first = std::max<uint32_t>(first, first_rom_page);
    last = std::min<uint32_t>(last, first_rom_page + rom_pages - 1);
    for (uint32_t p = first; p <= last; p++) {
        const int n = int(p) - first_rom_page;
        if (!(patched_pages >> n & 1)) continue;
        const uint32_t start = p * page_size;
        uint8_t* copy = copies + size_t(n) * copy_size;
        const uint8_t* shown_copy = Nes_Processor::biased(copy, start);
        // A page still showing its copy keeps the source it was made from.
        if (cpu.page_map[p] != shown_copy) sources[n] = cpu.page_map[p];
        std::memcpy(copy, sources[n] + start, copy_size);
        // Several codes on one address: the first whose compare holds wins,
        // each compared with what the cartridge shows.
        std::bitset<copy_size> taken;
        for (uint32_t i = 0; i < codes_.count; i++) {
            const cheat_code_t& c = codes_.codes[i];
            if (!in_copy(c, start)) continue;
            const uint32_t at = c.address - start;
            if (taken[at] || ((c.flags & cheat_compare) && copy[at] != c.compare)) continue;
            taken[at] = true;
            copy[at] = c.value;
        }
        cpu.page_map[p] = shown_copy;
    }
}
