// Waiting loops. Between frames most games spin in a short loop until an
// interrupt handler or the picture unit changes what it reads: a JMP to
// itself, "LDA $B0 / BMI" on a RAM flag, "LDA $2002 / BPL" on the vertical
// blank. Each pass of such a loop reads the same values and leaves the
// registers as it found them, so its outcome is known until something can
// change those values or end the run.
//
// The interpreter (core/cpu_run.h) leaves its loop at idle_check_time and
// hands over to an Idle_Watch, which
//  1. looks for a short straight loop around the program counter whose
//     instructions neither write, nor use the stack, nor touch I;
//  2. steps the interpreter to the loop's head and then through one pass,
//     one instruction at a time, checking that every read is steady (the bus
//     promises the same value without side effects) and that the pass ends
//     at the head with the registers it started with;
//  3. moves the clock over as many further passes as certainly repeat that
//     one, and has the interpreter run the next pass itself.
// The passes passed over would have ended the same, read the same and run to
// completion before the run's stop time (the next event, IRQ or DMC fetch)
// and before the status byte may change; the pass the interpreter then runs
// repeats the accesses' own marks (the access time, the write toggle), and
// the bus redoes what the passed-over reads of a timed port would have done,
// so the machine ends exactly as if every pass had run.
//
// The bus provides, besides what core/cpu_run.h lists:
//   bool read_is_steady(uint32_t address);
//       bus_read of address returns the same value while nothing is written,
//       and does nothing else that a repetition would not redo;
//   cpu_time_t status_steady_end(cpu_time_t from);
//       the $2002 fast path at clock counts from `from` up to before the
//       result returns the status byte as it is now and changes nothing but
//       the write toggle (from or less: no such promise);
//   cpu_time_t read_steady_end(uint32_t address, cpu_time_t from);
//       for an address whose reads are not steady: bus_read of it at clock
//       counts from `from` up to before the result returns what a read now
//       would and does nothing that reads_passed_over cannot redo (from or
//       less: no such promise), as the sound unit's status port gives;
//   void reads_passed_over(uint32_t address, cpu_time_t first,
//                          cpu_time_t period, cpu_time_t count);
//       does what count such reads at clock counts first, first + period, ...
//       would have done; the watch calls it for the passes it passes over.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/nes_cpu.h"

