// Waiting loops on the flat bus: the run that passes over them ends exactly
// where the plain interpreter ends, at every stop time, IRQ time and status
// change; loops that write, count or read devices are run pass by pass; and
// the watch's model of each opcode's reads matches what the interpreter does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu_disasm.h"
#include "core/cpu_idle.h"
#include "core/cpu_run.h"
#include "tests/support/flat_bus.h"

namespace {

using cpu_detail::idle_access_t;
using cpu_detail::idle_kind_of;

struct loop_case {
    const char* name;
    uint32_t at; // where the code is loaded and the run starts
    std::vector<uint8_t> code;
    uint8_t x = 0, y = 0;
};

// Flag $10 = 0 keeps every RAM loop waiting; $20/$21 point at $9000 (zeros).
const loop_case waiting_loops[] = {
    {"JMP to itself", 0x8000, {0x4C, 0x00, 0x80}},
    {"zero-page flag", 0x8000, {0xA5, 0x10, 0xF0, 0xFC}}, // LDA $10 / BEQ
    {"RAM flag, exit branch and JMP back",
     0x8000,
     {0xAD, 0x00, 0x03, 0xD0, 0x03, 0x4C, 0x00, 0x80}}, // LDA $0300 / BNE out / JMP
    {"indexed RAM and a compare",
     0x8000,
     {0xBD, 0x00, 0x03, 0xC9, 0x05, 0xD0, 0xF9},
     5}, // LDA $0300,X / CMP #5 / BNE
    {"ROM through (zp),Y", 0x8000, {0xB1, 0x20, 0xF0, 0xFC}, 0, 3},
    {"branch back across a page", 0x80FC, {0xA5, 0x10, 0xF0, 0xFC}},
    {"status poll", 0x8000, {0x2C, 0x02, 0x20, 0x10, 0xFB}}, // BIT $2002 / BPL
    {"status poll, page-crossing index",
     0x8000,
     {0xBD, 0xFF, 0x02, 0xAD, 0x02, 0x20, 0x29, 0x80, 0xF0, 0xF6},
     1}, // LDA $02FF,X / LDA $2002 / AND #$80 / BEQ
};

void load_case(Flat_Bus& bus, const loop_case& c) {
    bus.load(c.at, c.code.data(), uint32_t(c.code.size()));
    bus.load(0x0020, {0x00, 0x90});
    bus.r.pc = c.at;
    bus.r.sp = 0xFD;
    bus.r.x = c.x;
    bus.r.y = c.y;
}

struct run_result {
    cpu_state_t r;
    cpu_time_t clocks;
    int result;
    int64_t skipped;
};

void expect_same(const run_result& skip, const run_result& plain) {
    EXPECT_EQ(skip.r.pc, plain.r.pc);
    EXPECT_EQ(skip.r.a, plain.r.a);
    EXPECT_EQ(skip.r.x, plain.r.x);
    EXPECT_EQ(skip.r.y, plain.r.y);
    EXPECT_EQ(skip.r.status, plain.r.status);
    EXPECT_EQ(skip.r.sp, plain.r.sp);
    EXPECT_EQ(skip.clocks, plain.clocks);
    EXPECT_EQ(skip.result, plain.result);
}

// Runs the case to end_time with and without the watch; setup prepares
// each bus (IRQ time, status change) before the run.
template <class Setup>
std::pair<run_result, run_result> run_both(const loop_case& c, cpu_time_t end_time, Setup setup) {
    run_result out[2];
    for (int plain = 0; plain < 2; plain++) {
        Flat_Bus bus;
        bus.idle_skip = !plain;
        load_case(bus, c);
        setup(bus);
        int result = bus.run(end_time);
        out[plain] = {bus.r, bus.clock_count, result, bus.idle_clocks_skipped};
    }
    return {out[0], out[1]};
}

TEST(IdleSkip, WaitingLoopsEndWhereEveryPassWouldHaveEnded) {
    for (const loop_case& c : waiting_loops) {
        SCOPED_TRACE(c.name);
        // Every stop time over the first passes, and long runs.
        std::vector<cpu_time_t> ends;
        for (cpu_time_t t = 1; t <= 80; t++) ends.push_back(t);
        for (cpu_time_t t : {997, 1024, 1025, 29780, 29781}) ends.push_back(t);
        for (cpu_time_t end : ends) {
            SCOPED_TRACE(end);
            auto [skip, plain] = run_both(c, end, [](Flat_Bus&) {});
            expect_same(skip, plain);
            if (end > 1000) {
                EXPECT_GT(skip.skipped, end / 2);
            }
            EXPECT_EQ(plain.skipped, 0);
        }
    }
}

TEST(IdleSkip, AnIrqEndsTheSkipOneInstructionBoundaryLate) {
    for (const loop_case& c : waiting_loops) {
        SCOPED_TRACE(c.name);
        for (cpu_time_t irq = 0; irq <= 2100; irq += irq < 60 ? 1 : 53) {
            SCOPED_TRACE(irq);
            auto [skip, plain] = run_both(c, 29781, [irq](Flat_Bus& bus) {
                bus.irq_time = irq;
                bus.r.status = 0;
            });
            expect_same(skip, plain);
        }
    }
}

TEST(IdleSkip, StatusPollSeesTheChangeOnTheSameRead) {
    // The poll leaves its loop on the first read at or after the change and
    // then waits in a JMP to itself, so the end shows when it left.
    const loop_case polls[] = {
        {"BIT $2002 / BPL", 0x8000, {0x2C, 0x02, 0x20, 0x10, 0xFB, 0xE8, 0x4C, 0x06, 0x80}},
        {"LDA $2002 / AND #$80 / BEQ",
         0x8000,
         {0xAD, 0x02, 0x20, 0x29, 0x80, 0xF0, 0xF9, 0xE8, 0x4C, 0x08, 0x80}},
    };
    for (const loop_case& c : polls) {
        SCOPED_TRACE(c.name);
        for (cpu_time_t change = 0; change <= 1300; change += change < 80 ? 1 : 41) {
            SCOPED_TRACE(change);
            auto [skip, plain] = run_both(c, 2000, [change](Flat_Bus& bus) {
                bus.status_change_clock = change;
                bus.status_after = 0x80;
            });
            expect_same(skip, plain);
            EXPECT_EQ(skip.r.x, 1);
            if (change > 1000) {
                EXPECT_GT(skip.skipped, 500);
            }
        }
    }
}

// A port that holds its value for a while (the sound unit's status): the
// poll leaves its loop on the first read at or after the change, and the bus
// hears of every read that was passed over, at its own clock.
TEST(IdleSkip, TimedPortPollSeesTheChangeAndEveryRead) {
    const struct timed_case {
        loop_case loop;
        uint8_t before, after; // the port's value
        bool passed_over;
        uint8_t a = 0;
    } polls[] = {
        {{"LDA $4015 / AND #$40 / BEQ",
          0x8000,
          {0xAD, 0x15, 0x40, 0x29, 0x40, 0xF0, 0xF9, 0xE8, 0x4C, 0x08, 0x80}},
         0x00,
         0x50,
         true},
        {{"BIT $2002 / AND $4015 / BNE, A = $10",
          0x8000,
          {0x2C, 0x02, 0x20, 0x2D, 0x15, 0x40, 0xD0, 0xF8, 0xE8, 0x4C, 0x09, 0x80}},
         0x1F,
         0x0F,
         true,
         0x10},
        {{"LDA $4015,X / BEQ", 0x8000, {0xBD, 0x15, 0x40, 0xF0, 0xFB, 0xE8, 0x4C, 0x06, 0x80}},
         0x00,
         0x50,
         true},
        // Two reads of the port in one pass are run pass by pass.
        {{"LDA $4015 / AND $4015 / BEQ",
          0x8000,
          {0xAD, 0x15, 0x40, 0x2D, 0x15, 0x40, 0xF0, 0xF8, 0xE8, 0x4C, 0x09, 0x80}},
         0x00,
         0x50,
         false},
    };
    for (const timed_case& c : polls) {
        SCOPED_TRACE(c.loop.name);
        for (cpu_time_t change = 0; change <= 1300; change += change < 80 ? 1 : 41) {
            SCOPED_TRACE(change);
            run_result out[2];
            std::vector<cpu_time_t> reads[2];
            for (int plain = 0; plain < 2; plain++) {
                Flat_Bus bus;
                bus.idle_skip = !plain;
                load_case(bus, c.loop);
                bus.r.a = c.a;
                bus.mem[0x4015] = c.before;
                bus.timed_change_clock = change;
                bus.timed_after = c.after;
                int result = bus.run(2000);
                out[plain] = {bus.r, bus.clock_count, result, bus.idle_clocks_skipped};
                reads[plain] = bus.timed_reads;
            }
            expect_same(out[0], out[1]);
            EXPECT_EQ(out[0].r.x, 1);
            EXPECT_EQ(reads[0], reads[1]);
            if (change > 1000) {
                if (c.passed_over) {
                    EXPECT_GT(out[0].skipped, 500);
                } else {
                    EXPECT_EQ(out[0].skipped, 0);
                }
            }
        }
    }
}

TEST(IdleSkip, LoopsThatCannotRepeatRunEveryPass) {
    const loop_case loops[] = {
        {"a store in the loop", 0x8000, {0x85, 0x11, 0xA5, 0x10, 0xF0, 0xFA}},
        {"a counting loop", 0x8000, {0xE8, 0x4C, 0x00, 0x80}},
        {"a device read", 0x8000, {0xAD, 0x16, 0x40, 0xF0, 0xFB}},
        {"the stack", 0x8000, {0x48, 0x68, 0xF0, 0xFC}},
        {"an indirect jump to itself", 0x8000, {0x6C, 0x00, 0x03}},
        {"longer than the watch looks",
         0x8000,
         {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0x4C, 0x00, 0x80}},
    };
    for (const loop_case& c : loops) {
        SCOPED_TRACE(c.name);
        auto [skip, plain] = run_both(c, 29781, [](Flat_Bus& bus) {
            bus.mem[0x0300] = 0x00;
            bus.mem[0x0301] = 0x80;
        });
        expect_same(skip, plain);
        EXPECT_EQ(skip.skipped, 0);
    }
}

TEST(IdleSkip, TheWatchFindsTheLoopFromAnyOfItsInstructions) {
    // A run that starts in the middle of a pass, as after an interrupt.
    const loop_case c = {"", 0x8000, {0xA5, 0x10, 0xC9, 0x05, 0xD0, 0xFA}};
    for (uint32_t start : {0x8000u, 0x8002u, 0x8004u}) {
        SCOPED_TRACE(start);
        auto [skip, plain] = run_both(c, 20000, [start](Flat_Bus& bus) { bus.r.pc = start; });
        expect_same(skip, plain);
        EXPECT_GT(skip.skipped, 10000);
    }
}

TEST(IdleSkip, TracedRunsAndRecordingsSeeEveryPass) {
    const loop_case c = {"", 0x8000, {0xAE, 0x00, 0x03, 0xF0, 0xFB}}; // LDX $0300 / BEQ
    Flat_Bus bus;
    load_case(bus, c);
    bus.recording = true;
    bus.run(700);
    EXPECT_EQ(bus.idle_clocks_skipped, 0);
    EXPECT_EQ(bus.accesses.size(), 100u); // one read per 7-clock pass

    Flat_Bus traced;
    load_case(traced, c);
    int steps = 0;
    traced.set_tracer([](void* ctx, const Flat_Bus&, cpu_time_t) { ++*static_cast<int*>(ctx); },
                      &steps);
    cpu_run_traced(traced, 700);
    EXPECT_EQ(traced.idle_clocks_skipped, 0);
    EXPECT_EQ(steps, 200);
}

// What the watch takes each allowed opcode to read must be what the
// interpreter reads, and none of them may write, use the stack or touch I.
TEST(IdleSkip, ReadModelMatchesTheInterpreterForEveryAllowedOpcode) {
    struct operands_case {
        const char* name;
        uint8_t lo, hi;
        uint16_t pointer_34, pointer_44; // at $34 for (zp),Y; at $44 for (zp,X) with X = $10
    };
    const operands_case operand_sets[] = {
        {"device addresses", 0x34, 0x45, 0x4700, 0x4600},
        {"RAM addresses", 0x34, 0x03, 0x0500, 0x0600},
        {"ROM addresses", 0x34, 0x95, 0x9700, 0xA600},
        {"save-RAM addresses", 0x34, 0x65, 0x6700, 0x7600},
        {"the status register", 0x02, 0x20, 0x2002, 0x2002},
        {"a RAM base indexed into the registers", 0xF0, 0x1F, 0x1FF0, 0x1FF0},
    };
    for (const operands_case& o : operand_sets) {
        for (uint32_t op = 0; op < 256; op++) {
            cpu_detail::idle_kind kind = idle_kind_of(op);
            if (kind == cpu_detail::ik_bad || kind == cpu_detail::ik_branch ||
                kind == cpu_detail::ik_jump)
                continue;
            SCOPED_TRACE(std::string(o.name) + ", opcode " + std::to_string(op));
            Flat_Bus bus;
            bus.load(0x8000, {uint8_t(op), o.lo, o.hi});
            bus.load(0x0034, {uint8_t(o.pointer_34), uint8_t(o.pointer_34 >> 8)});
            bus.load(0x0044, {uint8_t(o.pointer_44), uint8_t(o.pointer_44 >> 8)});
            bus.r.pc = 0x8000;
            bus.r.sp = 0xFD;
            bus.r.x = 0x10;
            bus.r.y = 0x20;
            bus.r.status = 0x04;
            bus.r.a = 0xA5; // so that a store would change what it hits
            idle_access_t model =
                cpu_detail::idle_access(bus, {0x8000, 0xA5, 0x10, 0x20, 0xFD, 0x04});
            std::vector<uint8_t> ram_before(bus.mem, bus.mem + 0x800);
            bus.recording = true;
            bus.run(1);

            std::vector<Flat_Bus::access_t> expected;
            if (model.path == idle_access_t::bus)
                expected.push_back({Flat_Bus::read, model.address, 0, 0});
            if (model.path == idle_access_t::status)
                expected.push_back({Flat_Bus::status_read, 0x2002, 0, 0});
            ASSERT_EQ(bus.accesses.size(), expected.size());
            for (size_t i = 0; i < expected.size(); i++) {
                EXPECT_EQ(bus.accesses[i].kind, expected[i].kind);
                EXPECT_EQ(bus.accesses[i].address, expected[i].address);
            }
            EXPECT_EQ(std::vector<uint8_t>(bus.mem, bus.mem + 0x800), ram_before);
            EXPECT_EQ(bus.r.sp, 0xFDu);
            EXPECT_EQ(bus.r.status & 0x04, 0x04);
            EXPECT_EQ(bus.r.pc, 0x8000u + uint32_t(cpu_instruction_length(int(op))));
        }
    }
}

} // namespace
