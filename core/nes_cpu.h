// The console's 6502 without decimal arithmetic. The register file, code map
// and times lie at the start of the machine; the interpreter itself is the
// template cpu_run() in core/cpu_run.h, instantiated by the machine (and by the
// tests on a flat-memory bus) so that bus accesses are direct calls.
#pragma once

#include "core/nes_types.h"
#include "io/nes_state.h"

class Nes_Processor {
public:
    enum { page_bits = 11, page_size = 1 << page_bits, page_count = 33 };

    // page_map[a >> 11][a] is the byte at CPU address a (pointers are biased by
    // the page's start). Page 32 covers $10000-$107FF, reached only by running
    // or indexing past $FFFF.
    const uint8_t* page_map[page_count];

    // All five are clock counts relative to the machine's clock_base.
    cpu_time_t stop_time;       // the interpreter leaves its loop here: run_stop_time(), or
                                // idle_check_time when that is earlier
    cpu_time_t clock_count;     // clocks used since the start of the current run
    cpu_time_t irq_time;        // when an IRQ can be taken, or never
    cpu_time_t end_time;        // what run() was given
    cpu_time_t idle_check_time; // when the run next looks for a waiting loop, or never

    cpu_state_t r;

    // Waiting loops are recognised and their iterations passed over in one
    // step (core/cpu_idle.h). Off, the run is the plain interpreter.
    bool idle_skip;
    int64_t idle_clocks_skipped; // clocks passed over that way since power-on

    enum {
        flag_n = 0x80,
        flag_v = 0x40,
        flag_b = 0x10,
        flag_d = 0x08,
        flag_i = 0x04,
        flag_z = 0x02,
        flag_c = 0x01
    };

    // Registers 0, times cleared, pages 0-3 at the work RAM mirrors and 4-32 at
    // the unmapped page.
    void power_on(const uint8_t* work_ram, const uint8_t* open_bus_page);

    // Code fetches from address .. address + size (both whole 2 KB pages)
    // read mem from its first byte on.
    void map_code(uint32_t address, uint32_t size, const uint8_t* mem);

    // Where the run ends: the IRQ time if earlier and I clear, else the end time.
    cpu_time_t run_stop_time() const {
        return (irq_time < end_time && !(r.status & flag_i)) ? irq_time : end_time;
    }
    void update_stop_time() {
        cpu_time_t t = run_stop_time();
        stop_time = t < idle_check_time ? t : idle_check_time;
    }

    // Moves the relative times back by n (the machine advanced clock_base).
    void shift_times(cpu_time_t n) {
        stop_time -= n;
        end_time -= n;
        irq_time -= n;
        idle_check_time -= n;
    }

    // The page_map form of memory that address maps to mem[0]: biased by the
    // address, computed on integers to keep the pointer arithmetic out of the
    // compiler's bounds checks.
    static const uint8_t* biased(const uint8_t* mem, uint32_t address) {
        return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(mem) - address);
    }

    // Byte at address through the code map, without device side effects.
    uint8_t code_byte(uint32_t address) const { return page_map[address >> page_bits][address]; }
};
