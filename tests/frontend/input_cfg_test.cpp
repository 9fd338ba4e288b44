// input.cfg as the input reads and writes it: the layout on disk, and files
// that are damaged or hostile.
#include "frontend/input_i.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/settings.h"
#include "io/file_io.h"
#include "tests/support/temp_folder.h"

namespace {

typedef std::vector<uint8_t> bytes;

constexpr guid_t pad_1 = {
    {0x03, 0, 0x11, 0x22, 0x5E, 0x04, 0, 0, 0x8E, 0x02, 0, 0, 0x14, 0x01, 0, 0}};
constexpr guid_t pad_2 = {{0x05, 0, 0x33, 0x44, 0x4C, 0x05, 1, 0, 0x68, 0x02, 0, 0, 0, 0x80, 0, 0}};

// input.cfg's content, word by word.
struct Cfg {
    explicit Cfg(bool signed_ = true) {
        if (signed_) guid(input_cfg.signature);
    }
    Cfg& word(uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Cfg& guid(const guid_t& g) {
        for (uint8_t x : g.bytes) b.push_back(x);
        return *this;
    }
    Cfg& key(int32_t action, int32_t key) { return word(action).word(event_keyboard).word(key); }
    Cfg& button(int32_t action, const guid_t& g, int32_t index) {
        return word(action).word(event_joystick).guid(g).word(control_button).word(index);
    }
    Cfg& hat(int32_t action, const guid_t& g, int32_t index, int32_t degrees) {
        return word(action)
            .word(event_joystick)
            .guid(g)
            .word(control_hat)
            .word(index)
            .word(degrees);
    }
    Cfg& axis(int32_t action, const guid_t& g, int32_t index, int32_t value) {
        return word(action).word(event_joystick).guid(g).word(control_axis).word(index).word(value);
    }
    Cfg& cut(size_t n) {
        b.resize(b.size() - n);
        return *this;
    }
    bytes b;
};

// A binding as it means the same thing in any input: its action, and its
// event with the GUID in place of the device id.
struct Row {
    int32_t action;
    int32_t kind, code, index, value;
    guid_t guid;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rows(input_i& in) {
    std::vector<Row> out;
    bind_list& list = in.bindings();
    for (int i = 0; i < list.count(); i++) {
        input_event_t e;
        int32_t action;
        list.get(i, e, action);
        Row r{action, e.kind, e.code, e.index, e.value, {}};
        if (e.kind == event_joystick) {
            EXPECT_TRUE(in.guids().lookup(e.id, r.guid));
        }
        out.push_back(r);
    }
    return out;
}

Row key_row(int32_t action, int32_t key) {
    return {action, event_keyboard, key, 0, 0, {}};
}
Row joy_row(int32_t action, const guid_t& g, int32_t control, int32_t index, int32_t value) {
    return {action, event_joystick, control, index, value, g};
}

std::unique_ptr<input_i> make_input() {
    auto in = std::make_unique<input_i>(std::make_unique<dinput_i_null>());
    EXPECT_EQ(in->init(), nullptr);
    return in;
}

emu_error_t load(input_i& in, const bytes& b) {
    Mem_File_Reader r(b.data(), int32_t(b.size()));
    return in.load(r);
}

// The bindings of this file, which every layout test writes and reads.
Cfg four_bindings() {
    return Cfg()
        .word(4)
        .key(pad_start, 0x1C)
        .button(pad_a, pad_1, 5)
        .hat(pad_up, pad_1, 0, 90)
        .axis(action_pad2_a + pad_left, pad_2, 1, axis_minimum);
}
const std::vector<Row> four_rows = {
    key_row(pad_start, 0x1C),
    joy_row(pad_a, pad_1, control_button, 5, 1),
    joy_row(pad_up, pad_1, control_hat, 0, 90),
    joy_row(action_pad2_a + pad_left, pad_2, control_axis, 1, axis_minimum),
};

TEST(InputCfg, SavesTheExactLayoutAndLoadsItBack) {
    std::unique_ptr<input_i> in = make_input();
    ASSERT_EQ(load(*in, four_bindings().b), nullptr);
    EXPECT_EQ(rows(*in), four_rows);

    Mem_File_Writer out;
    ASSERT_EQ(in->save(out), nullptr);
    EXPECT_EQ(out.bytes(), four_bindings().b);
    // The signature's memory layout, spelled out once.
    const bytes signature = {0x1E, 0x56, 0x5C, 0x92, 0xFE, 0xFD, 0xB3, 0x40,
                             0x9A, 0xE9, 0xBF, 0x82, 0x85, 0x86, 0x4B, 0xB5};
    EXPECT_EQ(bytes(out.bytes().begin(), out.bytes().begin() + 16), signature);

    std::unique_ptr<input_i> again = make_input();
    ASSERT_EQ(load(*again, out.bytes()), nullptr);
    EXPECT_EQ(rows(*again), four_rows);
}

TEST(InputCfg, GzipOnDiskThroughTheSafeWriter) {
    Temp_Folder dir;
    const std::string path = dir / "input.cfg";
    std::unique_ptr<input_i> in = make_input();
    ASSERT_EQ(load(*in, four_bindings().b), nullptr);
    ASSERT_EQ(write_file_safely(path, true, [&](Data_Writer& w) { return in->save(w); }), nullptr);

    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t magic[2] = {};
    EXPECT_EQ(std::fread(magic, 1, 2, f), 2u);
    std::fclose(f);
    EXPECT_EQ(magic[0], 0x1F);
    EXPECT_EQ(magic[1], 0x8B);

    Gzip_File_Reader_u r;
    ASSERT_EQ(r.open(path), nullptr);
    std::unique_ptr<input_i> again = make_input();
    EXPECT_EQ(again->load(r), nullptr);
    EXPECT_EQ(rows(*again), four_rows);
}

TEST(InputCfg, DamagedAndHostileFilesLoadWhatIsValid) {
    struct Case {
        const char* name;
        bytes file;
        emu_error_t error;
        std::vector<Row> expected;
    };
    Cfg many;
    many.word(5000);
    for (int i = 0; i < 5000; i++) many.key(pad_a, i & 0xFF);
    std::vector<Row> capped;
    for (int i = 0; i < max_bindings; i++) capped.push_back(key_row(pad_a, i & 0xFF));

    const Case cases[] = {
        {"empty file", {}, err_unexpected_eof, {}},
        {"short signature", Cfg().cut(4).b, err_unexpected_eof, {}},
        {"wrong signature", Cfg(false).guid(pad_1).word(1).key(0, 1).b, err_invalid_signature, {}},
        {"no count", Cfg().b, err_unexpected_eof, {}},
        {"no bindings", Cfg().word(0).b, nullptr, {}},
        {"count larger than the entries",
         Cfg().word(3).key(pad_a, 0x2D).key(pad_b, 0x2C).b,
         nullptr,
         {key_row(pad_a, 0x2D), key_row(pad_b, 0x2C)}},
        {"huge count",
         Cfg().word(0xFFFFFFFF).key(pad_a, 0x2D).button(pad_b, pad_1, 2).b,
         nullptr,
         {key_row(pad_a, 0x2D), joy_row(pad_b, pad_1, control_button, 2, 1)}},
        {"negative count reads as huge",
         Cfg().word(0x80000000).key(pad_a, 0x2D).b,
         nullptr,
         {key_row(pad_a, 0x2D)}},
        {"count smaller than the entries",
         Cfg().word(1).key(pad_a, 0x2D).key(pad_b, 0x2C).b,
         nullptr,
         {key_row(pad_a, 0x2D)}},
        {"unknown kinds in the middle",
         Cfg()
             .word(4)
             .key(pad_a, 0x2D)
             .word(pad_b)
             .word(2)
             .word(0)
             .word(0xFFFFFFFF)
             .key(pad_start, 0x1C)
             .b,
         nullptr,
         {key_row(pad_a, 0x2D), key_row(pad_start, 0x1C)}},
        {"actions 1000 and -1 of both kinds",
         Cfg()
             .word(5)
             .key(1000, 0x2D)
             .button(uint32_t(-1), pad_1, 0)
             .key(pad_b, 0x2C)
             .hat(action_count, pad_1, 0, 0)
             .hat(action_rapid_fire_2, pad_1, 0, 180)
             .b,
         nullptr,
         {key_row(pad_b, 0x2C), joy_row(action_rapid_fire_2, pad_1, control_hat, 0, 180)}},
        {"cut inside a key entry",
         Cfg().word(2).key(pad_a, 0x2D).key(pad_b, 0x2C).cut(1).b,
         nullptr,
         {key_row(pad_a, 0x2D)}},
        {"cut inside a GUID",
         Cfg().word(2).key(pad_a, 0x2D).button(pad_b, pad_1, 3).cut(12).b,
         nullptr,
         {key_row(pad_a, 0x2D)}},
        {"cut before a hat's value",
         Cfg().word(2).key(pad_a, 0x2D).hat(pad_up, pad_1, 0, 0).cut(4).b,
         nullptr,
         {key_row(pad_a, 0x2D)}},
        {"unknown control ends the list",
         Cfg()
             .word(3)
             .key(pad_a, 0x2D)
             .word(pad_b)
             .word(event_joystick)
             .guid(pad_1)
             .word(7)
             .word(0)
             .key(pad_start, 0x1C)
             .b,
         nullptr,
         {key_row(pad_a, 0x2D)}},
        {"out-of-range indices and values are kept, they never match",
         Cfg().word(2).button(pad_a, pad_1, 1000).hat(pad_up, pad_1, -5, 7777).b,
         nullptr,
         {joy_row(pad_a, pad_1, control_button, 1000, 1),
          joy_row(pad_up, pad_1, control_hat, -5, 7777)}},
        {"more entries than the cap", many.b, nullptr, capped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<input_i> in = make_input();
        in->set_default_bindings(); // whatever was there must not survive
        EXPECT_STREQ(load(*in, c.file), c.error);
        EXPECT_EQ(rows(*in), c.expected);
        // Whatever loaded can be named and saved again.
        EXPECT_EQ(in->binding_texts().size(), c.expected.size());
        Mem_File_Writer out;
        EXPECT_EQ(in->save(out), nullptr);
    }
}

// A binding to a pad that is not attached keeps its GUID through a save, and
// works once the pad is there.
TEST(InputCfg, BindingsToAnAbsentPadWaitForIt) {
    auto devices = std::make_unique<dinput_i_null>();
    dinput_i_null& pads = *devices;
    input_i in(std::move(devices));
    ASSERT_EQ(in.init(), nullptr);
    ASSERT_EQ(load(in, Cfg().word(1).button(pad_b, pad_2, 4).b), nullptr);

    Mem_File_Writer out;
    ASSERT_EQ(in.save(out), nullptr);
    EXPECT_EQ(out.bytes(), Cfg().word(1).button(pad_b, pad_2, 4).b);

    int id = pads.attach_joystick(pad_2, "Pad");
    pads.queue(joystick_event(id, control_button, 4, 1));
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0x02);
    EXPECT_EQ(in.binding_texts()[0].event, "Pad button 4");
    pads.detach_joystick(id);
    EXPECT_EQ(in.binding_texts()[0].event, "Unknown joystick button 4");
}

class Failing_Writer : public Data_Writer {
public:
    explicit Failing_Writer(size_t room) : room_(room) {}
    emu_error_t write(const void*, int32_t n) override {
        if (size_t(n) > room_) return err_write_error;
        room_ -= size_t(n);
        return nullptr;
    }

private:
    size_t room_;
};

TEST(InputCfg, WriteErrorsAreReported) {
    std::unique_ptr<input_i> in = make_input();
    ASSERT_EQ(load(*in, four_bindings().b), nullptr);
    const size_t full = four_bindings().b.size();
    for (size_t room : {size_t(0), size_t(16), size_t(20), size_t(40), full - 1}) {
        SCOPED_TRACE(room);
        Failing_Writer out(room);
        EXPECT_STREQ(in->save(out), err_write_error);
    }
}

} // namespace
