#include "frontend/bind_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr guid_t pad_guid = {{0x03, 0, 0x5E, 0x04, 0x8E, 0x02, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}};

// Key code k + 0x10 is bound to action k for every action, as a user who bound
// each action once would have it.
class BindListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t a = 0; a < action_count; a++) list.add(key_event(a + 0x10, true), a);
    }
    void press(int32_t action) { send(key_event(action + 0x10, true)); }
    void release(int32_t action) { send(key_event(action + 0x10, false)); }
    void send(const input_event_t& e) { list.process_events({e}); }

    guid_container guids;
    bind_list list{guids};
};

struct Step {
    const char* what;
    int32_t action;
    bool pressed;
    int expected_pad; // pad 1's byte after the step
};

// Of two opposite directions held together only the one pressed last gets
// through; letting it go brings back the other.
TEST_F(BindListTest, OppositeDirectionsLetThroughTheLastPressed) {
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"left and right",
         {
             {"press left", pad_left, true, 0x40},
             {"press right over left", pad_right, true, 0x80},
             {"let go of right", pad_right, false, 0x40},
             {"let go of left", pad_left, false, 0x00},
             {"press right alone", pad_right, true, 0x80},
             {"press left over right", pad_left, true, 0x40},
             {"let go of left", pad_left, false, 0x80},
         }},
        {"up and down",
         {
             {"press up", pad_up, true, 0x10},
             {"press down over up", pad_down, true, 0x20},
             {"let go of down", pad_down, false, 0x10},
             {"let go of up", pad_up, false, 0x00},
             {"press down alone", pad_down, true, 0x20},
             {"press up over down", pad_up, true, 0x10},
         }},
        {"both pairs at once",
         {
             {"press left", pad_left, true, 0x40},
             {"press up", pad_up, true, 0x50},
             {"press right", pad_right, true, 0x90},
             {"press down", pad_down, true, 0xA0},
             {"let go of right", pad_right, false, 0x60},
         }},
        {"the other buttons pass as they are",
         {
             {"A", pad_a, true, 0x01},
             {"B", pad_b, true, 0x03},
             {"Select", pad_select, true, 0x07},
             {"Start", pad_start, true, 0x0F},
             {"left", pad_left, true, 0x4F},
             {"right", pad_right, true, 0x8F},
             {"let go of B", pad_b, false, 0x8D},
         }},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        bind_list fresh(guids);
        for (int32_t a = 0; a < action_count; a++) fresh.add(key_event(a + 0x10, true), a);
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            fresh.process_events({key_event(s.action + 0x10, s.pressed)});
            EXPECT_EQ(fresh.joypads().pad(0), s.expected_pad);
        }
    }
}

// The game reads its joypad every frame, and rapid fire clocks after each.
TEST_F(BindListTest, RapidFireRunsThreeOfFour) {
    const std::vector<int> pattern = {1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0};
    for (int pad : {0, 1}) {
        for (int button : {pad_a, pad_b}) {
            SCOPED_TRACE("pad " + std::to_string(pad) + " button " + std::to_string(button));
            bind_list fresh(guids);
            for (int32_t a = 0; a < action_count; a++) fresh.add(key_event(a + 0x10, true), a);
            fresh.process_events({key_event(action_rapid_fire_1 + pad + 0x10, true),
                                  key_event(pad * 8 + button + 0x10, true)});
            std::vector<int> seen;
            for (size_t f = 0; f < pattern.size(); f++) {
                seen.push_back((fresh.joypads().pad(pad) >> button) & 1);
                EXPECT_EQ(fresh.joypads().pad(1 - pad), 0) << "the other pad";
                fresh.clock_rapid_fire(0);
                fresh.clock_rapid_fire(1);
            }
            EXPECT_EQ(seen, pattern);
        }
    }
}

