// The joypad scripts the runner and the tests play: the line rules and which
// pads hold at a frame.
#include <gtest/gtest.h>

#include <string>

#include "frontend/joypad_script.h"

namespace {

TEST(Joypad_Script, LinesThatBreakTheFormAreRefused) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
    } cases[] = {
        {"empty", "", true},
        {"comments and blank lines", "# nothing\n\n   # more\n", true},
        {"pad 2 left out", "10 A\n", true},
        {"hexadecimal frames", "$10 A\n0x20 B\n", true},
        {"every letter", "0 ABsSUDLR ABsSUDLR\n", true},
        {"no pads", "10\n", false},
        {"three pads", "10 A B A\n", false},
        {"unknown letter", "10 AQ\n", false},
        {"frame not a number", "x A\n", false},
        {"negative frame", "-1 A\n", false},
        {"frame beyond the film's range", "1073741824 A\n", false},
        {"bad line after good ones", "0 A\n5 B\nfive A\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Joypad_Script script;
        emu_error_t err = script.parse(c.text);
        if (c.ok)
            EXPECT_EQ(err, nullptr);
        else
            EXPECT_STREQ(err, "Bad line in joypad script");
    }
}

TEST(Joypad_Script, EachLineHoldsUntilTheNextInFrameOrder) {
    Joypad_Script script;
    // Out of order on purpose; a comment after the pads is ignored.
    ASSERT_EQ(script.parse("20 - # release\n$A R s\n0 A\n"), nullptr);
    struct Case {
        int frame;
        uint16_t bits;
    } cases[] = {
        {0, joypad_a},
        {9, joypad_a},
        {10, joypad_right | joypad_select << 8},
        {19, joypad_right | joypad_select << 8},
        {20, 0},
        {100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(script.pads_at(c.frame).bits, c.bits);
    }
    Joypad_Script none;
    EXPECT_EQ(none.pads_at(5).bits, 0) << "no line: nothing pressed";
    EXPECT_STREQ(none.load("/nonexistent/script.txt"), "Couldn't open file");
}

} // namespace
