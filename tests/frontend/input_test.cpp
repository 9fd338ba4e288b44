// The input as the tick and the main window use it, over devices that a test
// drives, and the texts the dialogs show.
#include "frontend/input_i.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/input_names.h"

namespace {

constexpr guid_t pad_guid = {{0x03, 0, 0x11, 0x22, 0x5E, 0x04, 0, 0, 0x8E, 0x02, 0, 0, 0, 0, 0, 0}};

struct Rig {
    explicit Rig(input_i::dialog_runner runner = {}) {
        auto d = std::make_unique<dinput_i_null>();
        devices = d.get();
        in = std::make_unique<input_i>(std::move(d), std::move(runner));
        EXPECT_EQ(in->init(), nullptr);
    }
    // Queues the events and polls them in.
    int after(const std::vector<input_event_t>& events) {
        for (const input_event_t& e : events) devices->queue(e);
        in->poll();
        return in->joypads().bits;
    }
    dinput_i_null* devices;
    std::unique_ptr<input_i> in;
};

TEST(Input, JoypadTwoInTheHighByte) {
    Rig r;
    r.in->bindings().add(key_event(0x2D, true), action_pad1_a + pad_a);
    r.in->bindings().add(key_event(0x1C, true), action_pad2_a + pad_start);
    EXPECT_EQ(r.after({key_event(0x1C, true)}), 0x0800);
    EXPECT_EQ(r.after({key_event(0x2D, true)}), 0x0801);
    EXPECT_EQ(r.after({key_event(0x1C, false), key_event(0x2D, false)}), 0);
}

TEST(Input, DefaultKeysPlayAtOnce) {
    Rig r;
    r.in->set_default_bindings();
    struct Case {
        const char* name;
        int32_t key;
        int pads;
    };
    const Case cases[] = {
        {"X is A", 0x2D, 0x01},
        {"Z is B", 0x2C, 0x02},
        {"Right Shift is Select", 0x36, 0x04},
        {"Enter is Start", 0x1C, 0x08},
        {"Up", 0xC8, 0x10},
        {"Down", 0xD0, 0x20},
        {"Left", 0xCB, 0x40},
        {"Right", 0xCD, 0x80},
        {"Backspace", 0x0E, 0},
        {"Space", 0x39, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.after({key_event(c.key, true)}), c.pads);
        r.after({key_event(c.key, false)});
    }
    r.after({key_event(0x0E, true)});
    EXPECT_EQ(r.in->rewind_direction(), -1) << "Backspace rewinds while held";
    r.after({key_event(0x0E, false)});
    EXPECT_EQ(r.in->rewind_direction(), 1);
    r.after({key_event(0x39, true)});
    EXPECT_TRUE(r.in->fast_forward()) << "Space fast-forwards while held";
    r.after({key_event(0x39, false)});
    EXPECT_FALSE(r.in->fast_forward());
}

// A pad that names nothing gets its first four buttons and its hat, diagonals
// included; one without a hat gets its first two axes.
TEST(Input, DefaultsForTheFirstJoystick) {
    {
        SCOPED_TRACE("buttons and a hat");
        Rig r;
        int id = r.devices->attach_joystick(pad_guid, "Pad", 6, 1, 2);
        r.in->set_default_bindings();
        auto ev = [id](int32_t control, int32_t index, int32_t value) {
            return joystick_event(id, control, index, value);
        };
        struct Step {
            const char* what;
            input_event_t e;
            int pads;
        };
        const Step steps[] = {
            {"button 0", ev(control_button, 0, 1), 0x01},
            {"button 1", ev(control_button, 1, 1), 0x03},
            {"button 2", ev(control_button, 2, 1), 0x07},
            {"button 3", ev(control_button, 3, 1), 0x0F},
            {"button 4 is left alone", ev(control_button, 4, 1), 0x0F},
            {"buttons let go", ev(control_button, 0, 0), 0x0E},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            EXPECT_EQ(r.after({s.e}), s.pads);
        }
        r.in->reset_controls();
        const std::pair<int32_t, int> hat[] = {
            {0, 0x10},   {45, 0x90},  {90, 0x80},  {135, 0xA0}, {180, 0x20},
            {225, 0x60}, {270, 0x40}, {315, 0x50}, {0, 0x10},   {hat_centred, 0}};
        for (auto [degrees, pads] : hat) {
            SCOPED_TRACE(degrees);
            EXPECT_EQ(r.after({ev(control_hat, 0, degrees)}), pads);
        }
    }
    {
        SCOPED_TRACE("two buttons and axes");
        Rig r;
        int id = r.devices->attach_joystick(pad_guid, "Stick", 2, 0, 2);
        r.in->set_default_bindings();
        EXPECT_EQ(r.after({joystick_event(id, control_button, 1, 1)}), 0x02);
        EXPECT_EQ(r.after({joystick_event(id, control_axis, 0, axis_minimum)}), 0x42);
        EXPECT_EQ(r.after({joystick_event(id, control_axis, 1, axis_maximum)}), 0x62);
        EXPECT_EQ(r.after({joystick_event(id, control_button, 2, 1)}), 0x62)
            << "there is no Select";
    }
}

TEST(Input, DefaultsReplaceWhatWasThere) {
    Rig r;
    r.in->bindings().add(key_event(0x10, true), action_pad2_a + pad_a);
    r.after({key_event(0x2D, true), key_event(0x10, true)});
    r.in->set_default_bindings();
    EXPECT_EQ(r.in->joypads().bits, 0);
    EXPECT_EQ(r.after({key_event(0x10, true)}), 0);
}

// configure hands the dialog a copy, which becomes the bindings only when the
// dialog ran; nothing pressed before stays held after it.
TEST(Input, ConfigureKeepsTheCopyOnlyWhenTheDialogRan) {
    for (bool ran : {true, false}) {
        SCOPED_TRACE(ran);
        input_i* live = nullptr;
        Rig r([&](bind_list& copy, guid_container& guids) {
            EXPECT_NE(&copy, &live->bindings()) << "the dialog never edits the live list";
            EXPECT_EQ(&guids, &live->guids());
            EXPECT_EQ(copy.count(), 1);
            EXPECT_EQ(copy.joypads().bits, 0) << "the copy holds nothing";
            copy.remove(0);
            copy.add(key_event(0x1E, true), action_pad1_a + pad_b);
            return ran;
        });
        live = r.in.get();
        r.in->bindings().add(key_event(0x2D, true), action_pad1_a + pad_a);
        r.after({key_event(0x2D, true)});
        r.in->set_rewind_direction(-1);
        EXPECT_EQ(r.in->configure(), ran);
        EXPECT_EQ(r.in->joypads().bits, 0);
        EXPECT_EQ(r.in->rewind_direction(), 1);
        EXPECT_EQ(r.after({key_event(0x2D, true), key_event(0x1E, true)}), ran ? 0x02 : 0x01);
    }
    Rig no_dialog;
    EXPECT_FALSE(no_dialog.in->configure());
}

TEST(InputNames, KeysActionsAndJoysticks) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    guid_container guids; // outlives the devices, which hold a GUID
    dinput_i_null devices;
    ASSERT_EQ(devices.init(guids), nullptr);
    int pad = devices.attach_joystick(pad_guid, "Gamepad F310");
    auto joy = [&](int32_t control, int32_t index, int32_t value) {
        return event_name(joystick_event(pad, control, index, value), devices);
    };
    auto key = [&](int32_t code) { return event_name(key_event(code, true), devices); };
    const Case cases[] = {
        {"Esc", key(0x01), "Esc"},
        {"Tab", key(0x0F), "Tab"},
        {"Enter", key(0x1C), "Enter"},
        {"keypad Enter", key(0x9C), "Num Enter"},
        {"F10", key(0x44), "F10"},
        {"Num Lock", key(0x45), "Num Lock"},
        {"Pause", key(0xC5), "Pause"},
        {"Up arrow", key(0xC8), "Up"},
        {"keypad 8", key(0x48), "Num 8"},
        {"Right Ctrl", key(0x9D), "Right Ctrl"},
        {"no key there", key(0x54), ""},
        {"code past a byte", key(0x101), ""},
        {"negative code", key(-1), ""},
        {"button", joy(control_button, 3, 1), "Gamepad F310 button 3"},
        {"hat", joy(control_hat, 0, 90), "Gamepad F310 pov 0 90\u00B0"},
        {"axis minimum", joy(control_axis, 1, axis_minimum), "Gamepad F310 axis 1 -"},
        {"axis maximum", joy(control_axis, 7, axis_maximum), "Gamepad F310 axis 7 +"},
        {"absent pad", event_name(joystick_event(pad + 5, control_button, 0, 1), devices),
         "Unknown joystick button 0"},
        {"pad 1 A", action_name(0), "Pad 1 A"},
        {"pad 1 Right", action_name(7), "Pad 1 Right"},
        {"pad 2 A", action_name(8), "Pad 2 A"},
        {"pad 2 Select", action_name(10), "Pad 2 Select"},
        {"rewind toggle", action_name(16), "Rewind (toggle)"},
        {"fast forward hold", action_name(19), "Fast forward (hold)"},
        {"rapid fire 2", action_name(21), "Toggle pad 2 rapid fire"},
        {"action 22", action_name(22), ""},
        {"action -1", action_name(-1), ""},
        {"action 1000", action_name(1000), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(InputNames, RowsInBindingOrder) {
    Rig r;
    int pad = r.devices->attach_joystick(pad_guid, "Pad");
    r.in->bindings().add(joystick_event(pad, control_hat, 1, 270), action_pad2_a + pad_left);
    r.in->bindings().add(key_event(0x0E, true), action_rewind_hold);
    std::vector<binding_text_t> rows = r.in->binding_texts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].event, "Pad pov 1 270\u00B0");
    EXPECT_EQ(rows[0].action, "Pad 2 Left");
    EXPECT_EQ(rows[1].event, "Backspace");
    EXPECT_EQ(rows[1].action, "Rewind (hold)");
}

} // namespace
