#include "core/cpu_disasm.h"

#include <algorithm>
#include <cstdio>

namespace {

enum addr_mode : uint8_t {
    mode_imp, // no operand
    mode_acc, // A
    mode_imm, // #$nn
    mode_zp,  // $nn
    mode_zpx, // $nn,X
    mode_zpy, // $nn,Y
    mode_abs, // $nnnn
    mode_abx, // $nnnn,X
    mode_aby, // $nnnn,Y
    mode_ind, // ($nnnn)
    mode_izx, // ($nn,X)
    mode_izy, // ($nn),Y
    mode_rel, // branch target
};

// The name has room for exactly four characters and the terminator, which is what a '*' and a
// three-letter mnemonic take, as in "*NOP".
struct op_info_t {
    char name[5];
    addr_mode mode;
};

// Mnemonic and addressing mode per opcode; '*' marks unofficial opcodes.
constexpr op_info_t op_table[256] = {
    {"BRK", mode_imp},  {"ORA", mode_izx},  {"*KIL", mode_imp}, {"*SLO", mode_izx},
    {"*NOP", mode_zp},  {"ORA", mode_zp},   {"ASL", mode_zp},   {"*SLO", mode_zp}, // 00
    {"PHP", mode_imp},  {"ORA", mode_imm},  {"ASL", mode_acc},  {"*ANC", mode_imm},
    {"*NOP", mode_abs}, {"ORA", mode_abs},  {"ASL", mode_abs},  {"*SLO", mode_abs}, // 08
    {"BPL", mode_rel},  {"ORA", mode_izy},  {"*KIL", mode_imp}, {"*SLO", mode_izy},
    {"*NOP", mode_zpx}, {"ORA", mode_zpx},  {"ASL", mode_zpx},  {"*SLO", mode_zpx}, // 10
    {"CLC", mode_imp},  {"ORA", mode_aby},  {"*NOP", mode_imp}, {"*SLO", mode_aby},
    {"*NOP", mode_abx}, {"ORA", mode_abx},  {"ASL", mode_abx},  {"*SLO", mode_abx}, // 18
    {"JSR", mode_abs},  {"AND", mode_izx},  {"*KIL", mode_imp}, {"*RLA", mode_izx},
    {"BIT", mode_zp},   {"AND", mode_zp},   {"ROL", mode_zp},   {"*RLA", mode_zp}, // 20
    {"PLP", mode_imp},  {"AND", mode_imm},  {"ROL", mode_acc},  {"*ANC", mode_imm},
    {"BIT", mode_abs},  {"AND", mode_abs},  {"ROL", mode_abs},  {"*RLA", mode_abs}, // 28
    {"BMI", mode_rel},  {"AND", mode_izy},  {"*KIL", mode_imp}, {"*RLA", mode_izy},
    {"*NOP", mode_zpx}, {"AND", mode_zpx},  {"ROL", mode_zpx},  {"*RLA", mode_zpx}, // 30
    {"SEC", mode_imp},  {"AND", mode_aby},  {"*NOP", mode_imp}, {"*RLA", mode_aby},
    {"*NOP", mode_abx}, {"AND", mode_abx},  {"ROL", mode_abx},  {"*RLA", mode_abx}, // 38
    {"RTI", mode_imp},  {"EOR", mode_izx},  {"*KIL", mode_imp}, {"*SRE", mode_izx},
    {"*NOP", mode_zp},  {"EOR", mode_zp},   {"LSR", mode_zp},   {"*SRE", mode_zp}, // 40
    {"PHA", mode_imp},  {"EOR", mode_imm},  {"LSR", mode_acc},  {"*ALR", mode_imm},
    {"JMP", mode_abs},  {"EOR", mode_abs},  {"LSR", mode_abs},  {"*SRE", mode_abs}, // 48
    {"BVC", mode_rel},  {"EOR", mode_izy},  {"*KIL", mode_imp}, {"*SRE", mode_izy},
    {"*NOP", mode_zpx}, {"EOR", mode_zpx},  {"LSR", mode_zpx},  {"*SRE", mode_zpx}, // 50
    {"CLI", mode_imp},  {"EOR", mode_aby},  {"*NOP", mode_imp}, {"*SRE", mode_aby},
    {"*NOP", mode_abx}, {"EOR", mode_abx},  {"LSR", mode_abx},  {"*SRE", mode_abx}, // 58
    {"RTS", mode_imp},  {"ADC", mode_izx},  {"*KIL", mode_imp}, {"*RRA", mode_izx},
    {"*NOP", mode_zp},  {"ADC", mode_zp},   {"ROR", mode_zp},   {"*RRA", mode_zp}, // 60
    {"PLA", mode_imp},  {"ADC", mode_imm},  {"ROR", mode_acc},  {"*ARR", mode_imm},
    {"JMP", mode_ind},  {"ADC", mode_abs},  {"ROR", mode_abs},  {"*RRA", mode_abs}, // 68
    {"BVS", mode_rel},  {"ADC", mode_izy},  {"*KIL", mode_imp}, {"*RRA", mode_izy},
    {"*NOP", mode_zpx}, {"ADC", mode_zpx},  {"ROR", mode_zpx},  {"*RRA", mode_zpx}, // 70
    {"SEI", mode_imp},  {"ADC", mode_aby},  {"*NOP", mode_imp}, {"*RRA", mode_aby},
    {"*NOP", mode_abx}, {"ADC", mode_abx},  {"ROR", mode_abx},  {"*RRA", mode_abx}, // 78
    {"*NOP", mode_imm}, {"STA", mode_izx},  {"*NOP", mode_imm}, {"*SAX", mode_izx},
    {"STY", mode_zp},   {"STA", mode_zp},   {"STX", mode_zp},   {"*SAX", mode_zp}, // 80
    {"DEY", mode_imp},  {"*NOP", mode_imm}, {"TXA", mode_imp},  {"*XAA", mode_imm},
    {"STY", mode_abs},  {"STA", mode_abs},  {"STX", mode_abs},  {"*SAX", mode_abs}, // 88
    {"BCC", mode_rel},  {"STA", mode_izy},  {"*KIL", mode_imp}, {"*SHA", mode_izy},
    {"STY", mode_zpx},  {"STA", mode_zpx},  {"STX", mode_zpy},  {"*SAX", mode_zpy}, // 90
    {"TYA", mode_imp},  {"STA", mode_aby},  {"TXS", mode_imp},  {"*TAS", mode_aby},
    {"*SHY", mode_abx}, {"STA", mode_abx},  {"*SHX", mode_aby}, {"*SHA", mode_aby}, // 98
    {"LDY", mode_imm},  {"LDA", mode_izx},  {"LDX", mode_imm},  {"*LAX", mode_izx},
    {"LDY", mode_zp},   {"LDA", mode_zp},   {"LDX", mode_zp},   {"*LAX", mode_zp}, // A0
    {"TAY", mode_imp},  {"LDA", mode_imm},  {"TAX", mode_imp},  {"*LAX", mode_imm},
    {"LDY", mode_abs},  {"LDA", mode_abs},  {"LDX", mode_abs},  {"*LAX", mode_abs}, // A8
    {"BCS", mode_rel},  {"LDA", mode_izy},  {"*KIL", mode_imp}, {"*LAX", mode_izy},
    {"LDY", mode_zpx},  {"LDA", mode_zpx},  {"LDX", mode_zpy},  {"*LAX", mode_zpy}, // B0
    {"CLV", mode_imp},  {"LDA", mode_aby},  {"TSX", mode_imp},  {"*LAS", mode_aby},
    {"LDY", mode_abx},  {"LDA", mode_abx},  {"LDX", mode_aby},  {"*LAX", mode_aby}, // B8
    {"CPY", mode_imm},  {"CMP", mode_izx},  {"*NOP", mode_imm}, {"*DCP", mode_izx},
    {"CPY", mode_zp},   {"CMP", mode_zp},   {"DEC", mode_zp},   {"*DCP", mode_zp}, // C0
    {"INY", mode_imp},  {"CMP", mode_imm},  {"DEX", mode_imp},  {"*AXS", mode_imm},
    {"CPY", mode_abs},  {"CMP", mode_abs},  {"DEC", mode_abs},  {"*DCP", mode_abs}, // C8
    {"BNE", mode_rel},  {"CMP", mode_izy},  {"*KIL", mode_imp}, {"*DCP", mode_izy},
    {"*NOP", mode_zpx}, {"CMP", mode_zpx},  {"DEC", mode_zpx},  {"*DCP", mode_zpx}, // D0
    {"CLD", mode_imp},  {"CMP", mode_aby},  {"*NOP", mode_imp}, {"*DCP", mode_aby},
    {"*NOP", mode_abx}, {"CMP", mode_abx},  {"DEC", mode_abx},  {"*DCP", mode_abx}, // D8
    {"CPX", mode_imm},  {"SBC", mode_izx},  {"*NOP", mode_imm}, {"*ISB", mode_izx},
    {"CPX", mode_zp},   {"SBC", mode_zp},   {"INC", mode_zp},   {"*ISB", mode_zp}, // E0
    {"INX", mode_imp},  {"SBC", mode_imm},  {"NOP", mode_imp},  {"*SBC", mode_imm},
    {"CPX", mode_abs},  {"SBC", mode_abs},  {"INC", mode_abs},  {"*ISB", mode_abs}, // E8
    {"BEQ", mode_rel},  {"SBC", mode_izy},  {"*KIL", mode_imp}, {"*ISB", mode_izy},
    {"*NOP", mode_zpx}, {"SBC", mode_zpx},  {"INC", mode_zpx},  {"*ISB", mode_zpx}, // F0
    {"SED", mode_imp},  {"SBC", mode_aby},  {"*NOP", mode_imp}, {"*ISB", mode_aby},
    {"*NOP", mode_abx}, {"SBC", mode_abx},  {"INC", mode_abx},  {"*ISB", mode_abx}, // F8
};

constexpr uint8_t mode_length[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 2, 2, 2};

} // namespace

