// The headless runner as players and scripts use it, on our own spine cartridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "core/nes_cartridge.h"
#include "tests/support/runner.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Temp_Dir {
public:
    Temp_Dir() {
        char name[] = "/tmp/vantarex-test-XXXXXX";
        dir = mkdtemp(name);
    }
    ~Temp_Dir() {
        for (const std::string& f : files) unlink(f.c_str());
        rmdir(dir.c_str());
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        files.push_back(path);
        return path;
    }
    std::string write_gzip(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        gzFile f = gzopen(path.c_str(), "wb");
        gzwrite(f, bytes.data(), unsigned(bytes.size()));
        gzclose(f);
        files.push_back(path);
        return path;
    }
    std::string dir;

private:
    std::vector<std::string> files;
};

// "$0200: 01 02 03" -> the bytes.
std::vector<int> peeked(const std::string& out, const std::string& address) {
    std::vector<int> bytes;
    size_t at = out.find("$" + address + ":");
    if (at == std::string::npos) return bytes;
    size_t end = out.find('\n', at);
    std::string line = out.substr(at + address.size() + 2, end - at - address.size() - 2);
    unsigned v;
    int used;
    const char* p = line.c_str();
    while (std::sscanf(p, " %x%n", &v, &used) == 1) {
        bytes.push_back(int(v));
        p += used;
    }
    return bytes;
}

std::string spine() {
    return cart_path("spine.nes");
}

TEST(Runner, UsageErrorsPrintTheUsage) {
    struct {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"no cartridge", {}, "no cartridge given"},
        {"unknown option", {"--bogus", spine()}, "unknown option"},
        {"missing frame count", {spine(), "--frames"}, "--frames needs a frame count"},
        {"bad peek", {"--peek", "zz", spine()}, "--peek needs ADDR[:LEN]"},
        {"peek length 0", {"--peek", "10:0", spine()}, "--peek needs ADDR[:LEN]"},
        {"rate out of range",
         {"--rate", "5999", spine()},
         "--rate needs a sample rate from 6000 to 48000 Hz"},
        {"missing file", {spine(), "--save-film"}, "--save-film needs a file"},
        {"flag before the cartridge",
         {"--record-indefinitely", "2", spine()},
         "--record-indefinitely needs 0 or 1"},
        {"two cartridges", {spine(), spine()}, "only one cartridge can be given"},
        {"run-ahead past three frames",
         {"--run-ahead", "4", spine()},
         "--run-ahead needs 0 to 3 frames"},
        {"film and snapshot",
         {"--film", "a", "--snapshot", "b", spine()},
         "--film and --snapshot cannot be combined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner_Result r = run_runner(c.args);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.err.rfind(std::string("vantarex-run: ") + c.says + "\n", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\n  --json                print a one-line summary\n"),
                  std::string::npos)
            << "the usage follows";
    }
}

// What the run shows and keeps is the real frames' whatever the run-ahead:
// the demo played from its script, then rewound and taken over again.
TEST(Runner, RunAheadKeepsHashesFilmsAndSound) {
    Temp_Dir tmp;
    const std::string script =
        tmp.write("in.txt", read_file(std::string(VANTAREX_DEMO_DIR) + "/play.txt"));
    std::vector<std::vector<uint8_t>> first;
    for (int n = 0; n <= 3; n++) {
        SCOPED_TRACE(n);
        const std::string hashes = tmp.dir + "/h" + std::to_string(n) + ".txt";
        const std::string film = tmp.dir + "/f" + std::to_string(n) + ".film";
        const std::string wav = tmp.dir + "/s" + std::to_string(n) + ".wav";
        Runner_Result r = run_runner({"--frames", "900", "--input", script, "--rewind", "90",
                                      "--run-ahead", std::to_string(n), "--hashes", hashes,
                                      "--save-film", film, "--wav", wav, cart_path("demo.nes")});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        std::vector<std::vector<uint8_t>> outputs = {read_file(hashes), read_file(film),
                                                     read_file(wav)};
        for (const std::string& f : {hashes, film, wav}) unlink(f.c_str());
        ASSERT_FALSE(outputs[0].empty());
        if (n == 0)
            first = outputs;
        else
            EXPECT_TRUE(outputs == first);
    }
}

