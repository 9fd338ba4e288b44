// The files the program writes for the player (snapshots, quick slots,
// films) under write faults: a save that fails reports its error and leaves
// the previous file byte-identical, with no temporary file beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "frontend/cartridge_open.h"
#include "frontend/film_commands.h"
#include "io/file_io.h"
#include "tests/support/recorder_rig.h"
#include "tests/support/write_faults.h"

namespace {

struct Save {
    const char* name;
    const char* file;
    emu_error_t (*save)(Nes_Film& film, const char* path);
};

const Save saves[] = {
    {"snapshot", "game.sav", save_snapshot_file},
    {"quick slot", "Game.3.sav", save_snapshot_file},
    {"movie", "game.film", save_movie_file},
};

// A history of two keyframes, and the bytes of an older save to keep.
class User_File_Faults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(rig.open(rig_cartridge_image()), nullptr);
        rig.film.cartridge_crc = cartridge_crc(rig.cart);
        for (int i = 0; i < 100; i++) ASSERT_EQ(rig.record(), nullptr);
        ASSERT_EQ(save_movie_file(rig.film, scratch.path("old").c_str()), nullptr);
        old = read_bytes(scratch.path("old"));
        for (int i = 100; i < 2000; i++) ASSERT_EQ(rig.record(), nullptr);
        ASSERT_EQ(save_movie_file(rig.film, scratch.path("new").c_str()), nullptr);
        new_size = read_bytes(scratch.path("new")).size();
        ASSERT_GT(new_size, old.size());
    }

    Recorder_Rig rig;
    Fault_Folder scratch;
    std::vector<uint8_t> old;
    size_t new_size = 0;
};

} // namespace

// The kernel refusing writes past N bytes, as a full disk does: at the first
// bytes, inside the file, and at its last byte, which zlib writes only when
// the file is finished.
TEST_F(User_File_Faults, RefusedWritesKeepThePreviousFile) {
    Fault_Folder folder;
    for (const Save& s : saves) {
        for (uint64_t limit :
             {uint64_t(0), uint64_t(1), uint64_t(new_size / 2), uint64_t(new_size - 1)}) {
            SCOPED_TRACE(std::string(s.name) + ", " + std::to_string(limit) + " bytes allowed");
            const std::string target = folder.path(s.file);
            write_bytes(target, old);
            EXPECT_EQ(with_file_size_limit(limit, [&] { return s.save(rig.film, target.c_str()); }),
                      err_write_error);
            EXPECT_EQ(read_bytes(target), old);
            EXPECT_EQ(folder.names(), std::vector<std::string>{s.file});
        }
        // With room for it the same save goes through.
        const std::string target = folder.path(s.file);
        EXPECT_EQ(with_file_size_limit(new_size, [&] { return s.save(rig.film, target.c_str()); }),
                  "");
        EXPECT_NE(read_bytes(target), old);
        unlink(target.c_str());
    }
}

// Every write is accepted into the writers' buffers, and only the close that
// flushes them meets the refusal: close must report it.
TEST_F(User_File_Faults, FailingCloseKeepsThePreviousFile) {
    Fault_Folder folder;
    const std::string target = folder.path("game.sav");
    for (bool gzip : {true, false}) {
        SCOPED_TRACE(gzip ? "gzip writer" : "stdio writer");
        write_bytes(target, old);
        std::string result = with_file_size_limit(16, [&]() -> emu_error_t {
            Gzip_File_Writer_u gz;
            Std_File_Writer_u plain;
            Data_Writer& out = gzip ? static_cast<Data_Writer&>(gz) : plain;
            if (emu_error_t err = gzip ? gz.open(target) : plain.open(target)) return err;
            // Fewer bytes than either writer buffers.
            const std::vector<uint8_t> data(1000, 0x42);
            if (out.write(data.data(), int32_t(data.size()))) return "refused before the close";
            return gzip ? gz.close() : plain.close();
        });
        EXPECT_EQ(result, err_write_error);
        EXPECT_EQ(read_bytes(target), old);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"game.sav"});
    }
}

TEST_F(User_File_Faults, FullFileSystemKeepsThePreviousFile) {
    Small_Tmpfs disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        const std::string target = disk.path(s.file);
        write_bytes(target, old);
        disk.fill();
        EXPECT_STREQ(s.save(rig.film, target.c_str()), err_write_error);
        EXPECT_EQ(read_bytes(target), old);
        EXPECT_EQ(disk.names(), std::vector<std::string>{s.file});
        disk.unfill();
        EXPECT_EQ(s.save(rig.film, target.c_str()), nullptr);
        EXPECT_NE(read_bytes(target), old);
        unlink(target.c_str());
    }
    // Plain files (settings) go through the stdio writer.
    const std::string cfg = disk.path("core.cfg");
    write_bytes(cfg, old);
    disk.fill();
    std::vector<uint8_t> settings(20000, 0x5A);
    EXPECT_STREQ(write_file_safely(cfg, false,
                                   [&](Data_Writer& out) {
                                       return out.write(settings.data(), int32_t(settings.size()));
                                   }),
                 err_write_error);
    EXPECT_EQ(read_bytes(cfg), old);
    EXPECT_EQ(disk.names(), std::vector<std::string>{"core.cfg"});
}
