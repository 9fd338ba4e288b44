// One-line disassembly and instruction trace lines for the runner's --trace,
// in the column layout of the public nestest log:
// C000  4C F5 C5  JMP $C5F5                       A:00 X:00 Y:00 P:24 SP:FD CYC:7
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/nes_state.h"

// Bytes the interpreter advances PC by for this opcode (1-3). BRK counts as 1
// here although it pushes PC + 2.
int cpu_instruction_length(int opcode);

// Writes the disassembly of the instruction at pc into out (always
// terminated when size > 0), e.g. "LDA ($97),Y", "BNE $C72F"; unofficial
// opcodes start with '*' ("*NOP $A9", "*LAX $10"), and those that halt the
// console's CPU, which the interpreter passes over, read "*KIL". bytes[0] is the opcode; only as
// many bytes as the instruction has are looked at. Returns the text's length.
size_t cpu_disassemble(char* out, size_t size, uint32_t pc, const uint8_t bytes[3]);

// Longest line cpu_format_trace_line writes, without the terminator.
constexpr size_t cpu_trace_line_max = 96;

// Formats the trace line for the instruction about to execute at pc: the
// address, the instruction's bytes, the disassembly, A X Y P (bit 5 set, as
// the hardware pushes it) and S in hex, and cycles (CPU clocks since power-on)
// in decimal. No newline. out must hold cpu_trace_line_max + 1 bytes.
size_t cpu_format_trace_line(char* out, uint32_t pc, const uint8_t bytes[3],
                             const cpu_state_t& regs, int64_t cycles);

std::string cpu_trace_line(uint32_t pc, const uint8_t bytes[3], const cpu_state_t& regs,
                           int64_t cycles);
