// The interpreter loop of Nes_Processor, a template over the bus so that the
// machine's (or a test bus's) accesses are direct, inlinable calls.
//
// The bus derives from Nes_Processor and provides:
//   int bus_read(uint32_t address, cpu_time_t clock);
//   void bus_write(uint32_t address, int data, cpu_time_t clock);
//   int read_status_fast(cpu_time_t clock);  // LDA/BIT abs of exactly $2002
//   void write_vram_fast(int data);          // stores to exactly $2007
//   uint8_t* cpu_ram();  // 2048 bytes of work RAM and 2 slack bytes of 0xF2
// the two queries of core/cpu_idle.h for waiting loops, and, for
// cpu_run_traced, tracer() and tracer_context().
//
// cpu_run(bus, end_time) runs until the clock count reaches the stop time and
// returns 0, or ends early with 1 (an instruction set I while an IRQ was
// already due: the caller must still take it) or 2 (an instruction cleared I
// at or after the end time: the caller must let one more instruction run
// before a due IRQ). Registers are written back, clock_count holds the clocks
// used and irq_time is never on return. An instruction that starts before the
// stop time always completes, so an end time of 1 runs exactly one.
//
// With idle_skip set (and no tracer), the loop also stops at idle_check_time
// for the waiting-loop watch of core/cpu_idle.h, which may move the clock on
// over passes of a waiting loop; the results are the same clock for clock.
#pragma once

#include <cstdint>

#include "core/cpu_idle.h"
#include "core/nes_cpu.h"

