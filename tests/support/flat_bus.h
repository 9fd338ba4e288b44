// A CPU bus for tests and benchmarks: 64 KB of plain memory with the console's
// RAM mirroring at $0000-$1FFF, and page 32 ($10000-$107FF) showing the
// unmapped page's 0xF2 bytes. Every call into the bus can be recorded, so
// tests can tell the interpreter's fast paths from its bus accesses.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "core/cpu_run.h"
#include "core/nes_cpu.h"

class Flat_Bus : public Nes_Processor {
public:
    enum access_kind { read, write, status_read, vram_write };
    struct access_t {
        access_kind kind;
        uint32_t address;
        int data;
        cpu_time_t clock;
        bool operator==(const access_t&) const = default;
    };

    static constexpr uint8_t open_bus_byte = 0xF2;

    // mem[0-$7FF] is the work RAM; mem[$800-$801] are its slack bytes (the
    // mirrors make them unreachable otherwise); mem[$10000-$10001] is slack
    // for operands fetched at the very top of the address space.
    uint8_t mem[0x10000 + 2];
    uint8_t open_page[page_size + 2];

    bool recording = false;
    std::vector<access_t> accesses;
    // The $2002 fast path reads mem[$2002] before this clock count and
    // status_after from it on.
    cpu_time_t status_change_clock = never;
    uint8_t status_after = 0;
    // A port whose reads hold mem[timed_port] before this clock count and
    // timed_after from it on, like the sound unit's status; the clock of
    // every read of it, including those the idle watch passes over.
    uint32_t timed_port = 0x4015;
    cpu_time_t timed_change_clock = never;
    uint8_t timed_after = 0;
    std::vector<cpu_time_t> timed_reads;
    // Called on every bus_write after memory is updated, e.g. to move the
    // IRQ or stop time as a device would.
    std::function<void(Flat_Bus&, uint32_t address, int data, cpu_time_t clock)> on_write;

    typedef void (*tracer_t)(void* ctx, const Flat_Bus& bus, cpu_time_t clock);

    Flat_Bus() {
        std::memset(mem, 0, sizeof mem);
        mem[0x800] = mem[0x801] = open_bus_byte;
        mem[0x10000] = mem[0x10001] = open_bus_byte;
        std::memset(open_page, open_bus_byte, sizeof open_page);
        power_on(mem, open_page);
        map_code(0x2000, 0xE000, mem + 0x2000);
        // Times as a machine leaves them between runs.
        irq_time = never;
        end_time = never;
        idle_skip = true;
    }

    // Points the code pages of [address, address + size) at the unmapped page
    // while bus reads still see mem.
    void unmap_code(uint32_t address, uint32_t size) {
        for (uint32_t a = address; a < address + size; a += page_size)
            map_code(a, page_size, open_page);
    }

    void load(uint32_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) mem[address++ & 0xFFFF] = b;
    }
    void load(uint32_t address, const uint8_t* bytes, uint32_t size) {
        std::memcpy(mem + address, bytes, size);
    }

    int run(cpu_time_t end) { return cpu_run(*this, end); }

    // Bus interface used by the interpreter.
    int bus_read(uint32_t address, cpu_time_t clock) {
        int data = mem[map(address)];
        if (address == timed_port) {
            timed_reads.push_back(clock);
            if (clock >= timed_change_clock) data = timed_after;
        }
        if (recording) accesses.push_back({read, address, data, clock});
        return data;
    }
    void bus_write(uint32_t address, int data, cpu_time_t clock) {
        mem[map(address)] = uint8_t(data);
        if (recording) accesses.push_back({write, address, data, clock});
        if (on_write) on_write(*this, address, data, clock);
    }
    int read_status_fast(cpu_time_t clock) {
        if (recording || clock >= status_change_clock) [[unlikely]]
            return changed_status_read(clock);
        return mem[0x2002];
    }
    void write_vram_fast(int data) {
        if (recording) accesses.push_back({vram_write, 0x2007, data, 0});
    }
    uint8_t* cpu_ram() { return mem; }
    // Addresses $2000-$7FFF stand for devices; a recording wants every access.
    bool read_is_steady(uint32_t address) const {
        return !recording && (!(address & 0xE000) || address >= 0x8000);
    }
    cpu_time_t status_steady_end(cpu_time_t from) const {
        return recording || from >= status_change_clock ? from : status_change_clock;
    }
    cpu_time_t read_steady_end(uint32_t address, cpu_time_t from) const {
        if (recording || address != timed_port || from >= timed_change_clock) return from;
        return timed_change_clock;
    }
    void reads_passed_over(uint32_t address, cpu_time_t first, cpu_time_t period,
                           cpu_time_t count) {
        for (cpu_time_t k = 0; k < count; k++) timed_reads.push_back(first + k * period);
    }

    tracer_t tracer() const { return tracer_; }
    void* tracer_context() const { return tracer_ctx; }
    void set_tracer(tracer_t tracer, void* ctx) {
        tracer_ = tracer;
        tracer_ctx = ctx;
    }

private:
    [[gnu::noinline]] int changed_status_read(cpu_time_t clock) {
        int data = clock < status_change_clock ? mem[0x2002] : status_after;
        if (recording) accesses.push_back({status_read, 0x2002, data, clock});
        return data;
    }

    // $0000-$1FFF and the indexed addresses past $FFFF land in the 2 KB RAM,
    // as on the console.
    static uint32_t map(uint32_t address) {
        return (address & 0xE000) ? (address & 0xFFFF) : (address & 0x7FF);
    }

    tracer_t tracer_ = nullptr;
    void* tracer_ctx = nullptr;
};
