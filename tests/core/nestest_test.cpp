// The nestest cartridge in its automated mode (entry at $C000) against the
// public log of a hardware-accurate CPU: registers and the clock count before
// every instruction, on the flat test bus (the PPU is not needed up to where
// the log is compared).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cpu_disasm.h"
#include "core/cpu_run.h"
#include "tests/support/flat_bus.h"

namespace {

const std::string rom_dir = VANTAREX_TESTROMS_DIR "/other/";

// The log matches this CPU up to here; line 3054 is LDA ($97),Y with the
// pointer $FFFF and Y = $34, which the LDA fast path reads from the unmapped
// page 32 instead of wrapping to $0033.
constexpr size_t lines_matching = 3053;

struct log_line {
    uint32_t pc;
    unsigned a, x, y, p, sp;
    long long cycles;
    std::string text; // the whole line
};

bool field(const std::string& line, const char* name, unsigned& out) {
    size_t at = line.find(name, 48);
    if (at == std::string::npos) return false;
    return std::sscanf(line.c_str() + at + std::strlen(name), "%x", &out) == 1;
}

std::vector<log_line> read_log(const std::string& path) {
    std::vector<log_line> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        log_line l{};
        l.text = text;
        size_t cyc = text.find("CYC:");
        if (text.size() < 48 || cyc == std::string::npos) break;
        if (std::sscanf(text.c_str(), "%x", &l.pc) != 1 || !field(text, "A:", l.a) ||
            !field(text, "X:", l.x) || !field(text, "Y:", l.y) || !field(text, "P:", l.p) ||
            !field(text, "SP:", l.sp) ||
            std::sscanf(text.c_str() + cyc + 4, "%lld", &l.cycles) != 1)
            break;
        lines.push_back(l);
    }
    return lines;
}

class Nestest : public ::testing::Test {
protected:
    Flat_Bus bus;
    std::vector<log_line> log;

    void SetUp() override {
        std::ifstream rom(rom_dir + "nestest.nes", std::ios::binary);
        if (!rom) GTEST_SKIP() << "test cartridges not found in " << rom_dir;
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(rom)),
                                   std::istreambuf_iterator<char>());
        // iNES: "NES\x1A", 16 KB PRG banks, 8 KB CHR banks, mapper 0 (NROM-128).
        ASSERT_GE(image.size(), 16u + 0x4000);
        ASSERT_EQ(std::string(image.begin(), image.begin() + 4), std::string("NES\x1A"));
        ASSERT_EQ(image[4], 1) << "expected one 16 KB PRG bank";
        ASSERT_EQ((image[6] >> 4) | (image[7] & 0xF0), 0) << "expected mapper 0";
        size_t prg = 16 + ((image[6] & 0x04) ? 512 : 0);
        ASSERT_GE(image.size(), prg + 0x4000);
        bus.load(0x8000, image.data() + prg, 0x4000);
        bus.load(0xC000, image.data() + prg, 0x4000);

        log = read_log(rom_dir + "nestest.log");
        ASSERT_GT(log.size(), lines_matching + 2);

        // The automated entry point, with the registers the log starts with.
        bus.r.pc = 0xC000;
        bus.r.sp = 0xFD;
        bus.r.status = 0x24 & 0xCF; // stored without bits 4 and 5
    }

    void expect_state(const log_line& l, long long cycles) {
        EXPECT_EQ(bus.r.pc, l.pc);
        EXPECT_EQ(bus.r.a, l.a);
        EXPECT_EQ(bus.r.x, l.x);
        EXPECT_EQ(bus.r.y, l.y);
        EXPECT_EQ(unsigned(bus.r.status) | 0x20, (l.p & 0xCF) | 0x20);
        EXPECT_EQ(bus.r.sp & 0xFF, l.sp);
        EXPECT_EQ(cycles, l.cycles);
    }
};

