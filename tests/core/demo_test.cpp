// The demo game as a realistic fixture: the bird follows the joypad, the
// music sounds on all five voices, the score table in the battery RAM is
// checked and kept in order, and play is the same from any power-on RAM,
// replayed from a film and rewound with reversed sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/sound_unit.h"
#include "frontend/joypad_script.h"
#include "io/data_reader.h"
#include "tests/support/recorder_rig.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tone_analysis.h"

namespace {

// The game's variables with fixed addresses (carts/demo/README.md).
enum {
    ram_state = 0x00,
    ram_x = 0x01,
    ram_y = 0x02,
    ram_score = 0x04, // six decimal digits
    ram_new_rank = 0x0B,
};
enum { state_title = 0, state_play = 1, state_over = 2 };

// The score table in save RAM.
enum {
    save_base = 0x6000,
    save_version = 4,
    save_games = 5, // five digits
    save_scores = 10,
    save_check = 40,
    save_size = 42,
};

const std::string play_script = std::string(VANTAREX_DEMO_DIR) + "/play.txt";

// The joypad script that ends a game soonest: Start, then straight into the
// thorn balls.
const char crash_script[] = "20 S\n22 R\n422 RU\n";

class Demo {
public:
    // Opens the demo with save_ram (8192 bytes, or none) as its battery RAM
    // file, the way the desktop program restores it after loading.
    emu_error_t open(const std::vector<uint8_t>& save_ram = {}) {
        if (emu_error_t err = rig.open_file(cart_path("demo.nes"))) return err;
        if (!save_ram.empty()) {
            Mem_File_Reader in(save_ram.data(), int32_t(save_ram.size()));
            return rig.rec.restore_save_ram(in);
        }
        return nullptr;
    }
    emu_error_t use_script(const std::string& text) { return script.parse(text); }
    emu_error_t use_script_file(const std::string& path) { return script.load(path.c_str()); }

    // One live frame with the script's joypads, or `held` when set.
    void frame(std::vector<int16_t>* samples = nullptr) {
        const joypads_t pads =
            held >= 0 ? joypads_t(uint16_t(held)) : script.pads_at(rig.rec.tell());
        ASSERT_EQ(rig.rec.advance_frame(pads), nullptr);
        rig.fetch(samples);
    }
    void frames(int n) {
        for (int i = 0; i < n && !::testing::Test::HasFatalFailure(); i++) frame();
    }
    // Plays until the game reaches `state`, at most `limit` frames.
    bool play_until(int state, int limit) {
        for (int i = 0; i < limit; i++) {
            if (ram(ram_state) == state) return true;
            frame();
            if (::testing::Test::HasFatalFailure()) return false;
        }
        return ram(ram_state) == state;
    }

    int ram(uint32_t address) const { return rig.rec.machine().peek(address); }
    std::vector<uint8_t> save_table() const {
        std::vector<uint8_t> t;
        for (int i = 0; i < save_size; i++) t.push_back(uint8_t(ram(save_base + i)));
        return t;
    }
    long score() const {
        long s = 0;
        for (int i = 0; i < 6; i++) s = s * 10 + ram(ram_score + i);
        return s;
    }

