// Films, snapshot files, rewinding and seeking through the headless runner,
// on our own spine cartridge (its picture scrolls and its tone follows the
// frame count and joypad 1).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <zlib.h>

#include "io/block_file.h"
#include "tests/support/old_film.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

struct Frame_Hash {
    uint32_t picture;
    uint32_t sound;
};

// frame -> hashes, and the order the frames were shown in.
struct Hashes {
    std::vector<int> order;
    std::map<int, Frame_Hash> by_frame;
};

Hashes read_hashes(const std::string& path) {
    Hashes h;
    for (const hash_line_t& line : read_hash_lines(path)) {
        h.order.push_back(line.frame);
        h.by_frame[line.frame] = {uint32_t(std::stoul(line.picture, nullptr, 16)),
                                  uint32_t(std::stoul(line.sound, nullptr, 16))};
    }
    return h;
}

class Runner_Film : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(path("input.txt")) << "0 -\n40 A\n90 R\n130 AB\n200 -\n260 L\n330 U\n";
    }
    std::string path(const char* name) const { return dir / name; }
    Runner_Result run(std::vector<std::string> args) {
        args.push_back(cart_path("spine.nes"));
        return run_runner(args);
    }
    Temp_Folder dir;
};

TEST_F(Runner_Film, FilmReplaysEveryFrameExactly) {
    Runner_Result live = run({"--frames", "400", "--input", path("input.txt"), "--hashes",
                              path("a.txt"), "--save-film", path("play.film")});
    ASSERT_EQ(live.exit_status, 0) << live.err;
    Runner_Result replay = run({"--film", path("play.film"), "--hashes", path("b.txt")});
    ASSERT_EQ(replay.exit_status, 0) << replay.err;

    Hashes a = read_hashes(path("a.txt")), b = read_hashes(path("b.txt"));
    ASSERT_EQ(a.order.size(), 400u);
    ASSERT_EQ(b.order, a.order);
    int picture_changes = 0;
    for (int f = 0; f < 400; f++) {
        EXPECT_EQ(b.by_frame[f].picture, a.by_frame[f].picture) << f;
        EXPECT_EQ(b.by_frame[f].sound, a.by_frame[f].sound) << f;
        picture_changes += f > 0 && a.by_frame[f].picture != a.by_frame[f - 1].picture;
    }
    EXPECT_GT(picture_changes, 300) << "the cartridge must show a different picture each frame";
}

TEST_F(Runner_Film, SnapshotContinuesWithTheSamePictures) {
    ASSERT_EQ(run({"--frames", "400", "--input", path("input.txt"), "--hashes", path("a.txt")})
                  .exit_status,
              0);
    Runner_Result saved =
        run({"--frames", "200", "--input", path("input.txt"), "--save-snapshot", path("snap.sav")});
    ASSERT_EQ(saved.exit_status, 0) << saved.err;
    Runner_Result resumed = run({"--snapshot", path("snap.sav"), "--frames", "200", "--input",
                                 path("input.txt"), "--hashes", path("c.txt")});
    ASSERT_EQ(resumed.exit_status, 0) << resumed.err;

    Hashes a = read_hashes(path("a.txt")), c = read_hashes(path("c.txt"));
    ASSERT_EQ(c.order.size(), 200u);
    EXPECT_EQ(c.order.front(), 200);
    // Pictures match exactly; the sound fades in after the load and its
    // samples split across frames from a fresh buffer, so it is not compared.
    for (int f = 200; f < 400; f++) EXPECT_EQ(c.by_frame[f].picture, a.by_frame[f].picture) << f;
}

