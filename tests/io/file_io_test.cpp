#include "io/file_io.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "core/nes_cartridge.h"
#include "tests/support/cart_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_faults.h"

namespace {

typedef std::vector<uint8_t> bytes;

// A fresh folder per test, removed with everything in it afterwards.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantarex-io-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = buf.data();
    }
    void TearDown() override {
        for (const std::string& name : list()) unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }

    std::string path(const char* name) const { return dir + "/" + name; }

    std::vector<std::string> list() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    std::string dir;
};

void write_file(const std::string& path, const bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bytes gzip(const bytes& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    bytes out(deflateBound(&z, uLong(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bytes pattern(size_t n, uint32_t seed = 1) {
    bytes v(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        v[i] = uint8_t(seed >> 16);
    }
    return v;
}

bytes read_all(Data_Reader& in) {
    bytes out;
    uint8_t buf[1000];
    int32_t r;
    while ((r = in.read_some(buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + r);
    return out;
}

} // namespace

// Gzip_File_Reader_u

TEST_F(FileTest, GzipReaderSizeOfPlainAndGzipFiles) {
    bytes data = pattern(5000);
    for (size_t i = 0; i < data.size(); i += 2) data[i] = 0;
    write_file(path("plain.bin"), data);
    bytes packed = gzip(data);
    write_file(path("packed.gz"), packed);

    Gzip_File_Reader_u plain;
    ASSERT_EQ(plain.open(path("plain.bin")), nullptr);
    EXPECT_EQ(plain.size(), 5000);
    EXPECT_EQ(read_all(plain), data);

    Gzip_File_Reader_u gz;
    ASSERT_EQ(gz.open(path("packed.gz")), nullptr);
    EXPECT_EQ(gz.size(), 5000) << "the size comes from the gzip trailer";
    EXPECT_LT(packed.size(), 5000u);
    EXPECT_EQ(read_all(gz), data);
}

TEST_F(FileTest, GzipReaderOpenErrors) {
    write_file(path("one"), {0x1F});
    write_file(path("empty"), {});
    write_file(path("magic-only"), {0x1F, 0x8B});
    struct Case {
        const char* name;
        std::string file;
        emu_error_t expected;
    } cases[] = {
        {"missing file", path("missing"), err_open_error},
        {"1-byte file", path("one"), err_read_from_file},
        {"empty file", path("empty"), err_read_from_file},
        {"gzip signature without a trailer", path("magic-only"), err_seek_in_file},
        {"a folder", dir, err_open_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gzip_File_Reader_u in;
        EXPECT_STREQ(in.open(c.file), c.expected);
        EXPECT_FALSE(in.is_open());
    }
}

TEST_F(FileTest, GzipReaderSeeksBothWays) {
    bytes data = pattern(100000);
    write_file(path("packed.gz"), gzip(data));
    Gzip_File_Reader_u in;
    ASSERT_EQ(in.open(path("packed.gz")), nullptr);
    uint8_t b[4];
    ASSERT_EQ(in.skip(70000), nullptr);
    EXPECT_EQ(in.tell(), 70000);
    ASSERT_EQ(in.read(b, 4), nullptr);
    EXPECT_EQ(0, std::memcmp(b, &data[70000], 4));
    ASSERT_EQ(in.seek(10), nullptr);
    ASSERT_EQ(in.read(b, 4), nullptr);
    EXPECT_EQ(0, std::memcmp(b, &data[10], 4));
    EXPECT_EQ(in.remain(), 100000 - 14);
    EXPECT_STREQ(in.seek(-1), err_seek_error);
}

// A FIFO without a writer would block open(2) forever, and a character device
// never ends: readers accept regular files only.
TEST_F(FileTest, ReadersRefuseFifosAndDevices) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const std::string fifo = path("fifo");
    for (const std::string& file : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(file);
        Gzip_File_Reader_u gz;
        EXPECT_STREQ(gz.open(file), err_open_error);
        Std_File_Reader_u plain;
        EXPECT_STREQ(plain.open(file), err_open_error);
        EXPECT_FALSE(plain.is_open());
    }
}

TEST_F(FileTest, StdReaderReadsARegularFile) {
    bytes data = pattern(700);
    write_file(path("plain.bin"), data);
    Std_File_Reader_u in;
    ASSERT_EQ(in.open(path("plain.bin")), nullptr);
    EXPECT_EQ(in.size(), 700);
    EXPECT_EQ(read_all(in), data);
    EXPECT_STREQ(in.open(path("missing")), err_open_error);
    EXPECT_FALSE(in.is_open());
}

// Writers

TEST(FileGzipWriter, ModeString) {
    struct Case {
        int level;
        const char* mode;
    } cases[] = {{-1, "wb"}, {-7, "wb"}, {0, "wb0"}, {9, "wb9"}, {12, "wb9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        char mode[4];
        Gzip_File_Writer_u::make_mode(c.level, mode);
        EXPECT_STREQ(mode, c.mode);
    }
}

TEST_F(FileTest, GzipWriterLevelReachesZlib) {
    bytes zeros(200000, 0);
    for (int level : {0, 9}) {
        Gzip_File_Writer_u out;
        std::string name = path(level ? "nine.gz" : "zero.gz");
        ASSERT_EQ(out.open(name, level), nullptr);
        ASSERT_EQ(out.write(zeros.data(), int32_t(zeros.size())), nullptr);
        ASSERT_EQ(out.close(), nullptr);
    }
    // Level 0 stores the data; level 9 compresses it.
    EXPECT_GT(read_file(path("zero.gz")).size(), 200000u);
    EXPECT_LT(read_file(path("nine.gz")).size(), 1000u);
    Gzip_File_Reader_u in;
    ASSERT_EQ(in.open(path("zero.gz")), nullptr);
    EXPECT_EQ(read_all(in), zeros);
}

TEST_F(FileTest, WritersReplaceTheTargetOnlyAtClose) {
    for (bool gz : {false, true}) {
        SCOPED_TRACE(gz ? "gzip" : "plain");
        const std::string target = path("user.sav");
        write_file(target, {'o', 'l', 'd'});
        bytes data = pattern(3000);
        Gzip_File_Writer_u gz_out;
        Std_File_Writer_u plain_out;
        Data_Writer& out = gz ? static_cast<Data_Writer&>(gz_out) : plain_out;
        ASSERT_EQ(gz ? gz_out.open(target) : plain_out.open(target), nullptr);
        ASSERT_EQ(out.write(data.data(), int32_t(data.size())), nullptr);
        EXPECT_EQ(read_file(target), (bytes{'o', 'l', 'd'}));
        EXPECT_EQ(list().size(), 2u) << "the new contents go to a temporary file";
        ASSERT_EQ(gz ? gz_out.close() : plain_out.close(), nullptr);
        EXPECT_EQ(list(), std::vector<std::string>{"user.sav"});
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        Gzip_File_Reader_u in;
        ASSERT_EQ(in.open(target), nullptr);
        EXPECT_EQ(read_all(in), data);
        if (gz) {
            EXPECT_EQ(read_file(target)[0], 0x1F);
        }
    }
}

TEST_F(FileTest, WriterDestroyedWithoutCloseKeepsTheOldFile) {
    const std::string target = path("user.sav");
    write_file(target, {1, 2, 3});
    {
        Gzip_File_Writer_u out;
        ASSERT_EQ(out.open(target), nullptr);
        ASSERT_EQ(out.write("new", 3), nullptr);
    }
    {
        Std_File_Writer_u out;
        ASSERT_EQ(out.open(target), nullptr);
        ASSERT_EQ(out.write("new", 3), nullptr);
        out.abandon();
        EXPECT_EQ(out.close(), nullptr) << "nothing left to close";
    }
    EXPECT_EQ(read_file(target), (bytes{1, 2, 3}));
    EXPECT_EQ(list(), std::vector<std::string>{"user.sav"});
}

TEST_F(FileTest, WriterOpenFailsInAMissingFolder) {
    Gzip_File_Writer_u gz;
    EXPECT_STREQ(gz.open(path("no/such.sav")), err_open_write_error);
    EXPECT_FALSE(gz.is_open());
    Std_File_Writer_u plain;
    EXPECT_STREQ(plain.open(path("no/such.cfg")), err_open_write_error);
    EXPECT_STREQ(write_file_safely(path("no/such.sav"), true,
                                   [](Data_Writer&) -> emu_error_t { return nullptr; }),
                 err_open_write_error);
}

// A fill that fails after N bytes must leave the previous file byte-identical
// and no temporary file behind.
TEST_F(FileTest, SafeWriteKeepsTheOldFileWhenFillFails) {
    const std::string target = path("slot.sav");
    bytes old = pattern(4000, 7);
    for (bool gz : {false, true}) {
        for (int32_t n : {0, 1, 100000}) {
            SCOPED_TRACE(std::string(gz ? "gzip " : "plain ") + std::to_string(n));
            write_file(target, old);
            bytes data = pattern(size_t(n) + 1, 3);
            emu_error_t err = write_file_safely(target.c_str(), gz, [&](Data_Writer& out) {
                if (emu_error_t e = out.write(data.data(), n)) return e;
                return err_write_error;
            });
            EXPECT_STREQ(err, err_write_error);
            EXPECT_EQ(read_file(target), old);
            EXPECT_EQ(list(), std::vector<std::string>{"slot.sav"});
        }
    }
}

TEST_F(FileTest, SafeWriteCreatesAndReplaces) {
    const std::string target = path("input.cfg");
    for (int round = 0; round < 2; round++) {
        bytes data = pattern(100, uint32_t(round + 1));
        ASSERT_EQ(write_file_safely(target.c_str(), false,
                                    [&](Data_Writer& out) {
                                        return out.write(data.data(), int32_t(data.size()));
                                    }),
                  nullptr);
        EXPECT_EQ(read_file(target), data);
    }
    EXPECT_EQ(list(), std::vector<std::string>{"input.cfg"});
}

// The temporary name adds a prefix and a suffix; a target name near the
// longest a folder entry may have must still be writable.
TEST_F(FileTest, SafeWriteTakesTheLongestNames) {
    const std::string name = std::string(250, 'g') + ".sav";
    ASSERT_EQ(write_file_safely(dir + "/" + name, true,
                                [](Data_Writer& out) { return out.write("abc", 3); }),
              nullptr);
    EXPECT_EQ(list(), std::vector<std::string>{name});
}

// A link the player made in a folder only the player can write, to a file of
// the player's, is written through: the new contents reach the file it
// points at (a copy in a synced folder, say) and the link stays. Any other
// link is replaced by a regular file and what it pointed at is left alone.
TEST(FileLinks, OnlyThePlayersOwnLinksAreWrittenThrough) {
    struct Case {
        const char* name;
        bool followed;
    };
    const Case cases[] = {
        {"the player's link", true},
        {"a chain of the player's links", true},
        {"in a folder others can write", false},
        {"to another user's file", false},
        {"to nothing", false},
        {"to something not a file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        Temp_Folder dir; // made 0700, like the configuration folder
        const std::string synced = dir / "synced";
        ASSERT_EQ(mkdir(synced.c_str(), 0700), 0);
        const std::string victim = synced + "/game.sav";
        write_file(victim, {'o', 'l', 'd'});
        const std::string link = dir / "game.sav";
        std::string points_at = victim;
        if (name == "to nothing") points_at = synced + "/gone.sav";
        if (name == "to something not a file") points_at = synced;
        if (name == "a chain of the player's links") {
            ASSERT_EQ(symlink(victim.c_str(), (synced + "/middle").c_str()), 0);
            points_at = synced + "/middle";
        }
        if (name == "in a folder others can write") {
            ASSERT_EQ(chmod(dir.path().c_str(), 0733), 0);
        }
        if (name == "to another user's file") {
            if (geteuid() != 0) continue; // only root can give a file away here
            ASSERT_EQ(chown(victim.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(symlink(points_at.c_str(), link.c_str()), 0);

        ASSERT_EQ(
            write_file_safely(link, true, [](Data_Writer& out) { return out.write("new", 3); }),
            nullptr);
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.followed);
        Gzip_File_Reader_u in;
        char got[3] = {};
        ASSERT_EQ(in.open(link), nullptr);
        ASSERT_EQ(in.read(got, 3), nullptr);
        EXPECT_EQ(std::string(got, 3), "new");
        if (c.followed)
            EXPECT_NE(read_file(victim), (bytes{'o', 'l', 'd'}));
        else
            EXPECT_EQ(read_file(victim), (bytes{'o', 'l', 'd'}));
        for (const std::string& folder : {dir.path(), synced}) {
            std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(folder.c_str()), closedir);
            while (dirent* e = readdir(d.get()))
                EXPECT_FALSE(is_temp_file_name(e->d_name)) << folder << "/" << e->d_name;
        }
    }
}

TEST(FileReading, ReasonsAFileCannotBeRead) {
    Obey_File_Permissions obey;
    Temp_Folder dir;
    write_file(dir / "game.sav", {1, 2});
    write_file(dir / "locked.sav", {1, 2});
    ASSERT_EQ(chmod((dir / "locked.sav").c_str(), 0), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.sav").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "folder.sav").c_str(), 0700), 0);
    struct Case {
        const char* name;
        const char* reason; // "" for a file that reads, or none at all
    };
    const Case cases[] = {
        {"game.sav", ""},
        {"missing.sav", ""},
        {"game.sav/below", ""},
        {"folder.sav", "Not a regular file"},
        {"pipe.sav", "Not a regular file"}, // and the probe does not block
        {"locked.sav", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!obey.active() && std::string(c.name) == "locked.sav") continue;
        EXPECT_EQ(unreadable_reason((dir / c.name).c_str()), c.reason);
    }
}

TEST(FileWriting, FailuresKeepTheSystemsReason) {
    const auto fill = [](Data_Writer& out) { return out.write("contents", 8); };
    {
        Obey_File_Permissions obey;
        Temp_Folder dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
        if (obey.active()) {
            for (bool gzip : {false, true}) {
                EXPECT_STREQ(write_file_safely(dir / "new.cfg", gzip, fill),
                             "Couldn't open file for writing");
                EXPECT_EQ(last_write_errno(), EACCES);
            }
        }
        ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    }
    Small_Tmpfs disk;
    if (disk.mounted()) {
        disk.fill();
        for (bool gzip : {false, true}) {
            EXPECT_STREQ(write_file_safely(disk.path("full.cfg"), gzip, fill),
                         "Couldn't write to file");
            EXPECT_EQ(last_write_errno(), ENOSPC);
        }
    }
    // A fill that gives up by itself has no system reason, whatever failed
    // before it.
    Temp_Folder dir;
    EXPECT_STREQ(write_file_safely(dir / "given_up.cfg", true,
                                   [](Data_Writer&) -> emu_error_t { return "Nothing to save"; }),
                 "Nothing to save");
    EXPECT_EQ(last_write_errno(), 0);
}

TEST(FileWriting, TemporaryFilesAreKnownByTheirName) {
    struct Case {
        const char* name;
        bool temp;
    };
    const Case cases[] = {
        {".Quest.sav.0123abcd.tmp", true}, {".core.cfg.ffffffff.tmp", true},
        {"Quest.sav.0123abcd.tmp", false}, {".Quest.sav.0123ABCD.tmp", false},
        {".Quest.sav.0123abc.tmp", false}, {".Quest.sav.0123abcd.tmp~", false},
        {".0123abcd.tmp", false},          {".Quest.sav.lock", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_temp_file_name(c.name), c.temp) << c.name;
    // And what the writers really leave while open.
    Temp_Folder dir;
    Gzip_File_Writer_u out;
    ASSERT_EQ(out.open(dir / "Quest.sav"), nullptr);
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.path().c_str()), closedir);
    int temps = 0;
    while (dirent* e = readdir(d.get())) temps += is_temp_file_name(e->d_name);
    EXPECT_EQ(temps, 1);
}

// zlib and stdio buffer, so a full disk often shows only when the stream is
// finished. A file size limit makes the kernel refuse writes the way a full
// disk does.
TEST_F(FileTest, SafeWriteReportsRefusedWritesAndKeepsTheOldFile) {
    const std::string target = path("movie.film");
    bytes old = pattern(1000, 5);
    struct Case {
        const char* name;
        uint64_t limit;
        size_t size; // random bytes, which do not compress
    } cases[] = {
        {"refused while writing", 64 * 1024, 1 << 20},
        {"refused at close, still buffered", 100, 4000},
    };
    for (const Case& c : cases) {
        for (bool gz : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (gz ? ", gzip" : ", plain"));
            write_file(target, old);
            bytes data = pattern(c.size, 9);
            EXPECT_EQ(with_file_size_limit(
                          c.limit,
                          [&] {
                              return write_file_safely(target.c_str(), gz, [&](Data_Writer& out) {
                                  return out.write(data.data(), int32_t(data.size()));
                              });
                          }),
                      err_write_error);
            EXPECT_EQ(read_file(target), old);
            EXPECT_EQ(list(), std::vector<std::string>{"movie.film"});
        }
    }
}

// The trailer of a gzip file says what its last member holds, or whatever
// trailing bytes claim. Loading a patched cartridge must not size anything by
// it: a trailer saying 0 would load nothing, one saying 4 GB would allocate it.
TEST_F(FileTest, CartridgeImageIsNotSizedByTheGzipTrailer) {
    cart_layout layout;
    layout.prg_banks = 2;
    layout.chr_banks = 1;
    bytes image = build_ines(layout);
    bytes patch = {'P', 'A', 'T', 'C', 'H', 0x00, 0x00, 0x10, 0x00, 0x01, 0x99, 'E', 'O', 'F'};
    write_file(path("game.ips"), patch);

    bytes empty_member = gzip({});
    bytes says_zero = gzip(image);
    says_zero.insert(says_zero.end(), empty_member.begin(), empty_member.end());
    bytes says_4gb = gzip(image);
    says_4gb.insert(says_4gb.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    struct Case {
        const char* name;
        bytes file;
        int32_t claimed;
    } cases[] = {
        {"honest trailer", gzip(image), int32_t(image.size())},
        {"second empty member", says_zero, 0},
        {"trailing garbage", says_4gb, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path("game.nes.gz"), c.file);
        Gzip_File_Reader_u rom, ips;
        ASSERT_EQ(rom.open(path("game.nes.gz")), nullptr);
        EXPECT_EQ(rom.size(), c.claimed);
        ASSERT_EQ(ips.open(path("game.ips")), nullptr);
        Nes_Cartridge cart;
        ASSERT_EQ(cart.read_patched_image(rom, ips), nullptr);
        ASSERT_EQ(cart.prg_size(), 32768);
        EXPECT_EQ(cart.prg()[0], 0x99) << "patched at file offset 16";
        EXPECT_EQ(0, std::memcmp(cart.prg() + 1, &image[17], 32767));
        EXPECT_EQ(0, std::memcmp(cart.chr(), &image[16 + 32768], 8192));
    }
}