TEST_F(BindListTest, RapidFireOffHoldsAgainAndRestartsItsPhase) {
    press(action_rapid_fire_1);
    press(pad_a);
    for (int f = 0; f < 3; f++) {
        list.joypads().pad(0);
        list.clock_rapid_fire(0);
    }
    EXPECT_EQ(list.joypads().pad(0) & 1, 1) << "fourth frame of the pattern";
    list.clock_rapid_fire(0);
    EXPECT_EQ(list.joypads().pad(0) & 1, 0) << "fifth frame of the pattern";
    release(action_rapid_fire_1);
    press(action_rapid_fire_1); // the toggle turns it off
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(list.joypads().pad(0) & 1, 1) << "frame " << f;
        list.clock_rapid_fire(0);
    }
    // Turned on again with A still held: the pattern starts over.
    press(action_rapid_fire_1);
    std::vector<int> seen;
    for (int f = 0; f < 4; f++) {
        seen.push_back(list.joypads().pad(0) & 1);
        list.clock_rapid_fire(0);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 1}));
}

TEST_F(BindListTest, RewindAndFastForwardToggleAndHold) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, bool>> presses;
        int rewind;
        bool fast_forward;
    };
    const Case cases[] = {
        {"rewind toggle", {{action_rewind_toggle, true}, {action_rewind_toggle, false}}, -1, false},
        {"rewind toggle twice",
         {{action_rewind_toggle, true},
          {action_rewind_toggle, false},
          {action_rewind_toggle, true}},
         1,
         false},
        {"rewind held", {{action_rewind_hold, true}}, -1, false},
        {"rewind held and let go after the toggle",
         {{action_rewind_toggle, true}, {action_rewind_hold, true}, {action_rewind_hold, false}},
         1,
         false},
        {"hold let go without a press", {{action_rewind_hold, false}}, 1, false},
        {"fast forward toggle", {{action_fast_forward_toggle, true}}, 1, true},
        {"fast forward toggle twice",
         {{action_fast_forward_toggle, true}, {action_fast_forward_toggle, true}},
         1,
         false},
        {"fast forward held", {{action_fast_forward_hold, true}}, 1, true},
        {"fast forward held and let go after the toggle",
         {{action_fast_forward_toggle, true},
          {action_fast_forward_hold, true},
          {action_fast_forward_hold, false}},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.reset_controls();
        for (auto [action, pressed] : c.presses) pressed ? press(action) : release(action);
        EXPECT_EQ(list.rewind_direction(), c.rewind);
        EXPECT_EQ(list.fast_forward(), c.fast_forward);
    }
}

TEST_F(BindListTest, ResetControlsLetsGoOfEverything) {
    for (int32_t a : {pad_a, pad_right, action_pad2_a + pad_start, action_rewind_toggle,
                      action_fast_forward_toggle, action_rapid_fire_1, action_rapid_fire_2})
        press(a);
    list.reset_controls();
    EXPECT_EQ(list.joypads().pad(0), 0);
    EXPECT_EQ(list.joypads().pad(1), 0);
    EXPECT_EQ(list.rewind_direction(), 1);
    EXPECT_FALSE(list.fast_forward());
    // Rapid fire is off again: A pressed now holds steady.
    press(pad_a);
    for (int f = 0; f < 4; f++) {
        EXPECT_EQ(list.joypads().pad(0), 1);
        list.clock_rapid_fire(0);
    }
}

TEST(BindList, AKeyBoundTwiceDrivesBothActions) {
    guid_container guids;
    bind_list list(guids);
    list.add(key_event(0x2D, true), pad_a);
    list.add(key_event(0x2D, true), action_pad2_a + pad_a);
    list.add(key_event(0x2C, true), pad_b);
    list.process_events({key_event(0x2D, true)});
    EXPECT_EQ(list.joypads().pad(0), 0x01);
    EXPECT_EQ(list.joypads().pad(1), 0x01);
    list.process_events({key_event(0x2C, true), key_event(0x2D, false)});
    EXPECT_EQ(list.joypads().pad(0), 0x02);
    EXPECT_EQ(list.joypads().pad(1), 0x00);
}