namespace cpu_detail {

// Base clocks per opcode, added before the instruction executes. Branches hold
// their taken cost; $E2 costs 3 unlike the other immediate no-ops.
inline constexpr uint8_t clock_table[256] = {
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, // 0
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // 1
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, // 2
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // 3
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, // 4
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // 5
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, // 6
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // 7
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, // 8
    3, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5, // 9
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, // A
    3, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4, // B
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, // C
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // D
    2, 6, 3, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, // E
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // F
};

// Status byte from the lazy flag parts: carry in bit 8 of c; N from bit 7 or
// bit 11 of nz (BIT keeps M's bit 7 in bit 11 when the result is zero), Z
// from nz's low byte; V, D and I kept as they are.
inline uint32_t pack_status(uint32_t vdi, uint32_t c, uint32_t nz) {
    return vdi | ((c >> 8) & 1) | ((nz & 0x880) ? 0x80u : 0u) | ((nz & 0xFF) ? 0u : 0x02u);
}

// Runs from bus.clock_count until the clock count reaches the stop time, or
// an instruction ends the run early (result 1 or 2). Kept out of line so that
// the run around it, which calls the idle watch between its stretches, does
// not change how the instruction loop is compiled, and aligned so that code
// added elsewhere does not move its dispatch across fetch boundaries (that
// alone swung whole-emulator speed by several percent).
template <class Bus, bool traced> [[gnu::noinline, gnu::aligned(64)]] int run_stretch(Bus& bus) {
    enum : uint32_t { flag_v = 0x40, flag_d = 0x08, flag_i = 0x04, kept = 0x4C };
    // What the unstable immediates XAA and LAX # OR into A before the AND.
    // It varies between chips; the instruction test cartridges, made on an
    // NES, expect every bit to get through.
    constexpr uint32_t unstable_magic = 0xFF;

    uint8_t* const ram = bus.cpu_ram();
    uint32_t pc = bus.r.pc;
    uint32_t a = bus.r.a;
    uint32_t x = bus.r.x;
    uint32_t y = bus.r.y;
    uint32_t sp = bus.r.sp & 0xFF;
    uint32_t status = bus.r.status & kept;
    uint32_t c = uint32_t(bus.r.status) << 8;
    uint32_t nz = ((bus.r.status & 0x80u) << 4) | (~bus.r.status & 0x02u);
    cpu_time_t clock = bus.clock_count;
    int result = 0;

    // The machine looks at I (through update_stop_time) when a device access
    // changes the IRQ time in the middle of a run.
    auto sync_i_flag = [&bus, &status]() {
        bus.r.status = uint8_t((bus.r.status & ~flag_i) | (status & flag_i));
    };

// Effective addresses. data holds the first operand byte; page is the opcode's
// code page, so a two-byte operand is read from the same allocation even where
// the next page belongs to another bank.
#define CPU_ABS() (data | (uint32_t(page[pc + 1]) << 8))
#define CPU_ZP_X() ((data + x) & 0xFF)
#define CPU_ZP_Y() ((data + y) & 0xFF)
#define CPU_IND_X() (ram[(data + x) & 0xFF] | (uint32_t(ram[(data + x + 1) & 0xFF]) << 8))
#define CPU_IND() (ram[data] | (uint32_t(ram[(data + 1) & 0xFF]) << 8))
#define CPU_READ(address) uint32_t(bus.bus_read((address), clock))
#define CPU_WRITE(address, value)                                                                  \
    do {                                                                                           \
        uint32_t write_address = (address);                                                        \
        if (write_address < 0x800)                                                                 \
            ram[write_address] = uint8_t(value);                                                   \
        else if (write_address == 0x2007)                                                          \
            bus.write_vram_fast(int(value));                                                       \
        else                                                                                       \
            bus.bus_write(write_address, int(value), clock);                                       \
    } while (0)
// The write of a read-modify-write. Devices outside the internal RAM see the
// unchanged value written first and then the result, both at the
// instruction's access time, as the CPU puts them on the bus: MMC1 programs
// reset its serial port with an INC of a ROM byte holding $FF, and MMC3
// registers take both values. RAM, its mirrors and the indexed addresses
// past $FFFF that land in it keep the one write of the result.
#define CPU_RMW_WRITE(address, before, value)                                                      \
    do {                                                                                           \
        uint32_t rmw_address = (address);                                                          \
        if (!(rmw_address & 0xE000)) {                                                             \
            CPU_WRITE(rmw_address, value);                                                         \
        } else if (rmw_address == 0x2007) {                                                        \
            bus.write_vram_fast(int(before));                                                      \
            bus.write_vram_fast(int(value));                                                       \
        } else {                                                                                   \
            bus.bus_write(rmw_address, int(before), clock);                                        \
            bus.bus_write(rmw_address, int(value), clock);                                         \
        }                                                                                          \
    } while (0)
// Indexed absolute address with the page-crossing clock; leaves the base in
// base for the load fast paths.
#define CPU_ABS_INDEXED(index)                                                                     \
    base = CPU_ABS();                                                                              \
    pc += 2;                                                                                       \
    addr = base + (index);                                                                         \
    clock += cpu_time_t(((base & 0xFF) + (index)) >> 8)
#define CPU_IND_Y()                                                                                \
    base = CPU_IND();                                                                              \
    pc++;                                                                                          \
    addr = base + y;                                                                               \
    clock += cpu_time_t(((base & 0xFF) + y) >> 8)
#define CPU_PUSH(value)                                                                            \
    do {                                                                                           \
        ram[0x100 | sp] = uint8_t(value);                                                          \
        sp = (sp - 1) & 0xFF;                                                                      \
    } while (0)
#define CPU_PULL(out)                                                                              \
    do {                                                                                           \
        sp = (sp + 1) & 0xFF;                                                                      \
        out = ram[0x100 | sp];                                                                     \
    } while (0)
#define CPU_BRANCH(taken)                                                                          \
    pc++;                                                                                          \
    if (taken) {                                                                                   \
        int32_t offset = int8_t(data);                                                             \
        clock += cpu_time_t(uint32_t(int32_t(pc & 0xFF) + offset) > 0xFF);                         \
        pc = uint32_t(int32_t(pc) + offset) & 0xFFFF;                                              \
    } else {                                                                                       \
        clock--;                                                                                   \
    }                                                                                              \
    continue

    while (clock < bus.stop_time) {
        if constexpr (traced) {
            bus.r.pc = pc;
            bus.r.a = uint8_t(a);
            bus.r.x = uint8_t(x);
            bus.r.y = uint8_t(y);
            bus.r.status = uint8_t(pack_status(status, c, nz));
            bus.r.sp = (bus.r.sp & ~0xFFu) | sp;
            bus.clock_count = clock;
            if (auto tracer = bus.tracer()) tracer(bus.tracer_context(), bus, clock);
        }

        const uint8_t* const page = bus.page_map[pc >> Nes_Processor::page_bits];
        const uint32_t opcode = page[pc];
        uint32_t data = page[pc + 1];
        pc++;
        clock += clock_table[opcode];

        uint32_t v;    // operand value
        uint32_t old;  // a read-modify-write's operand before the change
        uint32_t addr; // effective address
        uint32_t base; // indexed base address

        switch (opcode) {
        // Loads
        case 0xA9: // LDA #
            pc++;
            v = data;
            goto lda;
        case 0xA5: // LDA zp
            pc++;
            v = ram[data];
            goto lda;
        case 0xB5: // LDA zp,X
            pc++;
            v = ram[CPU_ZP_X()];
            goto lda;
        case 0xAD: // LDA abs
            addr = CPU_ABS();
            pc += 2;
            if (addr < 0x2000)
                v = ram[addr & 0x7FF];
            else if (addr == 0x2002)
                v = uint32_t(bus.read_status_fast(clock));
            else
                v = CPU_READ(addr);
            goto lda;
        case 0xBD: // LDA abs,X
            CPU_ABS_INDEXED(x);
            goto lda_indexed;
        case 0xB9: // LDA abs,Y
            CPU_ABS_INDEXED(y);
            goto lda_indexed;
        case 0xB1: // LDA (zp),Y
            CPU_IND_Y();
        lda_indexed:
            // RAM and ROM bases read straight through the code map: an index
            // carrying $1Fxx into $20xx or $FFxx past $FFFF sees the code map's
            // page there, not a device.
            if (base < 0x2000 || base >= 0x8000)
                v = bus.page_map[addr >> Nes_Processor::page_bits][addr];
            else
                v = CPU_READ(addr);
            goto lda;
        case 0xA1: // LDA (zp,X)
            pc++;
            v = CPU_READ(CPU_IND_X());
        lda:
            a = v;
            nz = v;
            continue;

        case 0xA2: // LDX #
            pc++;
            v = data;
            goto ldx;
        case 0xA6: // LDX zp
            pc++;
            v = ram[data];
            goto ldx;
        case 0xB6: // LDX zp,Y
            pc++;
            v = ram[CPU_ZP_Y()];
            goto ldx;
        case 0xAE: // LDX abs
            addr = CPU_ABS();
            pc += 2;
            v = CPU_READ(addr);
            goto ldx;
        case 0xBE: // LDX abs,Y
            CPU_ABS_INDEXED(y);
            v = CPU_READ(addr);
        ldx:
            x = v;
            nz = v;
            continue;

        case 0xA0: // LDY #
            pc++;
            v = data;
            goto ldy;
        case 0xA4: // LDY zp
            pc++;
            v = ram[data];
            goto ldy;
        case 0xB4: // LDY zp,X
            pc++;
            v = ram[CPU_ZP_X()];
            goto ldy;
        case 0xAC: // LDY abs
            addr = CPU_ABS();
            pc += 2;
            v = CPU_READ(addr);
            goto ldy;
        case 0xBC: // LDY abs,X
            CPU_ABS_INDEXED(x);
            v = CPU_READ(addr);
        ldy:
            y = v;
            nz = v;
            continue;

        // Stores
        case 0x85: // STA zp
            pc++;
            ram[data] = uint8_t(a);
            continue;
        case 0x95: // STA zp,X
            pc++;
            ram[CPU_ZP_X()] = uint8_t(a);
            continue;
        case 0x8D: // STA abs
            addr = CPU_ABS();
            pc += 2;
            CPU_WRITE(addr, a);
            continue;
        case 0x9D: // STA abs,X
            CPU_ABS_INDEXED(x);
            CPU_WRITE(addr, a);
            continue;
        case 0x99: // STA abs,Y
            CPU_ABS_INDEXED(y);
            CPU_WRITE(addr, a);
            continue;
        case 0x91: // STA (zp),Y
            CPU_IND_Y();
            CPU_WRITE(addr, a);
            continue;
        case 0x81: // STA (zp,X)
            pc++;
            CPU_WRITE(CPU_IND_X(), a);
            continue;
        case 0x86: // STX zp
            pc++;
            ram[data] = uint8_t(x);
            continue;
        case 0x96: // STX zp,Y
            pc++;
            ram[CPU_ZP_Y()] = uint8_t(x);
            continue;
        case 0x8E: // STX abs
            addr = CPU_ABS();
            pc += 2;
            CPU_WRITE(addr, x);
            continue;
        case 0x84: // STY zp
            pc++;
            ram[data] = uint8_t(y);
            continue;
        case 0x94: // STY zp,X
            pc++;
            ram[CPU_ZP_X()] = uint8_t(y);
            continue;
        case 0x8C: // STY abs
            addr = CPU_ABS();
            pc += 2;
            CPU_WRITE(addr, y);
            continue;

            // Logic and arithmetic: one operand fetch per mode, then the operation.
#define CPU_ALU_GROUP(opc, label)                                                                  \
    case opc + 0x09: /* # */                                                                       \
        pc++;                                                                                      \
        v = data;                                                                                  \
        goto label;                                                                                \
    case opc + 0x05: /* zp */                                                                      \
        pc++;                                                                                      \
        v = ram[data];                                                                             \
        goto label;                                                                                \
    case opc + 0x15: /* zp,X */                                                                    \
        pc++;                                                                                      \
        v = ram[CPU_ZP_X()];                                                                       \
        goto label;                                                                                \
    case opc + 0x0D: /* abs */                                                                     \
        addr = CPU_ABS();                                                                          \
        pc += 2;                                                                                   \
        v = CPU_READ(addr);                                                                        \
        goto label;                                                                                \
    case opc + 0x1D: /* abs,X */                                                                   \
        CPU_ABS_INDEXED(x);                                                                        \
        v = CPU_READ(addr);                                                                        \
        goto label;                                                                                \
    case opc + 0x19: /* abs,Y */                                                                   \
        CPU_ABS_INDEXED(y);                                                                        \
        v = CPU_READ(addr);                                                                        \
        goto label;                                                                                \
    case opc + 0x01: /* (zp,X) */                                                                  \
        pc++;                                                                                      \
        v = CPU_READ(CPU_IND_X());                                                                 \
        goto label;                                                                                \
    case opc + 0x11: /* (zp),Y */                                                                  \
        CPU_IND_Y();                                                                               \
        v = CPU_READ(addr);                                                                        \
        goto label

            CPU_ALU_GROUP(0x00, ora);
        ora:
            a |= v;
            nz = a;
            continue;

            CPU_ALU_GROUP(0x20, and_);
        and_:
            a &= v;
            nz = a;
            continue;

            CPU_ALU_GROUP(0x40, eor);
        eor:
            a ^= v;
            nz = a;
            continue;

            CPU_ALU_GROUP(0xE0, sbc);
        case 0xEB: // unofficial SBC #, the same as $E9
            pc++;
            v = data;
        sbc:
            // No decimal mode on this CPU: SBC is ADC of the inverted operand.
            v ^= 0xFF;
            goto adc;

            CPU_ALU_GROUP(0x60, adc);
        adc : {
            uint32_t sum = a + v + ((c >> 8) & 1);
            status = (status & ~flag_v) | (((a ^ sum) & (v ^ sum) & 0x80) >> 1);
            c = sum;
            a = sum & 0xFF;
            nz = a;
            continue;
        }

            CPU_ALU_GROUP(0xC0, cmp);
        cmp:
            // Carry set when the register is at least the operand.
            c = a - v + 0x100;
            nz = c & 0xFF;
            continue;
#undef CPU_ALU_GROUP

        case 0xE0: // CPX #
            pc++;
            v = data;
            goto cpx;
        case 0xE4: // CPX zp
            pc++;
            v = ram[data];
            goto cpx;
        case 0xEC: // CPX abs
            addr = CPU_ABS();
            pc += 2;
            v = CPU_READ(addr);
        cpx:
            c = x - v + 0x100;
            nz = c & 0xFF;
            continue;
        case 0xC0: // CPY #
            pc++;
            v = data;
            goto cpy;
        case 0xC4: // CPY zp
            pc++;
            v = ram[data];
            goto cpy;
        case 0xCC: // CPY abs
            addr = CPU_ABS();
            pc += 2;
            v = CPU_READ(addr);
        cpy:
            c = y - v + 0x100;
            nz = c & 0xFF;
            continue;

        case 0x24: // BIT zp
            pc++;
            v = ram[data];
            goto bit;
        case 0x2C: // BIT abs
            addr = CPU_ABS();
            pc += 2;
            if (addr < 0x2000)
                v = ram[addr & 0x7FF];
            else if (addr == 0x2002)
                v = uint32_t(bus.read_status_fast(clock));
            else
                v = CPU_READ(addr);
        bit:
            status = (status & ~flag_v) | (v & flag_v);
            nz = (a & v) ? v : ((v & 0x80) << 4);
            continue;

            // Read-modify-write
#define CPU_RMW_GROUP(opc, label)                                                                  \
    case opc + 0x06: /* zp */                                                                      \
        pc++;                                                                                      \
        v = ram[data];                                                                             \
        goto label##_zp;                                                                           \
    case opc + 0x16: /* zp,X */                                                                    \
        pc++;                                                                                      \
        data = CPU_ZP_X();                                                                         \
        v = ram[data];                                                                             \
        goto label##_zp;                                                                           \
    case opc + 0x0E: /* abs */                                                                     \
        addr = CPU_ABS();                                                                          \
        pc += 2;                                                                                   \
        v = CPU_READ(addr);                                                                        \
        goto label##_mem;                                                                          \
    case opc + 0x1E: /* abs,X */                                                                   \
        CPU_ABS_INDEXED(x);                                                                        \
        v = CPU_READ(addr);                                                                        \
        goto label##_mem

// The change, written back, then `then` (continue, or a goto to the
// operation an unofficial opcode adds).
#define CPU_RMW_TAIL(label, change, then)                                                          \
    label##_zp : change(v);                                                                        \
    ram[data] = uint8_t(v);                                                                        \
    then;                                                                                          \
    label##_mem : old = v;                                                                         \
    change(v);                                                                                     \
    CPU_RMW_WRITE(addr, old, v);                                                                   \
    then

#define CPU_ASL(v)                                                                                 \
    c = (v) << 1;                                                                                  \
    v = c & 0xFF;                                                                                  \
    nz = v
#define CPU_LSR(v)                                                                                 \
    c = (v) << 8;                                                                                  \
    v >>= 1;                                                                                       \
    nz = v
#define CPU_ROL(v)                                                                                 \
    v = ((v) << 1) | ((c >> 8) & 1);                                                               \
    c = v;                                                                                         \
    v &= 0xFF;                                                                                     \
    nz = v
#define CPU_ROR(v)                                                                                 \
    v |= c & 0x100;                                                                                \
    c = (v) << 8;                                                                                  \
    v >>= 1;                                                                                       \
    nz = v
#define CPU_INC(v)                                                                                 \
    v = ((v) + 1) & 0xFF;                                                                          \
    nz = v
#define CPU_DEC(v)                                                                                 \
    v = ((v)-1) & 0xFF;                                                                            \
    nz = v

            CPU_RMW_GROUP(0x00, asl);
            CPU_RMW_TAIL(asl, CPU_ASL, continue);
            CPU_RMW_GROUP(0x40, lsr);
            CPU_RMW_TAIL(lsr, CPU_LSR, continue);
            CPU_RMW_GROUP(0x20, rol);
            CPU_RMW_TAIL(rol, CPU_ROL, continue);
            CPU_RMW_GROUP(0x60, ror);
            CPU_RMW_TAIL(ror, CPU_ROR, continue);
            CPU_RMW_GROUP(0xE0, inc);
            CPU_RMW_TAIL(inc, CPU_INC, continue);
            CPU_RMW_GROUP(0xC0, dec);
            CPU_RMW_TAIL(dec, CPU_DEC, continue);

            // Unofficial read-modify-writes (columns 3, 7 and F, and B of
            // the odd rows): the shift, rotate, increment or decrement of the
            // row's official group, in its modes and three more, then the
            // row's logic or arithmetic operation on the changed value.
#define CPU_COMBO_GROUP(opc, label)                                                                \
    CPU_RMW_GROUP(opc + 1, label);                                                                 \
    case opc + 0x1B: /* abs,Y */                                                                   \
        CPU_ABS_INDEXED(y);                                                                        \
        v = CPU_READ(addr);                                                                        \
        goto label##_mem;                                                                          \
    case opc + 0x03: /* (zp,X) */                                                                  \
        pc++;                                                                                      \
        addr = CPU_IND_X();                                                                        \
        v = CPU_READ(addr);                                                                        \
        goto label##_mem;                                                                          \
    case opc + 0x13: /* (zp),Y */                                                                  \
        CPU_IND_Y();                                                                               \
        v = CPU_READ(addr);                                                                        \
        goto label##_mem

            CPU_COMBO_GROUP(0x00, slo); // ASL, then ORA
            CPU_RMW_TAIL(slo, CPU_ASL, goto ora);
            CPU_COMBO_GROUP(0x20, rla); // ROL, then AND
            CPU_RMW_TAIL(rla, CPU_ROL, goto and_);
            CPU_COMBO_GROUP(0x40, sre); // LSR, then EOR
            CPU_RMW_TAIL(sre, CPU_LSR, goto eor);
            CPU_COMBO_GROUP(0x60, rra); // ROR, then ADC with the carry it shifted out
            CPU_RMW_TAIL(rra, CPU_ROR, goto adc);
            CPU_COMBO_GROUP(0xC0, dcp); // DEC, then CMP
            CPU_RMW_TAIL(dcp, CPU_DEC, goto cmp);
            CPU_COMBO_GROUP(0xE0, isc); // INC, then SBC
            CPU_RMW_TAIL(isc, CPU_INC, goto sbc);
#undef CPU_COMBO_GROUP
#undef CPU_RMW_GROUP
#undef CPU_RMW_TAIL

        case 0x0A: // ASL A
            CPU_ASL(a);
            continue;
        case 0x4A: // LSR A
            CPU_LSR(a);
            continue;
        case 0x2A: // ROL A
            CPU_ROL(a);
            continue;
        case 0x6A: // ROR A
            CPU_ROR(a);
            continue;
#undef CPU_ASL
#undef CPU_LSR
#undef CPU_ROL
#undef CPU_ROR
#undef CPU_INC
#undef CPU_DEC

        // Registers
        case 0xE8: // INX
            x = (x + 1) & 0xFF;
            nz = x;
            continue;
        case 0xC8: // INY
            y = (y + 1) & 0xFF;
            nz = y;
            continue;
        case 0xCA: // DEX
            x = (x - 1) & 0xFF;
            nz = x;
            continue;
        case 0x88: // DEY
            y = (y - 1) & 0xFF;
            nz = y;
            continue;
        case 0xAA: // TAX
            x = a;
            nz = a;
            continue;
        case 0xA8: // TAY
            y = a;
            nz = a;
            continue;
        case 0x8A: // TXA
            a = x;
            nz = a;
            continue;
        case 0x98: // TYA
            a = y;
            nz = a;
            continue;
        case 0xBA: // TSX
            x = sp;
            nz = x;
            continue;
        case 0x9A: // TXS
            sp = x;
            continue;

        // Flags
        case 0x18: // CLC
            c = 0;
            continue;
        case 0x38: // SEC
            c = 0x100;
            continue;
        case 0xB8: // CLV
            status &= ~flag_v;
            continue;
        case 0xD8: // CLD
            status &= ~flag_d;
            continue;
        case 0xF8: // SED
            status |= flag_d;
            continue;
        case 0x58: // CLI
            if (!(status & flag_i)) continue;
            status &= ~flag_i;
            goto i_cleared;
        case 0x78: // SEI
            if (status & flag_i) continue;
            status |= flag_i;
            goto i_set;

        // Stack
        case 0x48: // PHA
            CPU_PUSH(a);
            continue;
        case 0x08: // PHP
            CPU_PUSH(pack_status(status, c, nz) | 0x30);
            continue;
        case 0x68: // PLA
            CPU_PULL(a);
            nz = a;
            continue;
        case 0x28: { // PLP
            uint32_t old_i = status & flag_i;
            CPU_PULL(v);
            status = v & kept;
            c = v << 8;
            nz = ((v & 0x80) << 4) | (~v & 0x02);
            if ((status & flag_i) == old_i) continue;
            if (old_i) goto i_cleared;
            goto i_set;
        }

        // Interrupt-disable changes. A cleared I takes effect one instruction
        // late: a pending IRQ waits until the next instruction has run.
        i_cleared:
            sync_i_flag();
            if (clock >= bus.end_time) {
                result = 2;
                goto done;
            }
            if (bus.irq_time < bus.end_time && clock >= bus.irq_time) bus.irq_time = clock + 1;
            bus.update_stop_time();
            continue;
        i_set:
            // An IRQ that became due while this instruction ran is still taken.
            sync_i_flag();
            bus.update_stop_time();
            if (clock >= bus.irq_time) {
                result = 1;
                goto done;
            }
            continue;

        // Jumps and subroutines
        case 0x4C: // JMP abs
            pc = CPU_ABS();
            continue;
        case 0x6C: { // JMP (ind): the high byte comes from the same page
            addr = CPU_ABS();
            uint32_t lo = CPU_READ(addr);
            uint32_t hi = CPU_READ((addr & 0xFF00) | ((addr + 1) & 0xFF));
            pc = lo | (hi << 8);
            continue;
        }
        case 0x20: // JSR: pushes the address of its last byte
            addr = CPU_ABS();
            pc++;
            CPU_PUSH(pc >> 8);
            CPU_PUSH(pc);
            pc = addr;
            continue;
        case 0x60: { // RTS
            uint32_t lo, hi;
            CPU_PULL(lo);
            CPU_PULL(hi);
            pc = (lo | (hi << 8)) + 1;
            continue;
        }
        case 0x40: { // RTI: a changed I takes effect at once
            uint32_t old_i = status & flag_i;
            uint32_t lo, hi;
            CPU_PULL(v);
            CPU_PULL(lo);
            CPU_PULL(hi);
            pc = lo | (hi << 8);
            status = v & kept;
            c = v << 8;
            nz = ((v & 0x80) << 4) | (~v & 0x02);
            if ((status & flag_i) != old_i) {
                sync_i_flag();
                bus.update_stop_time();
            }
            // Handlers mostly return into the loop that waited for them.
            if (!traced && bus.idle_skip) {
                bus.idle_check_time = clock;
                bus.update_stop_time();
            }
            continue;
        }
        case 0x00: // BRK
            pc++;
            CPU_PUSH(pc >> 8);
            CPU_PUSH(pc);
            CPU_PUSH(pack_status(status, c, nz) | 0x30);
            status |= flag_i;
            sync_i_flag();
            pc = bus.page_map[0xFFFE >> Nes_Processor::page_bits][0xFFFE] |
                 (uint32_t(bus.page_map[0xFFFF >> Nes_Processor::page_bits][0xFFFF]) << 8);
            bus.update_stop_time();
            continue;

        // Branches. Below $0000 the program counter wraps at 16 bits.
        case 0x10: CPU_BRANCH(!(nz & 0x880));      // BPL
        case 0x30: CPU_BRANCH(nz & 0x880);         // BMI
        case 0x50: CPU_BRANCH(!(status & flag_v)); // BVC
        case 0x70: CPU_BRANCH(status & flag_v);    // BVS
        case 0x90: CPU_BRANCH(!(c & 0x100));       // BCC
        case 0xB0: CPU_BRANCH(c & 0x100);          // BCS
        case 0xD0: CPU_BRANCH(nz & 0xFF);          // BNE
        case 0xF0:
            CPU_BRANCH(!(nz & 0xFF)); // BEQ

        // Unofficial loads and stores
        case 0xA7: // LAX zp
            pc++;
            v = ram[data];
            goto lax;
        case 0xB7: // LAX zp,Y
            pc++;
            v = ram[CPU_ZP_Y()];
            goto lax;
        case 0xAF: // LAX abs
            addr = CPU_ABS();
            pc += 2;
            v = CPU_READ(addr);
            goto lax;
        case 0xBF: // LAX abs,Y
            CPU_ABS_INDEXED(y);
            v = CPU_READ(addr);
            goto lax;
        case 0xA3: // LAX (zp,X)
            pc++;
            v = CPU_READ(CPU_IND_X());
            goto lax;
        case 0xB3: // LAX (zp),Y
            CPU_IND_Y();
            v = CPU_READ(addr);
            goto lax;
        case 0xAB: // LAX #: the unstable immediate form, A and X = (A OR magic) AND operand
            pc++;
            v = (a | unstable_magic) & data;
        lax:
            a = v;
            x = v;
            nz = v;
            continue;
        case 0xBB: // LAS abs,Y: A, X and S = the operand AND S
            CPU_ABS_INDEXED(y);
            v = CPU_READ(addr) & sp;
            a = v;
            x = v;
            sp = v;
            nz = v;
            continue;

        case 0x87: // SAX zp: stores A AND X
            pc++;
            ram[data] = uint8_t(a & x);
            continue;
        case 0x97: // SAX zp,Y
            pc++;
            ram[CPU_ZP_Y()] = uint8_t(a & x);
            continue;
        case 0x8F: // SAX abs
            addr = CPU_ABS();
            pc += 2;
            CPU_WRITE(addr, a & x);
            continue;
        case 0x83: // SAX (zp,X)
            pc++;
            CPU_WRITE(CPU_IND_X(), a & x);
            continue;

        // The unstable stores: the value is ANDed with the high byte of the
        // base address plus one, and when indexing crosses a page that value
        // also becomes the high byte of the address written.
        case 0x9C: // SHY abs,X
            CPU_ABS_INDEXED(x);
            v = y;
            goto unstable_store;
        case 0x9E: // SHX abs,Y
            CPU_ABS_INDEXED(y);
            v = x;
            goto unstable_store;
        case 0x9F: // SHA abs,Y
            CPU_ABS_INDEXED(y);
            v = a & x;
            goto unstable_store;
        case 0x93: // SHA (zp),Y
            CPU_IND_Y();
            v = a & x;
            goto unstable_store;
        case 0x9B: // TAS abs,Y: S = A AND X, then stored as SHA does with S
            CPU_ABS_INDEXED(y);
            sp = a & x;
            v = sp;
        unstable_store:
            v &= ((base >> 8) + 1) & 0xFF;
            if ((base ^ addr) & 0xFF00) addr = (addr & 0xFF) | (v << 8);
            CPU_WRITE(addr, v);
            continue;

        // Unofficial immediates
        case 0x0B: // ANC #: AND, with N copied into C
        case 0x2B:
            pc++;
            a &= data;
            nz = a;
            c = a << 1;
            continue;
        case 0x4B: // ALR #: AND, then LSR A
            pc++;
            a &= data;
            c = a << 8;
            a >>= 1;
            nz = a;
            continue;
        case 0x6B: // ARR #: AND, then ROR A; C from bit 6, V from bit 6 XOR bit 5
            pc++;
            a = ((a & data) >> 1) | ((c >> 1) & 0x80);
            nz = a;
            c = (a & 0x40) << 2;
            status = (status & ~flag_v) | ((a ^ (a << 1)) & flag_v);
            continue;
        case 0xCB: // AXS #: X = (A AND X) - operand, flags as CMP
            pc++;
            c = (a & x) - data + 0x100;
            x = c & 0xFF;
            nz = x;
            continue;
        case 0x8B: // XAA #: the unstable A = (A OR magic) AND X AND operand
            pc++;
            a = (a | unstable_magic) & x & data;
            nz = a;
            continue;

        // No-operations: they advance PC and touch nothing.
        case 0xEA:
        case 0x1A:
        case 0x3A:
        case 0x5A:
        case 0x7A:
        case 0xDA:
        case 0xFA: continue;
        case 0x04:
        case 0x14:
        case 0x34:
        case 0x44:
        case 0x54:
        case 0x64:
        case 0x74:
        case 0x80:
        case 0x82:
        case 0x89:
        case 0xC2:
        case 0xD4:
        case 0xE2:
        case 0xF4: pc++; continue;
        case 0x0C:
        case 0x1C:
        case 0x3C:
        case 0x5C:
        case 0x7C:
        case 0xDC:
        case 0xFC: pc += 2; continue;

        case 0xF2:
            // The unmapped page is filled with $F2: execution that ran past
            // $FFFF into page 32 continues at the wrapped address, for free.
            if (pc > 0x10000) {
                pc = (pc - 1) & 0xFFFF;
                clock -= 2;
                continue;
            }
            [[fallthrough]];
        default:
            // The opcodes that halt the console's CPU are passed over as
            // one-byte no-operations instead.
            continue;
        }
    }

done:
    bus.r.pc = pc;
    bus.r.a = uint8_t(a);
    bus.r.x = uint8_t(x);
    bus.r.y = uint8_t(y);
    bus.r.status = uint8_t(pack_status(status, c, nz));
    bus.r.sp = (bus.r.sp & ~0xFFu) | sp;
    bus.clock_count = clock;
    return result;

#undef CPU_ABS
#undef CPU_ZP_X
#undef CPU_ZP_Y
#undef CPU_IND_X
#undef CPU_IND
#undef CPU_READ
#undef CPU_WRITE
#undef CPU_RMW_WRITE
#undef CPU_ABS_INDEXED
#undef CPU_IND_Y
#undef CPU_PUSH
#undef CPU_PULL
#undef CPU_BRANCH
}

template <class Bus, bool traced> int run(Bus& bus, cpu_time_t end_time) {
    bus.end_time = end_time;
    // The run may well start in a waiting loop: look at once.
    bus.idle_check_time = (!traced && bus.idle_skip) ? 0 : never;
    bus.update_stop_time();
    bus.clock_count = 0;
    Idle_Watch idle;
    int result;
    for (;;) {
        result = run_stretch<Bus, traced>(bus);
        // Short of the run's stop time the stretch ended for the idle watch.
        if (traced || result || bus.clock_count >= bus.run_stop_time()) break;
        const cpu_state_t& r = bus.r;
        bus.clock_count =
            idle.check(bus, bus.clock_count, {r.pc, r.a, r.x, r.y, r.sp & 0xFF, r.status});
    }
    bus.irq_time = never;
    bus.idle_check_time = never;
    return result;
}

} // namespace cpu_detail

template <class Bus> inline int cpu_run(Bus& bus, cpu_time_t end_time) {
    return cpu_detail::run<Bus, false>(bus, end_time);
}

// The same run, calling bus.tracer() before every instruction with the
// registers and clock_count written back, for instruction traces.
template <class Bus> inline int cpu_run_traced(Bus& bus, cpu_time_t end_time) {
    return cpu_detail::run<Bus, true>(bus, end_time);
}