namespace cpu_detail {

// What an opcode does to memory and flow, as far as waiting loops care.
enum idle_kind : uint8_t {
    ik_bad,   // writes, uses the stack, changes I or jumps indirectly
    ik_none1, // reads no memory (registers, flags, immediates, no-operations),
    ik_none2, // by length
    ik_none3,
    ik_zp,       // zero page, zp,X or zp,Y: straight from work RAM
    ik_abs,      // absolute through bus_read
    ik_abs_fast, // LDA / BIT absolute: work RAM direct, the $2002 fast path, else bus_read
    ik_abs_x,    // absolute,X through bus_read
    ik_abs_y,    // absolute,Y through bus_read
    ik_ind_x,    // (zp,X) through bus_read
    ik_ind_y,    // (zp),Y through bus_read
    ik_map_x,    // LDA absolute,X: the code map for RAM and ROM bases, else bus_read
    ik_map_y,    // LDA absolute,Y: likewise
    ik_map_ind,  // LDA (zp),Y: likewise
    ik_branch,
    ik_jump, // JMP absolute
};

namespace idle_kinds {
enum : uint8_t {
    __ = ik_bad,
    n1 = ik_none1,
    n2 = ik_none2,
    n3 = ik_none3,
    zp = ik_zp,
    ab = ik_abs,
    af = ik_abs_fast,
    ax = ik_abs_x,
    ay = ik_abs_y,
    ix = ik_ind_x,
    iy = ik_ind_y,
    mx = ik_map_x,
    my = ik_map_y,
    mi = ik_map_ind,
    br = ik_branch,
    jp = ik_jump,
};

// Per opcode. Stores, read-modify-writes (the unofficial ones too), pushes
// and pulls, TXS, LAS and TAS (they set S), JSR, RTS, RTI, BRK, CLI, SEI,
// JMP (ind), the unstable stores and $F2 (the wrap at $10000) are bad; LAX
// reads through the bus as LDX does, and the opcodes that halt the
// console's CPU touch nothing.
inline constexpr uint8_t table[256] = {
    // 0 1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    __, ix, n1, __, n2, zp, __, __, __, n2, n1, n2, n3, ab, __, __, // 0
    br, iy, n1, __, n2, zp, __, __, n1, ay, n1, __, n3, ax, __, __, // 1
    __, ix, n1, __, zp, zp, __, __, __, n2, n1, n2, af, ab, __, __, // 2
    br, iy, n1, __, n2, zp, __, __, n1, ay, n1, __, n3, ax, __, __, // 3
    __, ix, n1, __, n2, zp, __, __, __, n2, n1, n2, jp, ab, __, __, // 4
    br, iy, n1, __, n2, zp, __, __, __, ay, n1, __, n3, ax, __, __, // 5
    __, ix, n1, __, n2, zp, __, __, __, n2, n1, n2, __, ab, __, __, // 6
    br, iy, n1, __, n2, zp, __, __, __, ay, n1, __, n3, ax, __, __, // 7
    n2, __, n2, __, __, __, __, __, n1, n2, n1, n2, __, __, __, __, // 8
    br, __, n1, __, __, __, __, __, n1, __, __, __, __, __, __, __, // 9
    n2, ix, n2, ix, zp, zp, zp, zp, n1, n2, n1, n2, ab, af, ab, ab, // A
    br, mi, n1, iy, zp, zp, zp, zp, n1, my, n1, __, ax, mx, ay, ay, // B
    n2, ix, n2, __, zp, zp, __, __, n1, n2, n1, n2, ab, ab, __, __, // C
    br, iy, n1, __, n2, zp, __, __, n1, ay, n1, __, n3, ax, __, __, // D
    n2, ix, n2, __, zp, zp, __, __, n1, n2, n1, n2, ab, ab, __, __, // E
    br, iy, __, __, n2, zp, __, __, n1, ay, n1, __, n3, ax, __, __, // F
};
} // namespace idle_kinds

inline idle_kind idle_kind_of(uint32_t opcode) {
    return idle_kind(idle_kinds::table[opcode & 0xFF]);
}

// Bytes of an instruction of this kind (not of bad ones).
constexpr uint32_t idle_length(idle_kind kind) {
    switch (kind) {
    case ik_none1: return 1;
    case ik_zp:
    case ik_none2:
    case ik_ind_x:
    case ik_ind_y:
    case ik_map_ind:
    case ik_branch: return 2;
    default: return 3;
    }
}

// Registers at an instruction boundary, the status packed.
struct idle_regs_t {
    uint32_t pc, a, x, y, sp, status;
    bool operator==(const idle_regs_t&) const = default;
};

// A straight run of instructions from head to a branch or JMP back to it.
struct Idle_Loop {
    enum { max_instructions = 8, max_bytes = 24 };

    uint32_t head = 0;
    int count = 0;
    uint32_t address[max_instructions] = {};

    // Finds the loop that pc lies in, from the code map: scanning forward
    // from pc to the first jump back to pc or before, then decoding from
    // there to check that pc is an instruction of it.
    bool find(const uint8_t* const* page_map, uint32_t pc) {
        uint32_t last = 0;
        for (uint32_t a = pc, n = 0;; n++) {
            if (n == max_instructions) return false;
            uint32_t target = 0;
            idle_kind kind = decode(page_map, a, &target);
            if (kind == ik_bad) return false;
            if (kind == ik_branch && target > a) { // an exit, not taken while waiting
                a += 2;
                continue;
            }
            if (kind != ik_branch && kind != ik_jump) {
                a += idle_length(kind);
                continue;
            }
            // A jump back past pc closes the loop; one to after pc is a
            // loop that pc is not in.
            if (target > pc || a - target >= max_bytes) return false;
            head = target;
            last = a;
            break;
        }
        count = 0;
        bool has_pc = false;
        for (uint32_t a = head; a <= last;) {
            if (count == max_instructions) return false;
            uint32_t target = 0;
            idle_kind kind = decode(page_map, a, &target);
            if (kind == ik_bad || (kind == ik_jump && a != last)) return false;
            has_pc |= a == pc;
            address[count++] = a;
            a += idle_length(kind);
        }
        return has_pc && address[count - 1] == last;
    }