// The mask keeps the lookup inside the 256 entries whatever int is passed, so 0x14C is treated as
// 0x4C and gives 3.
int cpu_instruction_length(int opcode) {
    return mode_length[op_table[opcode & 0xFF].mode];
}

size_t cpu_disassemble(char* out, size_t size, uint32_t pc, const uint8_t bytes[3]) {
    const op_info_t& op = op_table[bytes[0]];
    unsigned b1 = bytes[1];
    unsigned word = 0;
    if (mode_length[op.mode] == 3) word = b1 | (unsigned(bytes[2]) << 8);
    const char* n = op.name;
    int len = 0;
    switch (op.mode) {
    case mode_imp: len = std::snprintf(out, size, "%s", n); break;
    case mode_acc: len = std::snprintf(out, size, "%s A", n); break;
    case mode_imm: len = std::snprintf(out, size, "%s #$%02X", n, b1); break;
    case mode_zp: len = std::snprintf(out, size, "%s $%02X", n, b1); break;
    case mode_zpx: len = std::snprintf(out, size, "%s $%02X,X", n, b1); break;
    case mode_zpy: len = std::snprintf(out, size, "%s $%02X,Y", n, b1); break;
    case mode_abs: len = std::snprintf(out, size, "%s $%04X", n, word); break;
    case mode_abx: len = std::snprintf(out, size, "%s $%04X,X", n, word); break;
    case mode_aby: len = std::snprintf(out, size, "%s $%04X,Y", n, word); break;
    case mode_ind: len = std::snprintf(out, size, "%s ($%04X)", n, word); break;
    case mode_izx: len = std::snprintf(out, size, "%s ($%02X,X)", n, b1); break;
    case mode_izy: len = std::snprintf(out, size, "%s ($%02X),Y", n, b1); break;
    case mode_rel: {
        unsigned target = (pc + 2 + unsigned(int(int8_t(b1)))) & 0xFFFF;
        len = std::snprintf(out, size, "%s $%04X", n, target);
        break;
    }
    }
    if (len < 0) len = 0;
    return size == 0 ? 0 : std::min(size_t(len), size - 1);
}