TEST(Runner, BadCartridgesGiveTheErrorText) {
    Temp_Dir tmp;
    std::vector<uint8_t> good = read_file(spine());
    ASSERT_GT(good.size(), 16u);

    std::vector<uint8_t> mapper255 = good;
    mapper255[6] = (mapper255[6] & 0x0F) | 0xF0;
    mapper255[7] = (mapper255[7] & 0x0F) | 0xF0;
    std::vector<uint8_t> mapper260 = good; // NES 2.0: bits 8-11 in byte 8
    mapper260[6] = (mapper260[6] & 0x0F) | 0x40;
    mapper260[7] = (mapper260[7] & 0x03) | 0x08;
    mapper260[8] = 0x21;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 1000);
    std::vector<uint8_t> no_prg = good;
    no_prg[4] = 0;
    std::vector<uint8_t> huge = good;
    huge[4] = 0xFF;
    huge[5] = 0xFF;

    std::string patched = tmp.write("patched.nes", good);
    // A record starting two bytes past the end of the image.
    std::vector<uint8_t> ips = {'P', 'A', 'T', 'C', 'H'};
    uint32_t past = uint32_t(good.size()) + 2;
    ips.insert(ips.end(), {uint8_t(past >> 16), uint8_t(past >> 8), uint8_t(past), 0, 1, 0xEA});
    tmp.write("patched.ips", ips);
    // A gzip patch that is nothing but empty records, far more than any real
    // patch has (the full-size form took 23 s to read).
    std::string bomb = tmp.write("bomb.nes", good);
    std::vector<uint8_t> zeros(size_t(max_patch_records) * 8 + 64, 0);
    std::copy_n("PATCH", 5, zeros.begin());
    tmp.write_gzip("bomb.ips", zeros);

    struct {
        const char* name;
        std::string path;
        const char* error;
    } cases[] = {
        {"missing file", tmp.dir + "/none.nes", "Couldn't open file"},
        {"not iNES",
         tmp.write("text.nes", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!',
                                '!', '!', '!', '!'}),
         "Not an iNES file"},
        {"unsupported mapper", tmp.write("m255.nes", mapper255), "Unsupported mapper 255\n"},
        {"unsupported NES 2.0 mapper", tmp.write("m260.nes", mapper260),
         "Unsupported mapper 260 (submapper 2)\n"},
        {"truncated", tmp.write("short.nes", truncated), "Unexpected end-of-file"},
        {"no PRG", tmp.write("noprg.nes", no_prg), "Cartridge has no PRG ROM"},
        {"huge bank counts", tmp.write("huge.nes", huge), "Unexpected end-of-file"},
        {"patch past end", patched, "IPS tried to patch past end of file"},
        {"patch of empty records", bomb, "Not an IPS patch file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runner_Result r = run_runner({"--frames", "1", c.path});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

TEST(Runner, PatchBesideTheCartridgeMustBeARegularFile) {
    Temp_Dir tmp;
    std::string cart = tmp.write("fifo.nes", read_file(spine()));
    std::string fifo = tmp.dir + "/fifo.ips";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer would block the open for ever; it is passed over.
    Runner_Result r = run_runner({"--frames", "5", cart});
    unlink(fifo.c_str());
    EXPECT_EQ(r.exit_status, 0) << r.err;
}

TEST(Runner, SpineRunsItsNmiAndWritesItsPattern) {
    Runner_Result r = run_runner({"--frames", "30", "--peek", "0:4", "--peek", "200:16", "--peek",
                                  "300", "--nametable-text", spine()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<int> zp = peeked(r.out, "0000");
    ASSERT_EQ(zp.size(), 4u) << r.out;
    // Two frames go to the start-up wait; every later frame has one NMI.
    EXPECT_GE(zp[0], 26);
    EXPECT_LE(zp[0], 29);
    EXPECT_EQ(zp[3], zp[0]) << "one joypad latch per NMI";
    std::vector<int> pattern = peeked(r.out, "0200");
    ASSERT_EQ(pattern.size(), 16u);
    for (int i = 0; i < 16; i++) EXPECT_EQ(pattern[i], (zp[0] + i) & 0xFF);
    EXPECT_EQ(peeked(r.out, "0300"), std::vector<int>{0xA5});
    EXPECT_TRUE(screen_contains(r.out, "VANTAREX SPINE")) << r.out;
}

TEST(Runner, JoypadScriptHoldsEachStateUntilTheNextLine) {
    Temp_Dir tmp;
    std::string script = "# frame pad1 pad2\n0 A -\n10 BR s\n20 -\n";
    std::string path = tmp.write("input.txt", std::vector<uint8_t>(script.begin(), script.end()));
    struct {
        int frames;
        int pad1, pad2;
    } cases[] = {{8, 0x01, 0x00}, {15, 0x82, 0x04}, {25, 0x00, 0x00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        Runner_Result r = run_runner(
            {"--frames", std::to_string(c.frames), "--input", path, "--peek", "1:2", spine()});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(peeked(r.out, "0001"), (std::vector<int>{c.pad1, c.pad2})) << r.out;
    }
    std::string bad = tmp.write("bad.txt", {'1', '0', ' ', 'X', '\n'});
    Runner_Result r = run_runner({"--input", bad, spine()});
    EXPECT_EQ(r.exit_status, 1);
}

TEST(Runner, GzipCartridgeRunsLikeThePlainOne) {
    Temp_Dir tmp;
    std::string gz = tmp.write_gzip("spine.nes.gz", read_file(spine()));
    Runner_Result plain = run_runner({"--frames", "20", "--json", spine()});
    Runner_Result packed = run_runner({"--frames", "20", "--json", gz});
    ASSERT_EQ(packed.exit_status, 0) << packed.err;
    EXPECT_EQ(plain.out, packed.out);
    EXPECT_NE(plain.out.find("\"frames\":20"), std::string::npos) << plain.out;
}

TEST(Runner, SoftResetRestartsTheProgramAndKeepsRam) {
    Runner_Result r = run_runner({"--frames", "40", "--soft-reset", "30", "--peek", "0", spine()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<int> frames = peeked(r.out, "0000");
    ASSERT_EQ(frames.size(), 1u);
    // The reset handler clears zero page and waits two frames again.
    EXPECT_LE(frames[0], 10);
}

TEST(Runner, TraceStartsAtTheGivenAddress) {
    Runner_Result r = run_runner({"--frames", "1", "--trace", "--pc", "C000", spine()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("C000  ", 0), 0u) << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("A:00 X:00 Y:00 P:24 SP:FD CYC:7"), std::string::npos)
        << r.out.substr(0, 200);
}

} // namespace
