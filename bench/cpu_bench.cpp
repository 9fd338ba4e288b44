// Interpreter speed on the flat test bus. The console needs 1.79 million
// clocks per second; the counters report emulated clocks and instructions per
// second of host time. Ordinary code must not pay for the watch for waiting
// loops; the waiting loops are measured with it (1) and without (0).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "core/cpu_run.h"
#include "tests/support/flat_bus.h"

namespace {

// A typical game inner loop: RAM and ROM loads through the fast paths, zero
// page arithmetic, stores to RAM, a read-modify-write, compares and a taken
// branch. Every index starts at a page's start, so no access crosses a page
// and every pass takes the same clocks.
constexpr uint8_t ram_loop[] = {
    0xBD, 0x00, 0x03, // LDA $0300,X   4
    0x65, 0x10,       // ADC $10       3
    0x85, 0x11,       // STA $11       3
    0xB9, 0x00, 0x90, // LDA $9000,Y   4
    0x49, 0x5A,       // EOR #$5A      2
    0x9D, 0x00, 0x04, // STA $0400,X   5
    0xE8,             // INX           2
    0xC8,             // INY           2
    0x06, 0x12,       // ASL $12       5
    0x6A,             // ROR A         2
    0xC5, 0x13,       // CMP $13       3
    0x18,             // CLC           2
    0x90, 0x00,       // BCC +0        3
    0xB1, 0x20,       // LDA ($20),Y   5
    0x91, 0x22,       // STA ($22),Y   6
    0x4C, 0x00, 0x80, // JMP $8000     3
};

// Device traffic: the status fast path and stores and loads through the bus.
constexpr uint8_t io_loop[] = {
    0xAD, 0x02, 0x20, // LDA $2002     4
    0x8D, 0x00, 0x40, // STA $4000     4
    0xAE, 0x16, 0x40, // LDX $4016     4
    0x8D, 0x07, 0x20, // STA $2007     4
    0xEE, 0x00, 0x60, // INC $6000     6
    0x4C, 0x00, 0x80, // JMP $8000     3
};

void setup(Flat_Bus& bus, const uint8_t* code, uint32_t size) {
    bus.load(0x8000, code, size);
    bus.load(0x0020, {0x00, 0x05, 0x00, 0x06}); // pointers $0500 and $0600
    bus.r.pc = 0x8000;
    bus.r.sp = 0xFD;
}

// Waiting loops: a JMP to itself, a zero-page flag, a status poll.
constexpr uint8_t jmp_wait[] = {0x4C, 0x00, 0x80};
constexpr uint8_t flag_wait[] = {0xA5, 0x30, 0xF0, 0xFC};
constexpr uint8_t status_wait[] = {0x2C, 0x02, 0x20, 0x10, 0xFB};

// Instructions per clock of one pass, counted by single steps.
double instructions_per_clock(const uint8_t* code, uint32_t size) {
    Flat_Bus bus;
    setup(bus, code, size);
    int instructions = 0;
    int64_t clocks = 0;
    do {
        bus.run(1);
        instructions++;
        clocks += bus.clock_count;
    } while (bus.r.pc != 0x8000);
    return double(instructions) / double(clocks);
}

void run_loop(benchmark::State& state, const uint8_t* code, uint32_t size, bool idle_skip = true) {
    double ratio = instructions_per_clock(code, size);
    Flat_Bus bus;
    setup(bus, code, size);
    bus.idle_skip = idle_skip;
    constexpr cpu_time_t slice = 29781; // one frame's clocks in one run
    int64_t clocks = 0;
    for (auto _ : state) {
        bus.run(slice);
        clocks += bus.clock_count;
        benchmark::DoNotOptimize(bus.r);
    }
    using benchmark::Counter;
    state.counters["instructions/s"] = Counter(double(clocks) * ratio, Counter::kIsRate);
    state.counters["clocks/s"] = Counter(double(clocks), Counter::kIsRate);
    state.counters["x realtime"] =
        Counter(double(clocks) / double(cpu_clock_rate), Counter::kIsRate);
}

void BM_CpuRamLoop(benchmark::State& state) {
    run_loop(state, ram_loop, sizeof ram_loop);
}
BENCHMARK(BM_CpuRamLoop);

void BM_CpuIoLoop(benchmark::State& state) {
    run_loop(state, io_loop, sizeof io_loop);
}
BENCHMARK(BM_CpuIoLoop);

void BM_CpuWaitJmp(benchmark::State& state) {
    run_loop(state, jmp_wait, sizeof jmp_wait, state.range(0));
}
BENCHMARK(BM_CpuWaitJmp)->Arg(0)->Arg(1);

void BM_CpuWaitFlag(benchmark::State& state) {
    run_loop(state, flag_wait, sizeof flag_wait, state.range(0));
}
BENCHMARK(BM_CpuWaitFlag)->Arg(0)->Arg(1);

void BM_CpuWaitStatus(benchmark::State& state) {
    run_loop(state, status_wait, sizeof status_wait, state.range(0));
}
BENCHMARK(BM_CpuWaitStatus)->Arg(0)->Arg(1);

} // namespace