// The column positions hold only while pc fits in four hex digits, because %04X sets a minimum
// width and a larger value would push everything after it to the right.
size_t cpu_format_trace_line(char* out, uint32_t pc, const uint8_t bytes[3],
                             const cpu_state_t& regs, int64_t cycles) {
    // Columns: address 0, bytes 6, '*' of unofficial opcodes 15, mnemonic 16,
    // registers 48.
    char text[40];
    cpu_disassemble(text, sizeof text, pc, bytes);
    // Three bytes as two digits each with a space between them fill exactly eight characters.
    // Starting from spaces keeps the field that wide for shorter instructions too.
    char hex[9] = "        ";
    int length = cpu_instruction_length(bytes[0]);
    // Each call writes two digits and a terminator, three characters apart. The third byte's
    // terminator lands on hex[8], the last element, so a length above 3 would overrun the array.
    for (int i = 0; i < length; i++) std::snprintf(hex + i * 3, 3, "%02X", bytes[i]);
    // The terminators left after the first and second byte would end the string early, so they
    // become the separating spaces. For A5 97 these are at positions 2 and 5.
    for (int i = 0; i < 8; i++)
        if (hex[i] == 0) hex[i] = ' ';
    hex[8] = 0;
    // The '*' gets a column of its own before the mnemonic, so it is taken off the text here;
    // otherwise it would show twice and shift unofficial mnemonics by one.
    const char* mnemonic = text[0] == '*' ? text + 1 : text;
    // The field widths add up to the columns above: 4 + 2 for the address, 8 + 1 for the bytes, 1
    // for the mark, then 32 for the text, which puts the registers at 48.
    int len = std::snprintf(out, cpu_trace_line_max + 1,
                            "%04X  %s %c%-32s"
                            "A:%02X X:%02X Y:%02X P:%02X SP:%02X CYC:%lld",
                            unsigned(pc), hex, text[0] == '*' ? '*' : ' ', mnemonic, regs.a, regs.x,
                            regs.y, unsigned(regs.status | 0x20), unsigned(regs.sp & 0xFF),
                            static_cast<long long>(cycles));
    if (len < 0) len = 0;
    // A very long cycle count can exceed the limit; the line is then cut at its end and the
    // returned length matches what was stored.
    return std::min(size_t(len), cpu_trace_line_max);
}

std::string cpu_trace_line(uint32_t pc, const uint8_t bytes[3], const cpu_state_t& regs,
                           int64_t cycles) {
    // One more than the longest line, for the terminator, as cpu_format_trace_line assumes this
    // size without being told it.
    char line[cpu_trace_line_max + 1];
    size_t n = cpu_format_trace_line(line, pc, bytes, regs, cycles);
    return std::string(line, n);
}
