// The recent cartridges list and recent.cfg, and what the window takes when
// a file is dropped on it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include "frontend/file_kind.h"
#include "frontend/recent_files.h"
#include "frontend/settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

std::string signature() {
    return std::string(reinterpret_cast<const char*>(recent_cfg.signature.bytes), 16);
}

std::string entry(const std::string& path) {
    return std::string{char(path.size() & 0xFF), char(path.size() >> 8)} + path;
}

TEST(Recent_Files, MostRecentFirstNoDuplicatesAtMostTen) {
    Recent_Files r;
    for (int i = 0; i < 12; i++) r.add("/games/" + std::to_string(i) + ".nes");
    r.add("/games/5.nes");
    ASSERT_EQ(r.entries().size(), 10u);
    EXPECT_EQ(r.entries()[0], "/games/5.nes");
    EXPECT_EQ(r.entries()[1], "/games/11.nes");
    EXPECT_EQ(r.entries()[9], "/games/2.nes"); // 0 and 1 fell off, 5 moved up
    for (size_t i = 1; i < r.entries().size(); i++) EXPECT_NE(r.entries()[i], "/games/5.nes");

    r.add("");
    r.add(std::string("/a\0b.nes", 8));
    r.add("/" + std::string(Recent_Files::max_path_bytes, 'x'));
    EXPECT_EQ(r.entries()[0], "/games/5.nes") << "paths we cannot store are left out";
}

TEST(Recent_Files, SurvivesAWriteAndARead) {
    Temp_Folder dir;
    const std::string folder = dir.path() + "/";
    const std::string file = folder + "recent.cfg";
    Recent_Files r;
    const std::string longest = "/" + std::string(Recent_Files::max_path_bytes - 1, 'y');
    r.add(longest);
    r.add("/home/player/Spiele/Größe (Europe).nes.gz");
    ASSERT_EQ(write_settings(folder, r), nullptr);

    EXPECT_EQ(read_text(file), signature() + "\x02" +
                                   entry("/home/player/Spiele/Größe (Europe).nes.gz") +
                                   entry(longest));

    Recent_Files back;
    read_settings(folder, &back);
    EXPECT_EQ(back.entries(), r.entries());
}

TEST(Recent_Files, AHostileFileGivesAnEmptyList) {
    Temp_Folder dir;
    const std::string folder = dir.path() + "/";
    const std::string file = folder + "recent.cfg";
    std::string eleven;
    for (int i = 0; i < 11; i++) eleven += entry("/g" + std::to_string(i));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no file", ""},
        {"signature only", signature()},
        {"another signature", std::string(16, 'x') + "\x01" + entry("/a.nes")},
        {"count beyond ten", signature() + "\x0B" + eleven},
        {"count beyond the entries", signature() + "\x02" + entry("/a.nes")},
        {"length beyond the file", signature() + "\x01" + std::string("\x20\x00/a.nes", 8)},
        {"length beyond the limit",
         signature() + "\x01" + std::string("\x01\x10", 2) + std::string(4097, 'z')},
        {"empty path", signature() + "\x01" + std::string(2, '\0')},
        {"NUL inside a path", signature() + "\x01" + entry(std::string("/a\0.nes", 7))},
        {"bytes after the last entry", signature() + "\x01" + entry("/a.nes") + "junk"},
        {"half a length", signature() + "\x01\x05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty())
            std::remove(file.c_str());
        else
            std::ofstream(file, std::ios::binary) << c.bytes;
        Recent_Files r;
        r.add("/stale.nes");
        read_settings(folder, &r);
        EXPECT_TRUE(r.entries().empty());
    }

    // A list of the same path twice is read as one entry.
    std::ofstream(file, std::ios::binary)
        << signature() + "\x02" + entry("/a.nes") + entry("/a.nes");
    Recent_Files r;
    read_settings(folder, &r);
    ASSERT_EQ(r.entries().size(), 1u);
}

TEST(File_Kind, ByTheNamesEndingInAnyCase) {
    struct Case {
        const char* path;
        file_kind_t kind;
    } cases[] = {
        {"/g/Quest.nes", file_cartridge},
        {"/g/QUEST.NES", file_cartridge},
        {"/g/Quest.nes.gz", file_cartridge},
        {"/g/Quest.NES.GZ", file_cartridge},
        {"/g/Quest.sav", file_snapshot},
        {"Quest.SAV", file_snapshot},
        {"/g/play.film", file_film},
        {"/g/play.FiLm", file_film},
        {"/g/Quest.gz", file_other},
        {"/g/Quest.nes.zip", file_other},
        {"/g/notes.txt", file_other},
        {"/g/.nes", file_other},
        {".film", file_other},
        {"/g/nes", file_other},
        {"/g/Quest.nes/", file_other},
        {"", file_other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_kind_of(c.path), c.kind);
    }

    Temp_Folder dir;
    std::ofstream(dir / "a.nes") << "x";
    mkdir((dir / "folder.nes").c_str(), 0700);
    symlink((dir / "a.nes").c_str(), (dir / "link.nes").c_str());
    EXPECT_TRUE(is_regular_file(dir / "a.nes"));
    EXPECT_TRUE(is_regular_file(dir / "link.nes"));
    EXPECT_FALSE(is_regular_file(dir / "folder.nes"));
    EXPECT_FALSE(is_regular_file(dir / "missing.nes"));
    EXPECT_FALSE(is_regular_file("/dev/null"));
}

} // namespace