    bool contains(uint32_t pc) const {
        for (int i = 0; i < count; i++)
            if (address[i] == pc) return true;
        return false;
    }

private:
    // The instruction at a, with the target of a branch or JMP. Instructions
    // running past $FFFF count as bad: the wrap there is not followed.
    static idle_kind decode(const uint8_t* const* page_map, uint32_t a, uint32_t* target) {
        if (a > 0xFFFD) return ik_bad;
        const uint8_t* page = page_map[a >> Nes_Processor::page_bits];
        idle_kind kind = idle_kind_of(page[a]);
        if (kind == ik_branch) *target = (a + 2 + uint32_t(int32_t(int8_t(page[a + 1])))) & 0xFFFF;
        if (kind == ik_jump) *target = page[a + 1] | (uint32_t(page[a + 2]) << 8);
        return kind;
    }
};

// The memory read of the instruction at regs.pc, as the interpreter makes it.
struct idle_access_t {
    enum path_t {
        none,   // no memory
        direct, // work RAM or the code map, without a call
        status, // the $2002 fast path
        bus,    // bus_read(address)
    } path;
    uint32_t address;
};

template <class Bus> idle_access_t idle_access(Bus& bus, const idle_regs_t& regs) {
    const uint8_t* page = bus.page_map[regs.pc >> Nes_Processor::page_bits];
    const uint8_t* ram = bus.cpu_ram();
    uint32_t lo = page[regs.pc + 1];
    // Only three-byte instructions have a second operand byte to read.
    auto word = [&] { return lo | (uint32_t(page[regs.pc + 2]) << 8); };
    auto pointer = [ram](uint32_t z) { return ram[z] | (uint32_t(ram[(z + 1) & 0xFF]) << 8); };
    // LDA indexed reads RAM and ROM bases straight through the code map.
    auto mapped = [](uint32_t base, uint32_t index) {
        if (base < 0x2000 || base >= 0x8000) return idle_access_t{idle_access_t::direct, 0};
        return idle_access_t{idle_access_t::bus, base + index};
    };
    switch (idle_kind_of(page[regs.pc])) {
    case ik_zp: return {idle_access_t::direct, 0};
    case ik_abs: return {idle_access_t::bus, word()};
    case ik_abs_fast:
        if (word() < 0x2000) return {idle_access_t::direct, 0};
        if (word() == 0x2002) return {idle_access_t::status, 0x2002};
        return {idle_access_t::bus, word()};
    case ik_abs_x: return {idle_access_t::bus, word() + regs.x};
    case ik_abs_y: return {idle_access_t::bus, word() + regs.y};
    case ik_ind_x: return {idle_access_t::bus, pointer((lo + regs.x) & 0xFF)};
    case ik_ind_y: return {idle_access_t::bus, pointer(lo) + regs.y};
    case ik_map_x: return mapped(word(), regs.x);
    case ik_map_y: return mapped(word(), regs.y);
    case ik_map_ind: return mapped(pointer(lo), regs.y);
    default: return {idle_access_t::none, 0};
    }
}

// One run's watch for waiting loops. check() is called whenever the
// interpreter stops at idle_check_time; it sets the next one and returns the
// clock count to continue from.
class Idle_Watch {
public:
    // Clocks of ordinary code between two looks for a waiting loop: short
    // at first, doubling while the looks find nothing, from the run's start,
    // an RTI or the last skip on.
    static constexpr cpu_time_t first_look_interval = 1024;
    static constexpr cpu_time_t last_look_interval = 8192;
    // Passes checked in a row without a skip before the watch gives up.
    static constexpr int max_misses = 1;

    template <class Bus> cpu_time_t check(Bus& bus, cpu_time_t clock, const idle_regs_t& regs) {
        switch (phase) {
        case seeking:
            // Called before the time it set: an RTI asked for a look.
            if (clock < look_time) look_interval = first_look_interval;
            if (!loop.find(bus.page_map, regs.pc)) return rest(bus, clock);
            phase = approaching;
            steps = 0;
            misses = 0;
            [[fallthrough]];
        case approaching:
            if (regs.pc == loop.head) return begin_pass(bus, clock, regs);
            if (++steps > loop.count || !loop.contains(regs.pc)) return rest(bus, clock);
            return single_step(bus, clock);
        case in_pass: return continue_pass(bus, clock, regs);
        }
        return rest(bus, clock);
    }

private:
    enum phase_t { seeking, approaching, in_pass };

    template <class Bus> cpu_time_t rest(Bus& bus, cpu_time_t clock) {
        phase = seeking;
        look_time = clock + look_interval;
        look_interval = std::min(2 * look_interval, last_look_interval);
        bus.idle_check_time = look_time;
        bus.update_stop_time();
        return clock;
    }

    template <class Bus> cpu_time_t single_step(Bus& bus, cpu_time_t clock) {
        bus.idle_check_time = clock + 1;
        bus.update_stop_time();
        return clock;
    }