// A press and its release both arriving between two frames' reads still
// reach the game: pressed in the next frame, let go in the one after.
TEST(BindList, TapsShorterThanAFrameCountForOneFrame) {
    guid_container guids;
    const int stick = guids.add(pad_guid);
    const input_event_t a_key = key_event(0x2D, true), a_up = key_event(0x2D, false);
    const input_event_t b_key = key_event(0x2C, true), b_up = key_event(0x2C, false);
    const input_event_t fire = joystick_event(stick, control_button, 3, 1);
    const input_event_t fire_up = joystick_event(stick, control_button, 3, 0);
    struct case_t {
        const char* name;
        std::vector<std::vector<input_event_t>> frames; // events before each read
        std::vector<int> pads;                          // pad 1 at each read
    } cases[] = {
        {"key tapped between two reads", {{a_key, a_up}, {}, {}}, {0x01, 0x00, 0x00}},
        {"tapped twice between two reads", {{a_key, a_up, a_key, a_up}, {}}, {0x01, 0x00}},
        {"held over a read, then let go", {{a_key}, {a_up}, {}}, {0x01, 0x00, 0x00}},
        {"let go and pressed again", {{a_key}, {a_up, a_key}, {}}, {0x01, 0x01, 0x01}},
        {"tap beside a held button", {{b_key}, {a_key, a_up}, {b_up}}, {0x02, 0x03, 0x00}},
        {"joystick button tapped", {{fire, fire_up}, {}}, {0x01, 0x00}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        bind_list list(guids);
        list.add(a_key, pad_a);
        list.add(b_key, pad_b);
        list.add(fire, pad_a);
        for (size_t i = 0; i < c.frames.size(); i++) {
            list.process_events(c.frames[i]);
            EXPECT_EQ(list.joypads().pad(0), c.pads[i]) << "read " << i;
        }
    }
}

// Axes and hats press the binding of the position they moved to and let go of
// the others on the same control; other pads and controls are left alone.
TEST(BindList, JoystickPositionsMatchDeviceControlAndValue) {
    guid_container guids;
    int pad = guids.add(pad_guid);
    guid_t other_guid = pad_guid;
    other_guid.bytes[15] = 9;
    int other = guids.add(other_guid);
    bind_list list(guids);
    list.add(joystick_event(pad, control_hat, 0, 0), pad_up);
    list.add(joystick_event(pad, control_hat, 0, 45), pad_up);
    list.add(joystick_event(pad, control_hat, 0, 45), pad_right);
    list.add(joystick_event(pad, control_hat, 0, 90), pad_right);
    list.add(joystick_event(pad, control_axis, 0, axis_minimum), pad_left);
    list.add(joystick_event(pad, control_axis, 0, axis_maximum), pad_right);
    list.add(joystick_event(pad, control_button, 2, 1), pad_a);
    list.add(joystick_event(other, control_button, 3, 1), pad_b);

    struct Step {
        const char* what;
        input_event_t e;
        int expected_pad;
    };
    const Step steps[] = {
        {"hat up", joystick_event(pad, control_hat, 0, 0), 0x10},
        {"hat to up-right", joystick_event(pad, control_hat, 0, 45), 0x90},
        {"hat to right", joystick_event(pad, control_hat, 0, 90), 0x80},
        {"hat to an unbound diagonal", joystick_event(pad, control_hat, 0, 135), 0x00},
        {"hat back to up", joystick_event(pad, control_hat, 0, 0), 0x10},
        {"another hat moves", joystick_event(pad, control_hat, 1, 90), 0x10},
        {"hat centred", joystick_event(pad, control_hat, 0, hat_centred), 0x00},
        {"axis to the minimum", joystick_event(pad, control_axis, 0, axis_minimum), 0x40},
        {"axis straight to the maximum", joystick_event(pad, control_axis, 0, axis_maximum), 0x80},
        {"axis centred", joystick_event(pad, control_axis, 0, axis_centred), 0x00},
        {"button 2", joystick_event(pad, control_button, 2, 1), 0x01},
        {"button 2 of the other pad", joystick_event(other, control_button, 2, 0), 0x01},
        {"the other pad's button 3", joystick_event(other, control_button, 3, 1), 0x03},
        {"button 3 of the first pad", joystick_event(pad, control_button, 3, 1), 0x03},
        {"button 2 let go", joystick_event(pad, control_button, 2, 0), 0x02},
        {"a key with the button's number", key_event(3, false), 0x02},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        list.process_events({s.e});
        EXPECT_EQ(list.joypads().pad(0), s.expected_pad);
    }
}

TEST(BindList, AddRefusesWhatCouldNeverBeSavedOrNamed) {
    guid_container guids;
    int pad = guids.add(pad_guid);
    bind_list list(guids);
    struct Case {
        const char* name;
        input_event_t e;
        int32_t action;
    };
    const Case refused[] = {
        {"action 22", key_event(1, true), action_count},
        {"action -1", key_event(1, true), -1},
        {"action 1000", key_event(1, true), 1000},
        {"unknown kind", {2, 0, 1, 0, 0}, pad_a},
        {"unknown control", joystick_event(pad, 3, 0, 0), pad_a},
        {"pad without a GUID", joystick_event(pad + 1, control_button, 0, 1), pad_a},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(list.add(c.e, c.action));
        EXPECT_EQ(list.count(), 0);
    }
    for (int i = 0; i < max_bindings; i++) ASSERT_TRUE(list.add(key_event(1, true), pad_a));
    EXPECT_FALSE(list.add(key_event(1, true), pad_a)) << "the list is full";
}

TEST(GuidContainer, IdsFollowReferencesAndAreNeverReused) {
    guid_container guids;
    guid_t a = pad_guid, b = pad_guid, g;
    b.bytes[6] = 1;
    EXPECT_EQ(guids.add(a), 0);
    EXPECT_EQ(guids.add(b), 1);
    EXPECT_EQ(guids.add(a), 0);
    guids.release(a);
    ASSERT_TRUE(guids.lookup(0, g));
    EXPECT_EQ(g, a);
    guids.release(a);
    EXPECT_FALSE(guids.lookup(0, g));
    EXPECT_EQ(guids.add(a), 2) << "a GUID that was let go comes back with a new id";
    guids.release(b);
    guids.release(b); // one release too many changes nothing
    EXPECT_FALSE(guids.lookup(1, g));
    EXPECT_TRUE(guids.lookup(2, g));
}

// Bindings hold their pad's GUID: the pad's id stays while it is unplugged,
// and goes only with the last binding (or copy of one) that used it.
TEST(BindList, JoystickBindingsHoldTheirGuid) {
    guid_container guids;
    int pad = guids.add(pad_guid); // the attached pad's own reference
    guid_t g;
    {
        bind_list list(guids);
        list.add(joystick_event(pad, control_button, 0, 1), pad_a);
        list.add(key_event(0x2D, true), pad_a);
        list.add(joystick_event(pad, control_button, 1, 1), pad_b);
        guids.release(pad_guid); // unplugged
        ASSERT_TRUE(guids.lookup(pad, g));

        std::unique_ptr<bind_list> copy = list.clone();
        ASSERT_EQ(copy->count(), 3);
        list.clear();
        EXPECT_TRUE(guids.lookup(pad, g)) << "the copy still holds it";
        copy->remove(2);
        copy->remove(7); // out of range: nothing happens
        EXPECT_EQ(copy->count(), 2);
        EXPECT_TRUE(guids.lookup(pad, g));
        copy->remove(1);
        EXPECT_TRUE(guids.lookup(pad, g));
        copy.reset(); // the last joystick binding goes with the copy
        EXPECT_FALSE(guids.lookup(pad, g));

        pad = guids.add(pad_guid);
        list.add(joystick_event(pad, control_button, 0, 1), pad_a);
        guids.release(pad_guid);
    }
    EXPECT_FALSE(guids.lookup(pad, g)) << "a destroyed list gives its references back";
}

TEST(BindList, CloneCopiesBindingsButNothingHeld) {
    guid_container guids;
    bind_list list(guids);
    list.add(key_event(0x2D, true), pad_a);
    list.add(key_event(0x0E, true), action_rewind_hold);
    list.process_events({key_event(0x2D, true), key_event(0x0E, true)});
    std::unique_ptr<bind_list> copy = list.clone();
    EXPECT_EQ(copy->joypads().pad(0), 0);
    EXPECT_EQ(copy->rewind_direction(), 1);
    for (int i = 0; i < 2; i++) {
        input_event_t a, b;
        int32_t action_a, action_b;
        list.get(i, a, action_a);
        copy->get(i, b, action_b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(action_a, action_b);
    }
    copy->process_events({key_event(0x2D, false), key_event(0x0E, false)});
    EXPECT_EQ(list.joypads().pad(0), 1) << "the copy holds nothing of the original";
}

} // namespace