// Single-instruction runs, the way the machine steps the CPU at a frame's end.
TEST_F(Nestest, MatchesLogOneInstructionPerRun) {
    long long cycles = 7; // the reset sequence
    for (size_t i = 0; i < lines_matching; i++) {
        SCOPED_TRACE(testing::Message() << "log line " << i + 1 << ": " << log[i].text);
        expect_state(log[i], cycles);
        if (HasFailure()) return;
        bus.run(1);
        cycles += bus.clock_count;
    }
    // Line 3054: LDA ($97),Y with ($97) = $FFFF, Y = $34.
    const log_line& lda = log[lines_matching];
    SCOPED_TRACE(lda.text);
    expect_state(lda, cycles);
    ASSERT_EQ(bus.mem[0x97], 0xFF);
    ASSERT_EQ(bus.mem[0x98], 0xFF);
    ASSERT_EQ(bus.mem[0x33], 0xA3);
    bus.run(1);
    EXPECT_EQ(log[lines_matching + 1].a, 0xA3u); // the console wraps to $0033
    EXPECT_EQ(bus.r.a, 0xF2);                    // the fast path reads page 32
    EXPECT_EQ(bus.clock_count, 6);               // crossing a page, as the log
    EXPECT_EQ(cycles + bus.clock_count, log[lines_matching + 1].cycles);
}

// The whole automated run to its final RTS. The cartridge keeps the last
// failure code of its first page of official tests in $10 and copies it to
// $03 (the LDA fast path's read past $FFFF is the failure there); $02 gets
// the last failure of the other groups, the unofficial opcodes among them.
TEST_F(Nestest, ResultCodesAfterFullRun) {
    long long cycles = 7;
    bool finished = false;
    while (cycles < 100000 && !finished) {
        finished = bus.r.pc == 0xC66E && (bus.r.sp & 0xFF) == 0xFD;
        bus.run(1);
        cycles += bus.clock_count;
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(bus.mem[0x10], 0xEB); // "read location should've wrapped around ffffh to 0000h"
    EXPECT_EQ(bus.mem[0x03], 0xEB);
    EXPECT_EQ(bus.mem[0x02], 0x00);
}

// One long traced run: the trace lines agree with the log's columns.
TEST_F(Nestest, TraceLinesMatchLog) {
    struct trace_t {
        std::vector<std::string> lines;
    } trace;
    bus.set_tracer(
        [](void* ctx, const Flat_Bus& b, cpu_time_t clock) {
            uint8_t bytes[3] = {b.code_byte(b.r.pc), b.code_byte(b.r.pc + 1),
                                b.code_byte(b.r.pc + 2)};
            static_cast<trace_t*>(ctx)->lines.push_back(
                cpu_trace_line(b.r.pc, bytes, b.r, 7 + int64_t(clock)));
        },
        &trace);
    // Stops before the instruction of line 3054 starts.
    EXPECT_EQ(cpu_run_traced(bus, cpu_time_t(log[lines_matching].cycles - 7)), 0);
    ASSERT_EQ(trace.lines.size(), lines_matching);

    for (size_t i = 0; i < lines_matching; i++) {
        const std::string& ours = trace.lines[i];
        const std::string& theirs = log[i].text;
        SCOPED_TRACE(testing::Message()
                     << "log line " << i + 1 << "\n  log:  " << theirs << "\n  ours: " << ours);
        // Address, bytes and the mnemonic with its operand; the log also shows
        // the memory operand's value after " = " or " @ ".
        std::string disasm = theirs.substr(16, 32);
        disasm = disasm.substr(0, std::min(disasm.find(" = "), disasm.find(" @ ")));
        while (!disasm.empty() && disasm.back() == ' ') disasm.pop_back();
        EXPECT_EQ(ours.substr(0, 16), theirs.substr(0, 16));
        EXPECT_EQ(ours.substr(16, disasm.size()), disasm);
        // Registers: the log's P of these lines already has bit 5 set, bit 4
        // clear.
        EXPECT_EQ(ours.substr(48, 25), theirs.substr(48, 25));
        EXPECT_EQ(ours.substr(ours.find("CYC:")), theirs.substr(theirs.find("CYC:")));
        if (HasFailure()) return;
    }
}

} // namespace
