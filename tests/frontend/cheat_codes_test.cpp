// Cheat codes from their text (Game Genie letters and raw codes), a game's
// list of named codes and its .cht file, and the list's codes on our probe
// cartridge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/nes_emu.h"
#include "frontend/cheat_codes.h"
#include "frontend/cheat_list.h"
#include "io/data_reader.h"
#include "tests/support/cart_builder.h"
#include "tests/support/cheat_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

struct decoded_t {
    int address, value, compare; // compare -1: none
};

decoded_t decoded(const cheat_code_t& c) {
    return {c.address, c.value, (c.flags & cheat_compare) ? c.compare : -1};
}

bool operator==(const decoded_t& a, const decoded_t& b) {
    return a.address == b.address && a.value == b.value && a.compare == b.compare;
}

std::ostream& operator<<(std::ostream& os, const decoded_t& d) {
    return os << std::hex << d.address << ":" << d.value << "?" << d.compare;
}

Cheat_List read_list(const std::string& text) {
    Cheat_List list;
    Mem_File_Reader in(text.data(), int32_t(text.size()));
    EXPECT_EQ(list.read(in), nullptr);
    return list;
}

std::string written(const Cheat_List& list) {
    Mem_File_Writer out;
    EXPECT_EQ(list.write(out), nullptr);
    return std::string(out.bytes().begin(), out.bytes().end());
}

} // namespace