TEST_F(Runner_Film, RewindShowsEarlierFramesBackwards) {
    Runner_Result r = run({"--frames", "400", "--input", path("input.txt"), "--rewind", "250",
                           "--hashes", path("a.txt")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::vector<hash_line_t> lines = read_hash_lines(path("a.txt"));
    ASSERT_EQ(lines.size(), 650u);
    // Each rewinding tick shows one frame; the first one after forward play
    // steps twice, since its first step shows the frame already on screen.
    for (int i = 0; i < 250; i++) {
        const hash_line_t& line = lines[400 + size_t(i)];
        EXPECT_EQ(line.frame, 398 - i);
        EXPECT_EQ(line.picture, lines[size_t(line.frame)].picture) << "frame " << line.frame;
    }
}

TEST_F(Runner_Film, SeekGoesToTheStateAtAFrame) {
    Runner_Result direct = run({"--frames", "150", "--input", path("input.txt"), "--peek", "0:3"});
    Runner_Result seeked =
        run({"--frames", "400", "--input", path("input.txt"), "--seek", "150", "--peek", "0:3"});
    ASSERT_EQ(seeked.exit_status, 0) << seeked.err;
    EXPECT_EQ(seeked.out, direct.out);
}

TEST_F(Runner_Film, DamagedFilmsAreRefused) {
    ASSERT_EQ(run({"--frames", "300", "--save-film", path("play.film")}).exit_status, 0);
    std::ifstream in(path("play.film"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string whole = bytes.str();
    std::ofstream(path("short.film"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(path("bad.film"), std::ios::binary) << "not a film at all, just text";

    for (const char* name : {"short.film", "bad.film"}) {
        SCOPED_TRACE(name);
        Runner_Result r = run({"--film", path(name)});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_FALSE(r.err.empty());
        r = run({"--snapshot", path(name)});
        EXPECT_EQ(r.exit_status, 1);
    }
}

TEST_F(Runner_Film, FilesOfAnotherCartridgeAreRefused) {
    ASSERT_EQ(run({"--frames", "100", "--save-film", path("play.film"), "--save-snapshot",
                   path("snap.sav")})
                  .exit_status,
              0);
    for (const char* option : {"--film", "--snapshot"}) {
        SCOPED_TRACE(option);
        const std::string file = path(option == std::string("--film") ? "play.film" : "snap.sav");
        Runner_Result r = run_runner({option, file, "--frames", "5", cart_path("vrc7_sound.nes")});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, "vantarex-run: File was made with another cartridge\n");
        EXPECT_EQ(run({option, file, "--frames", "5"}).exit_status, 0) << "its own cartridge";
    }
}

TEST_F(Runner_Film, FilmsWithoutACartridgeCrcStillLoad) {
    std::ofstream(path("old.film"), std::ios::binary)
        .write(reinterpret_cast<const char*>(spine_film_without_crc.data()),
               std::streamsize(spine_film_without_crc.size()));
    Runner_Result r = run({"--film", path("old.film"), "--json"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    char expected[80];
    std::snprintf(expected, sizeof expected,
                  "{\"frames\":%d,\"result\":\"ran\",\"picture_crc\":\"%08x\"",
                  spine_film_without_crc_frames, spine_film_without_crc_last_picture);
    EXPECT_EQ(r.out.rfind(expected, 0), 0u) << r.out;
    EXPECT_EQ(run({"--snapshot", path("old.film"), "--frames", "5"}).exit_status, 0);
}

// The film bomb in small: a real film with enough zeros before its group end
// to read as more empty blocks than any film holds (the full-size form, 4 GiB
// of zeros in a 4 MB file, kept the loader busy for 14 s).
TEST_F(Runner_Film, FilmPaddedWithEmptyBlocksIsRefused) {
    ASSERT_EQ(run({"--frames", "100", "--save-film", path("play.film")}).exit_status, 0);
    std::string film;
    gzFile in = gzopen(path("play.film").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buf[4096];
    for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) film.append(buf, size_t(n));
    gzclose(in);
    ASSERT_EQ(film.substr(film.size() - 8, 4), "gend");
    film.insert(film.size() - 8, size_t(Nes_File_Reader::max_headers) * 8, '\0');
    gzFile out = gzopen(path("padded.film").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(gzwrite(out, film.data(), unsigned(film.size())), int(film.size()));
    ASSERT_EQ(gzclose(out), Z_OK);

    Runner_Result r = run({"--film", path("padded.film")});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("Corrupt file"), std::string::npos) << r.err;
}

} // namespace
