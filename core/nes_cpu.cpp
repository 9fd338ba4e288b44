#include "core/nes_cpu.h"

#include <cstdint>

void Nes_Processor::power_on(const uint8_t* work_ram, const uint8_t* open_bus_page) {
    r = cpu_state_t{};
    clock_count = 0;
    stop_time = 0;
    irq_time = never;
    end_time = never;
    idle_check_time = never;
    idle_clocks_skipped = 0;
    for (int p = 0; p < 4; p++) page_map[p] = biased(work_ram, uint32_t(p) * page_size);
    for (int p = 4; p < page_count; p++)
        page_map[p] = biased(open_bus_page, uint32_t(p) * page_size);
}

void Nes_Processor::map_code(uint32_t address, uint32_t size, const uint8_t* mem) {
    const uint8_t* base = biased(mem, address);
    uint32_t first = address >> page_bits;
    uint32_t last = (address + size) >> page_bits;
    for (uint32_t p = first; p < last && p < uint32_t(page_count); p++) page_map[p] = base;
}