    Recorder_Rig rig;
    Joypad_Script script;
    int held = -1;
};

// Sets a table's check bytes from the bytes before them.
void seal(std::vector<uint8_t>& t) {
    t.resize(save_size);
    uint8_t a = 0, b = 0;
    for (int i = 0; i < save_check; i++) {
        a = uint8_t(a + t[size_t(i)]);
        b = uint8_t(b + a);
    }
    t[save_check] = a;
    t[save_check + 1] = b;
}

// A table as the game writes it: signature, version, games, scores, check
// bytes.
std::vector<uint8_t> score_table(long games, std::vector<long> scores) {
    std::vector<uint8_t> t = {'S', 'T', 'R', 'L', 1};
    for (long d = 10000; d; d /= 10) t.push_back(uint8_t(games / d % 10));
    scores.resize(5, 0);
    for (long s : scores)
        for (long d = 100000; d; d /= 10) t.push_back(uint8_t(s / d % 10));
    seal(t);
    return t;
}

// A battery RAM file holding `table` at $6000 and filler after it.
std::vector<uint8_t> battery_file(const std::vector<uint8_t>& table) {
    std::vector<uint8_t> file(Nes_Machine::default_save_ram_size, 0xA5);
    std::copy(table.begin(), table.end(), file.begin());
    return file;
}

// Text of 32 tiles of nametable page 1 (the title page) from row `row`.
std::string title_row(const Demo& demo, int row) {
    const uint8_t* page = demo.rig.rec.machine().ppu().nt_pages[2];
    return std::string(page + row * 32, page + row * 32 + 32);
}

TEST(Demo_Play, TheBirdGoesWhereTheJoypadSays) {
    Demo demo;
    ASSERT_EQ(demo.open(), nullptr);
    demo.held = 0;
    demo.frames(10);
    EXPECT_EQ(demo.ram(ram_state), state_title);
    demo.held = joypad_start;
    demo.frame();
    ASSERT_EQ(demo.ram(ram_state), state_play);
    EXPECT_EQ(demo.ram(ram_x), 40);
    EXPECT_EQ(demo.ram(ram_y), 100);

    // Two pixels a frame, held inside the play area.
    struct Step {
        const char* name;
        int frames, pad, x, y;
    };
    const Step steps[] = {
        {"right", 30, joypad_right, 100, 100},
        {"up", 20, joypad_up, 100, 60},
        {"up against the display", 30, joypad_up, 100, 36},
        {"nothing", 20, 0, 100, 36},
        {"down and left", 15, joypad_down | joypad_left, 70, 66},
        {"left against the edge", 60, joypad_left, 8, 66},
        {"down against the meadow", 80, joypad_down, 8, 168},
        {"A and B do not move it", 10, joypad_a | joypad_b, 8, 168},
        {"right against the edge", 130, joypad_right, 232, 168},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        demo.held = s.pad;
        demo.frames(s.frames);
        ASSERT_EQ(demo.ram(ram_state), state_play);
        EXPECT_EQ(demo.ram(ram_x), s.x);
        EXPECT_EQ(demo.ram(ram_y), s.y);
    }
}

// Playing on from a rewound moment with other input changes what follows:
// the bird goes elsewhere and the pictures differ from the recorded ones.
TEST(Demo_Play, TakingOverFromTheHistoryChangesTheFuture) {
    Demo demo;
    ASSERT_EQ(demo.open(), nullptr);
    ASSERT_EQ(demo.use_script_file(play_script), nullptr);
    std::vector<uint32_t> pictures;
    for (int f = 0; f < 700; f++) {
        demo.frame();
        pictures.push_back(picture_crc(*demo.rig.rec.frame()));
    }
    ASSERT_EQ(demo.ram(ram_state), state_play);
    const int recorded_y = demo.ram(ram_y);

    demo.rig.rec.seek(600);
    demo.held = joypad_down;
    int differing = 0;
    for (int f = 600; f < 700; f++) {
        demo.frame();
        differing += picture_crc(*demo.rig.rec.frame()) != pictures[size_t(f)];
    }
    EXPECT_EQ(demo.rig.rec.tell(), 700);
    EXPECT_EQ(demo.ram(ram_y), 168) << "held down for 100 frames";
    EXPECT_NE(demo.ram(ram_y), recorded_y);
    EXPECT_GT(differing, 90);
}

// Nothing the game shows or plays depends on what the RAM held at power-on:
// work RAM and picture memory are set before use and the save RAM is checked.
TEST(Demo_Play, PowerOnRamContentDoesNotMatter) {
    Demo clean, dirty;
    ASSERT_EQ(clean.open(std::vector<uint8_t>(Nes_Machine::default_save_ram_size, 0xFF)), nullptr);
    ASSERT_EQ(dirty.open(std::vector<uint8_t>(Nes_Machine::default_save_ram_size, 0x00)), nullptr);
    for (int i = 0; i < Nes_Machine::work_ram_size; i++)
        dirty.rig.rec.machine().work_ram[i] = uint8_t(i * 37 + 11);
    ASSERT_EQ(clean.use_script_file(play_script), nullptr);
    ASSERT_EQ(dirty.use_script_file(play_script), nullptr);
    for (int f = 0; f < 600; f++) {
        std::vector<int16_t> a, b;
        clean.frame(&a);
        dirty.frame(&b);
        ASSERT_EQ(picture_crc(*dirty.rig.rec.frame()), picture_crc(*clean.rig.rec.frame())) << f;
        ASSERT_EQ(a, b) << f;
    }
}

// Each voice routed alone to the output, the rest muted, during the title's
// music: the tune on square 1 starts on E5, the chords on square 2 on C4,
// the bass on the triangle on A2, and every voice keeps sounding.
TEST(Demo_Sound, EveryVoiceSoundsAlone) {
    struct Voice {
        const char* name;
        int index;
        double first_note_hz; // 0: a drum
        double loud_rms;      // a quarter second this loud counts as sounding
        double busy_share;    // of the quarter seconds that must be sounding
    };
    const Voice voices[] = {
        {"square 1", 0, 659.26, 300, 0.9}, // long notes
        {"square 2", 1, 261.63, 300, 0.6}, // short chords off the beat
        {"triangle", 2, 110.0, 300, 0.9},  // bass eighths
        {"noise", 3, 0, 100, 0.75},        // soft hi-hats, louder snares
        {"DMC", 4, 0, 300, 0.45},          // kicks, two or three a bar
    };
    const double rate = 44100;
    for (const Voice& v : voices) {
        SCOPED_TRACE(v.name);
        Demo demo;
        ASSERT_EQ(demo.open(), nullptr);
        for (int i = 0; i < Nes_Sound_Unit::voice_count; i++)
            if (i != v.index) demo.rig.rec.machine().sound_unit()->route_voice(i, nullptr);
        demo.held = 0;
        std::vector<int16_t> sound;
        for (int f = 0; f < 600; f++) {
            std::vector<int16_t> s;
            demo.frame(&s);
            sound.insert(sound.end(), s.begin(), s.end());
        }
        const size_t window = size_t(rate / 4);
        int loud = 0, windows = 0;
        for (size_t at = 0; at + window <= sound.size(); at += window, windows++)
            loud += ac_rms(sound.data() + at, window) > v.loud_rms;
        EXPECT_GE(loud, v.busy_share * windows) << loud << " of " << windows;

        if (v.first_note_hz > 0) {
            // From 10 ms after the first note starts, for 100 ms (the bass
            // note lasts 0.2 s, the others longer); the power-on click has
            // died away 50 ms in.
            const size_t start =
                first_loud_sample(sound, 200, size_t(rate / 20)) + size_t(rate / 100);
            ASSERT_LT(start + size_t(rate / 10), sound.size());
            const double hz = measure_frequency(sound.data() + start, size_t(rate / 10), rate);
            EXPECT_NEAR(hz, v.first_note_hz, v.first_note_hz * 0.01);
        }
    }
}

TEST(Demo_Scores, TheCartridgeKeepsItsRamOnABattery) {
    Demo demo;
    ASSERT_EQ(demo.open(), nullptr);
    EXPECT_TRUE(demo.rig.cart.battery_backed());
    EXPECT_EQ(demo.rig.cart.mapper_number(), 4);
}

// The table at power-on: a valid one is kept as it is; fresh or damaged RAM
// gets a clean table (no games, no scores).
TEST(Demo_Scores, OnlyAValidTableIsKept) {
    const std::vector<uint8_t> valid = score_table(12, {5000, 1230, 600});
    const std::vector<uint8_t> clean = score_table(0, {});
    auto changed = [&](int offset, int value, bool fix_check) {
        std::vector<uint8_t> t = valid;
        t[size_t(offset)] = uint8_t(value);
        if (fix_check) seal(t);
        return t;
    };
    std::vector<uint8_t> swapped = valid; // same sum, different order
    std::swap(swapped[save_scores + 2], swapped[save_scores + 3]);
    struct Case {
        const char* name;
        std::vector<uint8_t> ram;
        const std::vector<uint8_t>& expect;
    };
    const Case cases[] = {
        {"valid", battery_file(valid), valid},
        {"no battery file (erased RAM)", {}, clean},
        {"all zero", std::vector<uint8_t>(Nes_Machine::default_save_ram_size, 0), clean},
        {"a score digit changed", battery_file(changed(save_scores + 3, 4, false)), clean},
        {"a check byte changed",
         battery_file(changed(save_check + 1, valid[save_check + 1] ^ 1, false)), clean},
        {"two digits swapped", battery_file(swapped), clean},
        {"a digit out of range, checked", battery_file(changed(save_scores, 10, true)), clean},
        {"another layout version, checked", battery_file(changed(save_version, 2, true)), clean},
        {"another signature, checked", battery_file(changed(0, 's', true)), clean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Demo demo;
        ASSERT_EQ(demo.open(c.ram), nullptr);
        demo.held = 0;
        demo.frames(5);
        EXPECT_EQ(demo.save_table(), c.expect);
    }
}

// A game that ends goes into its place in the table, counted, and the
// battery RAM file the desktop program writes holds the new table; one that
// beats nothing is only counted.
TEST(Demo_Scores, AFinishedGameEntersTheTable) {
    long crash_score; // what the crash script scores, the same every time
    {
        Demo demo;
        ASSERT_EQ(demo.open(), nullptr);
        ASSERT_EQ(demo.use_script(crash_script), nullptr);
        ASSERT_TRUE(demo.play_until(state_over, 1000));
        crash_score = demo.score();
        ASSERT_GT(crash_score, 20);
    }
    struct Case {
        const char* name;
        std::vector<long> before;
        long games_before;
        int rank; // -1: none
    };
    const long best = 999999;
    const Case cases[] = {
        {"second place, the last entry dropping out", {999990, 20, 10, 5, 1}, 99, 1},
        {"first place in a clean table", {}, 0, 0},
        {"last place", {best, best, best, best, crash_score - 1}, 5, 4},
        {"beats nothing", {best, best, best, best, best}, 7, -1},
        {"a tie does not beat an entry", {best, best, best, best, crash_score}, 99999, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Demo demo;
        ASSERT_EQ(demo.open(battery_file(score_table(c.games_before, c.before))), nullptr);
        ASSERT_EQ(demo.use_script(crash_script), nullptr);
        ASSERT_TRUE(demo.play_until(state_over, 1000));
        const long s = demo.score();
        ASSERT_EQ(s, crash_score);

        std::vector<long> after = c.before;
        after.resize(5, 0);
        if (c.rank >= 0) {
            after.insert(after.begin() + c.rank, s);
            after.pop_back();
        }
        const long games = std::min(c.games_before + 1, 99999L);
        EXPECT_EQ(demo.save_table(), score_table(games, after));
        EXPECT_EQ(demo.ram(ram_new_rank), c.rank < 0 ? 0xFF : c.rank);

        Mem_File_Writer out;
        ASSERT_EQ(demo.rig.rec.store_save_ram(out), nullptr);
        ASSERT_EQ(out.size(), Nes_Machine::default_save_ram_size);
        EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + save_size),
                  score_table(games, after));

        ASSERT_TRUE(demo.play_until(state_title, 400));
        demo.frames(2); // the table reaches the title page in vertical blank
        for (int i = 0; i < 5; i++) {
            char digits[7];
            std::snprintf(digits, sizeof digits, "%06ld", after[size_t(i)]);
            const std::string shown = after[size_t(i)] ? digits : "------";
            EXPECT_EQ(title_row(demo, 6 + i).substr(14, 6), shown) << "entry " << i;
        }
    }
}

// Each rewound frame plays its samples backwards: exactly the samples that
// frame has when replayed from its keyframe, and as loud as it was the first
// time (not the same samples: the triangle's phase and the output buffer's
// sample phase are not part of a keyframe).
TEST(Demo_Rewind, RewoundFramesPlayTheirSoundBackwards) {
    Demo demo;
    ASSERT_EQ(demo.open(), nullptr);
    ASSERT_EQ(demo.use_script_file(play_script), nullptr);
    const int32_t end = 900, stop = 720;
    std::vector<std::vector<int16_t>> live(end);
    std::vector<uint32_t> pictures(end);
    for (int32_t f = 0; f < end; f++) {
        demo.frame(&live[size_t(f)]);
        pictures[size_t(f)] = picture_crc(*demo.rig.rec.frame());
    }
    std::map<int32_t, std::vector<int16_t>> heard;
    double loudness_error = 0;
    int compared = 0;
    for (int32_t f = end - 1; f >= stop; f--) {
        demo.rig.rec.step_back();
        ASSERT_EQ(demo.rig.rec.tell(), f);
        ASSERT_EQ(picture_crc(*demo.rig.rec.frame()), pictures[size_t(f)]) << f;
        std::vector<int16_t>& h = heard[f];
        demo.rig.fetch(&h);
        std::reverse(h.begin(), h.end());
        const std::vector<int16_t>& first = live[size_t(f)];
        ASSERT_LE(std::abs(long(h.size()) - long(first.size())), 1) << f;
        if (f % 60 == 0 || f % 60 == 59) continue; // batch edges fade
        const double was = ac_rms(first.data(), first.size());
        loudness_error += std::abs(ac_rms(h.data(), h.size()) - was) / was;
        compared++;
    }
    EXPECT_LT(loudness_error / compared, 0.1);

    for (int32_t batch = (end - 1) / 60 * 60; batch >= stop; batch -= 60) {
        demo.rig.rec.seek(batch);
        for (int32_t f = batch; f < batch + 60; f++) {
            demo.rig.rec.play_forward();
            std::vector<int16_t> replayed;
            demo.rig.fetch(&replayed);
            const std::vector<int16_t>& h = heard[f];
            ASSERT_EQ(h.size(), replayed.size()) << f;
            const size_t exact = f % 60 == 59 ? h.size() - Nes_Emu::fade_length : h.size();
            ASSERT_TRUE(std::equal(h.begin(), h.begin() + long(exact), replayed.begin())) << f;
        }
    }
}

// ------------------------------------------------------- through the runner

class Demo_Runner : public ::testing::Test {
protected:
    Runner_Result run(std::vector<std::string> args) {
        args.push_back(cart_path("demo.nes"));
        return run_runner(args);
    }
    Temp_Folder dir;
};

TEST_F(Demo_Runner, TheScriptMovesTheScene) {
    Runner_Result played =
        run({"--frames", "1200", "--input", play_script, "--peek", "0:3", "--json"});
    Runner_Result idle = run({"--frames", "1200", "--peek", "0:3", "--json"});
    ASSERT_EQ(played.exit_status, 0) << played.err;
    ASSERT_EQ(idle.exit_status, 0) << idle.err;
    EXPECT_NE(played.out.find("$0000: 01"), std::string::npos) << played.out; // playing
    EXPECT_NE(idle.out.find("$0000: 00"), std::string::npos) << idle.out;     // the title
    EXPECT_NE(played.out, idle.out);
}

// A scripted play-through saved as a film replays frame for frame, picture
// and sound; rewinding shows the same pictures backwards.
TEST_F(Demo_Runner, FilmAndRewindShowThePlayExactly) {
    const std::string film = dir / "play.film", shown_path = dir / "shown.txt",
                      replay = dir / "replay.txt";
    Runner_Result r = run({"--frames", "1200", "--input", play_script, "--save-film", film,
                           "--rewind", "300", "--hashes", shown_path});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    Runner_Result p = run({"--film", film, "--hashes", replay});
    ASSERT_EQ(p.exit_status, 0) << p.err;

    const auto shown = read_hash_lines(shown_path), replayed = read_hash_lines(replay);
    ASSERT_EQ(shown.size(), 1500u);
    ASSERT_EQ(replayed.size(), 1200u);
    int changes = 0;
    for (int f = 0; f < 1200; f++) {
        ASSERT_EQ(shown[size_t(f)].frame, f);
        EXPECT_EQ(replayed[size_t(f)].frame, f);
        EXPECT_EQ(replayed[size_t(f)].picture, shown[size_t(f)].picture) << f;
        EXPECT_EQ(replayed[size_t(f)].sound, shown[size_t(f)].sound) << f;
        changes += f > 0 && shown[size_t(f)].picture != shown[size_t(f) - 1].picture;
    }
    EXPECT_GT(changes, 1100) << "the scene scrolls every frame";
    // One frame a rewinding tick; the first tick's first step shows the frame
    // already on screen, so it steps twice.
    for (int i = 0; i < 300; i++) {
        const hash_line_t& line = shown[1200 + size_t(i)];
        EXPECT_EQ(line.frame, 1198 - i);
        EXPECT_EQ(line.picture, shown[size_t(line.frame)].picture) << line.frame;
    }
}

} // namespace