    template <class Bus>
    cpu_time_t begin_pass(Bus& bus, cpu_time_t clock, const idle_regs_t& regs) {
        phase = in_pass;
        steps = 0;
        start = regs;
        start_clock = clock;
        status_end = bus.status_steady_end(clock);
        last_status_read = -1;
        last_timed_read = -1;
        return step_instruction(bus, clock, regs);
    }

    template <class Bus>
    cpu_time_t step_instruction(Bus& bus, cpu_time_t clock, const idle_regs_t& regs) {
        idle_access_t read = idle_access(bus, regs);
        reads_timed = false;
        if (read.path == idle_access_t::bus && !bus.read_is_steady(read.address)) {
            // One read of a port that holds its value for a while is allowed
            // per pass.
            if (last_timed_read >= 0) return rest(bus, clock);
            timed_end = bus.read_steady_end(read.address, clock);
            if (timed_end <= clock) return rest(bus, clock);
            timed_address = read.address;
            reads_timed = true;
        }
        reads_status = read.path == idle_access_t::status;
        step_clock = clock;
        return single_step(bus, clock);
    }

    template <class Bus>
    cpu_time_t continue_pass(Bus& bus, cpu_time_t clock, const idle_regs_t& regs) {
        // A read is stamped with the clock count at the end of its instruction.
        if (reads_status) last_status_read = clock - start_clock;
        if (reads_timed) last_timed_read = clock - start_clock;
        if (++steps < loop.count) {
            if (regs.pc != loop.address[steps]) return rest(bus, clock);
            return step_instruction(bus, clock, regs);
        }
        // A pass repeats when it leaves the registers as it found them (the
        // first pass often does not: it sets the flags the others keep).
        cpu_time_t passes = regs == start ? repeatable_passes(bus, clock) : 0;
        if (passes > 0) {
            cpu_time_t period = clock - start_clock;
            if (last_timed_read >= 0)
                bus.reads_passed_over(timed_address, clock + last_timed_read, period, passes);
            cpu_time_t skipped = passes * period;
            bus.idle_clocks_skipped += skipped;
            clock += skipped;
            misses = 0;
            look_interval = first_look_interval;
        } else if (regs.pc != loop.head || ++misses > max_misses) {
            return rest(bus, clock);
        }
        return begin_pass(bus, clock, regs);
    }

    // Passes that can be passed over after the one just checked, which
    // ended at clock: each must repeat it, so its status reads must fall
    // before status_end and its timed read before timed_end (as the checked
    // pass's then did too); and the pass after them, which the interpreter
    // runs to redo their accesses, must start its last instruction before the
    // run's stop time.
    template <class Bus> cpu_time_t repeatable_passes(Bus& bus, cpu_time_t clock) const {
        cpu_time_t period = clock - start_clock;
        cpu_time_t last_cost = clock - step_clock;
        cpu_time_t room = bus.run_stop_time() - clock - period + last_cost - 1;
        if (room < 0) return 0;
        cpu_time_t passes = room / period;
        // Reads at clock + read + k x period for k = 0 .. passes - 1.
        auto fit = [&](cpu_time_t read, cpu_time_t end) {
            if (read < 0) return;
            cpu_time_t read_room = end - 1 - clock - read;
            passes = read_room < 0 ? 0 : std::min(passes, read_room / period + 1);
        };
        fit(last_status_read, status_end);
        fit(last_timed_read, timed_end);
        return passes;
    }

    phase_t phase = seeking;
    cpu_time_t look_interval = first_look_interval;
    cpu_time_t look_time = 0; // the look rest() asked for
    Idle_Loop loop;
    int steps = 0;                    // approaching: instructions stepped; in_pass: index in loop
    int misses = 0;                   // passes in a row that allowed no skip
    bool reads_status = false;        // the instruction being stepped reads $2002
    bool reads_timed = false;         // it reads a port that holds its value for a while
    idle_regs_t start = {};           // registers at the head
    cpu_time_t start_clock = 0;       // clock count at the head
    cpu_time_t step_clock = 0;        // clock count before the instruction being stepped
    cpu_time_t status_end = 0;        // status reads before this repeat
    cpu_time_t last_status_read = -1; // clocks from the head to the pass's last status read
    uint32_t timed_address = 0;       // the pass's timed read
    cpu_time_t timed_end = 0;         // timed reads before this repeat
    cpu_time_t last_timed_read = -1;  // clocks from the head to it
};

} // namespace cpu_detail