// The first three are the examples of the device's published code format,
// SXIOPO the best known code there is (Super Mario Bros.: lives are loaded
// instead of taken, LDA for DEC at $91D9); the rest pin the bit layout's
// ends and the letters' case.
TEST(CheatCodes, GameGenieDecodings) {
    struct Case {
        const char* text;
        decoded_t code;
    } cases[] = {
        {"GOSSIP", {0xD1DD, 0x14, -1}},
        {"ZEXPYGLA", {0x94A7, 0x02, 0x03}},
        {"SXIOPO", {0x91D9, 0xAD, -1}},
        {"AAAAAA", {0x8000, 0x00, -1}},
        {"NNNNNN", {0xFFFF, 0xFF, -1}},
        {"AAAAAAAA", {0x8000, 0x00, 0x00}},
        {"NNNNNNNN", {0xFFFF, 0xFF, 0xFF}},
        {"sxiopo", {0x91D9, 0xAD, -1}},
        {"  ZexPygLa\t", {0x94A7, 0x02, 0x03}},
        // One letter at a time carries its bits to their places.
        {"PAAAAA", {0x8000, 0x01, -1}},
        {"AAAPAA", {0x9000, 0x00, -1}},
        {"AAAAAE", {0x8000, 0x08, -1}},
        {"AAAAAEAA", {0x8000, 0x00, 0x08}},
        {"AAAAAAAE", {0x8000, 0x08, 0x00}},
        {"AAAAEA", {0x8800, 0x00, -1}},
        // The length bit of the third letter changes nothing.
        {"AAEAAA", {0x8000, 0x00, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cheat_code_t code;
        ASSERT_EQ(parse_cheat_code(c.text, &code), nullptr);
        EXPECT_EQ(decoded(code), c.code);
        EXPECT_EQ(code.reserved, 0);
    }
}

TEST(CheatCodes, RawCodesAndErrors) {
    struct Case {
        const char* text;
        decoded_t code;
        const char* error;
        const char* raw; // raw_cheat_text of the code
    } cases[] = {
        {"075A:09", {0x075A, 0x09, -1}, nullptr, "075A:09"},
        {"75a:9", {0x075A, 0x09, -1}, nullptr, "075A:09"},
        {"d1dd?14:3c", {0xD1DD, 0x3C, 0x14}, nullptr, "D1DD?14:3C"},
        {"1FFF:00", {0x1FFF, 0, -1}, nullptr, "1FFF:00"},
        {"6000?0:ff", {0x6000, 0xFF, 0}, nullptr, "6000?00:FF"},
        {" 0:1 ", {0, 1, -1}, nullptr, "0000:01"},
        {"2000:00", {}, err_cheat_not_memory, nullptr},
        {"4016:01", {}, err_cheat_not_memory, nullptr},
        {"5FFF?00:00", {}, err_cheat_not_memory, nullptr},
        {"", {}, err_not_a_cheat_code, nullptr},
        {"   ", {}, err_not_a_cheat_code, nullptr},
        {"075A", {}, err_not_a_cheat_code, nullptr},
        {"075A:", {}, err_not_a_cheat_code, nullptr},
        {":09", {}, err_not_a_cheat_code, nullptr},
        {"10000:00", {}, err_not_a_cheat_code, nullptr},
        {"075A:100", {}, err_not_a_cheat_code, nullptr},
        {"075A?:09", {}, err_not_a_cheat_code, nullptr},
        {"075A?100:09", {}, err_not_a_cheat_code, nullptr},
        {"075A:09?1", {}, err_not_a_cheat_code, nullptr},
        {"07 5A:09", {}, err_not_a_cheat_code, nullptr},
        {"0x75A:09", {}, err_not_a_cheat_code, nullptr},
        {"-1:00", {}, err_not_a_cheat_code, nullptr},
        {"SXIOP", {}, err_not_a_cheat_code, nullptr},
        {"SXIOPOA", {}, err_not_a_cheat_code, nullptr},
        {"SXIOPB", {}, err_not_a_cheat_code, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cheat_code_t code = {};
        EXPECT_STREQ(parse_cheat_code(c.text, &code), c.error);
        if (c.error) continue;
        EXPECT_EQ(decoded(code), c.code);
        EXPECT_EQ(raw_cheat_text(code), c.raw);
    }
}

// What a person may have typed, and what a damaged file may hold: each line
// that names a code loads, the rest is passed over.
TEST(CheatList, FilesLoadWhatIsValid) {
    const std::string long_name(200, 'x');
    const std::string text = "# my codes\r\n"
                             "SXIOPO on Infinite lives\r\n"
                             "  zexpygla OFF   More power   \n"
                             "075A:09\n"
                             "075a:09 Nine lives again\n"
                             "2000:00 on Not memory\n"
                             "garbage here\n"
                             "SXIOPO maybe\n"
                             "\t\n"
                             "D1DD?14:3C off tab\there\x01 and\x7f control\n"
                             "8000:01 on " +
                             long_name + "\n" + "9000:03 caf\xc3\xa9" + std::string(74, 'e') +
                             "\xc3\xa9\n" + // cut inside its last character
                             "caf\xc3\xa9 no code\n" + "C000:02 on";
    Cheat_List list = read_list(text);
    struct Row {
        const char* text;
        bool on;
        std::string name;
    };
    const std::vector<Row> expected = {
        {"SXIOPO", true, "Infinite lives"},
        {"zexpygla", false, "More power"},
        {"075A:09", true, ""},
        {"075a:09", true, "Nine lives again"},
        {"SXIOPO", true, "maybe"},
        {"D1DD?14:3C", false, "tab here  and  control"},
        {"8000:01", true, std::string(Cheat_List::max_name_bytes, 'x')},
        {"9000:03", true, "caf\xc3\xa9" + std::string(74, 'e')},
        {"C000:02", true, ""},
    };
    ASSERT_EQ(list.entries().size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.entries()[i].text, expected[i].text);
        EXPECT_EQ(list.entries()[i].on, expected[i].on);
        EXPECT_EQ(list.entries()[i].name, expected[i].name);
    }
    // The same code twice is one code.
    const cheat_set_t on = list.active();
    ASSERT_EQ(on.count, 5u);
    EXPECT_EQ(on.codes[0].address, 0x91D9);
    EXPECT_EQ(on.codes[1].address, 0x075A);
    EXPECT_EQ(on.codes[2].address, 0x8000);
    EXPECT_EQ(on.codes[3].address, 0x9000);
    EXPECT_EQ(on.codes[4].address, 0xC000);

    // Written as one line per code, and read back the same.
    const std::string out = written(list);
    EXPECT_NE(out.find("\nSXIOPO on Infinite lives\nzexpygla off More power\n075A:09 on\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(written(read_list(out)), out);
}

TEST(CheatList, LimitsOfAFile) {
    // More codes switched on than the device holds load switched off; more
    // lines than a list holds are not read.
    std::string text;
    for (int i = 0; i < 300; i++) {
        char line[32];
        std::snprintf(line, sizeof line, "%04X:01 on\n", 0x8000 + i);
        text += line;
    }
    Cheat_List list = read_list(text);
    ASSERT_EQ(list.entries().size(), size_t(Cheat_List::max_entries));
    EXPECT_TRUE(list.entries()[63].on);
    EXPECT_FALSE(list.entries()[64].on);
    EXPECT_EQ(list.active().count, uint32_t(cheat_set_t::max_codes));
    EXPECT_STREQ(list.set_on(100, true), err_too_many_codes_on);
    EXPECT_FALSE(list.entries()[100].on);
    ASSERT_EQ(list.set_on(0, false), nullptr);
    EXPECT_EQ(list.set_on(100, true), nullptr);
    EXPECT_STREQ(list.add("", "9000:01", true), err_cheat_list_full) << "a full list says so";
    EXPECT_EQ(list.entries().size(), size_t(Cheat_List::max_entries));

    // Past the file's byte limit nothing is read.
    std::string padded(Cheat_List::max_file_bytes - 4, '#');
    padded += "\n075A:09 on\n";
    EXPECT_TRUE(read_list(padded).empty());
    EXPECT_TRUE(read_list(std::string(1000, '\0') + "\n075A:09").entries().size() == 1);
}

TEST(CheatList, FollowsTheCodesInForce) {
    Cheat_List list = read_list("SXIOPO on A\n075A:09 off B\n8000:01 on C\n");
    cheat_set_t in_force = {};
    ASSERT_EQ(parse_cheat_code("075A:09", &in_force.codes[0]), nullptr);
    ASSERT_EQ(parse_cheat_code("C000?01:02", &in_force.codes[1]), nullptr);
    in_force.count = 2;
    list.follow(in_force);
    ASSERT_EQ(list.entries().size(), 4u);
    EXPECT_FALSE(list.entries()[0].on);
    EXPECT_TRUE(list.entries()[1].on);
    EXPECT_FALSE(list.entries()[2].on);
    EXPECT_EQ(list.entries()[3].text, "C000?01:02");
    EXPECT_EQ(list.entries()[3].name, "C000?01:02");
    EXPECT_TRUE(list.entries()[3].on);
    const cheat_set_t back = list.active();
    ASSERT_EQ(back.count, 2u);
    EXPECT_EQ(back.codes[0], in_force.codes[0]);
    EXPECT_EQ(back.codes[1], in_force.codes[1]);
}

TEST(CheatList, FileInTheConfigurationFolder) {
    Temp_Folder dir;
    const std::string folder = dir.path() + "/";
    EXPECT_EQ(cheat_file_path(folder, "Quest.nes"), folder + "cheats/Quest.nes.cht");
    EXPECT_EQ(cheat_file_path("", "Quest.nes"), "");
    EXPECT_EQ(cheat_file_path(folder, ""), "");

    const std::string path = cheat_file_path(folder, "Quest.nes");
    EXPECT_TRUE(load_cheat_file(path).empty()) << "no file yet";
    Cheat_List list;
    ASSERT_EQ(list.add("Infinite lives", "SXIOPO", true), nullptr);
    ASSERT_EQ(save_cheat_file(path, list), nullptr) << "the folder is made";
    EXPECT_EQ(read_text(path), written(list));
    EXPECT_EQ(load_cheat_file(path).entries().size(), 1u);

    // A folder in the file's place is no list; a failed save keeps the file.
    EXPECT_TRUE(load_cheat_file(dir.path()).empty());
    write_text(dir / "cheats/blocked", "");
    EXPECT_STREQ(save_cheat_file(dir / "cheats/blocked/x.cht", list), err_open_write_error);
}

// Codes typed as a player types them, on the probe cartridge (see
// cheat_device_test.cpp): the list's codes switched on are what the console
// applies.
TEST(CheatList, CodesOnTheProbeCartridge) {
    Cheat_List list = read_list("8123?02:55 on banked\n"
                                "F000?C6:A5 on infinite lives\n"
                                "6100:32 off energy\n");
    Loaded_Console console;
    ASSERT_EQ(console.load(read_bytes(cart_path("cheat_probe.nes"))), nullptr);
    console.machine().set_cheats(list.active());
    console.frames(60);
    const Nes_Machine& m = console.machine();
    EXPECT_EQ(m.peek(0x0302), 0x55);
    EXPECT_EQ(m.peek(0x0301), 1);
    EXPECT_EQ(m.peek(0x40), 99);
    EXPECT_NE(m.peek(0x6100), 49) << "switched off";
}
