// SDL's joysticks through the real device layer. Pads are SDL's virtual
// joysticks, attached, driven and pulled by the tests.
#include "frontend/platform/dinput_i_sdl.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>
#include <SDL.h>
#include <gtest/gtest.h>

#include "frontend/input_i.h"

namespace {

// Virtual pads. SDL's joystick layer is kept up by the fixture so that pads
// can exist before the device layer starts.
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the subsystem starts, or SDL may already have installed its own
        // signal handlers.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // SDL counts the starts of a subsystem, so this one keeps the virtual pads alive when a
        // device layer in a test shuts down its own use of it.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        SDL_JoystickUpdate();
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    }
    void TearDown() override {
        for (SDL_Joystick* j : handles) {
            // The instance id is read while the handle is still open. The index is looked up anew
            // for each pad, because detaching one moves the indexes of those after it.
            SDL_JoystickID id = SDL_JoystickInstanceID(j);
            SDL_JoystickClose(j);
            if (int index = index_of(id); index >= 0) SDL_JoystickDetachVirtual(index);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    static int index_of(SDL_JoystickID id) {
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
        return -1;
    }

    // Attaches a pad and opens it for driving.
    SDL_Joystick* attach(const char* name, int axes, int buttons, int hats,
                         SDL_JoystickType type = SDL_JOYSTICK_TYPE_UNKNOWN,
                         uint32_t button_mask = 0) {
        // Zeroed first, so that the fields not set below, callbacks among them, are empty.
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = uint16_t(type);
        d.naxes = uint16_t(axes);
        d.nbuttons = uint16_t(buttons);
        d.nhats = uint16_t(hats);
        // The same vendor and product for every pad, so two pads attached under one name and shape
        // count as one model.
        d.vendor_id = 0x1234;
        d.product_id = 0x5678;
        d.button_mask = button_mask;
        d.name = name;
        int index = SDL_JoystickAttachVirtualEx(&d);
        // EXPECT, not ASSERT, since gtest's fatal checks can only be used in functions that return
        // void.
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        handles.push_back(j);
        return j;
    }
    void pull(SDL_Joystick* j) {
        SDL_JoystickID id = SDL_JoystickInstanceID(j);
        SDL_JoystickClose(j);
        // Taken off the list so that TearDown does not close the handle a second time. The
        // caller's pointer is dead after this call and must be assigned again before use.
        std::erase(handles, j);
        ASSERT_EQ(SDL_JoystickDetachVirtual(index_of(id)), 0);
    }

    // The device id of the attached pad with that name, -1 if none.
    static int device_id_of(const dinput& devices, const char* name) {
        // Tries the ids from 0 up, so with two pads of one name the lower id is returned.
        for (int id = 0; id < 64; id++)
            if (devices.joystick_name(id) == name) return id;
        return -1;
    }

    std::vector<SDL_Joystick*> handles;
    QWidget window;
};

TEST_F(JoystickTest, APadPluggedInLaterDrivesJoypadOne) {
    input_i in(std::make_unique<dinput_i_sdl>(&window, false));
    ASSERT_EQ(in.init(), nullptr);
    in.poll();
    SDL_Joystick* pad = attach("Test pad", 4, 8, 1);
    in.poll();
    int id = device_id_of(in.devices(), "Test pad");
    ASSERT_GE(id, 0) << "picked up without a restart";
    bind_list& b = in.bindings();
    b.add(joystick_event(id, control_button, 2, 1), pad_a);
    b.add(joystick_event(id, control_hat, 0, 90), pad_right);
    b.add(joystick_event(id, control_axis, 0, axis_minimum), pad_left);
    b.add(joystick_event(id, control_axis, 1, axis_maximum), pad_down);
    b.add(joystick_event(id, control_axis, 3, axis_maximum), pad_start);

    struct Step {
        const char* what;
        std::function<void()> act;
        int pads;
    };
    const Step steps[] = {
        {"button 2", [&] { SDL_JoystickSetVirtualButton(pad, 2, 1); }, 0x01},
        {"hat right", [&] { SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHT); }, 0x81},
        {"axis 0 to the minimum", [&] { SDL_JoystickSetVirtualAxis(pad, 0, -32768); }, 0x41},
        {"axis 1 past the dead zone", [&] { SDL_JoystickSetVirtualAxis(pad, 1, 27000); }, 0x61},
        {"axis 1 back inside it", [&] { SDL_JoystickSetVirtualAxis(pad, 1, 26000); }, 0x41},
        {"axis 3 to the maximum", [&] { SDL_JoystickSetVirtualAxis(pad, 3, 32767); }, 0x49},
        {"hat centred", [&] { SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED); }, 0x49},
        {"axis 0 centred", [&] { SDL_JoystickSetVirtualAxis(pad, 0, 0); }, 0x09},
        {"hat right again", [&] { SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHT); }, 0x89},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        in.poll();
        EXPECT_EQ(in.joypads().bits, s.pads);
    }

    // Pulled while held: everything it held is let go, the bindings stay.
    pull(pad);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0);
    EXPECT_EQ(b.count(), 5);
    EXPECT_EQ(in.binding_texts()[0].event, "Unknown joystick button 2");

    // Back again: the same GUID, so the same id and bindings.
    pad = attach("Test pad", 4, 8, 1);
    in.poll();
    EXPECT_EQ(device_id_of(in.devices(), "Test pad"), id);
    EXPECT_EQ(in.binding_texts()[0].event, "Test pad button 2");
    SDL_JoystickSetVirtualButton(pad, 2, 1);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0x01);
}

// A trigger rests at one end of its range; it is centred there, and a pad's
// axes are read only once it is open.
// The pad reports a press and its release before the program polls again
// (SDL reads each report as the device sends it): the game still sees the
// button in one frame.
TEST_F(JoystickTest, AButtonTappedBetweenTwoPollsIsSeenOnce) {
    input_i in(std::make_unique<dinput_i_sdl>(&window, false));
    ASSERT_EQ(in.init(), nullptr);
    SDL_Joystick* pad = attach("Tap pad", 2, 4, 0);
    in.poll();
    const int id = device_id_of(in.devices(), "Tap pad");
    ASSERT_GE(id, 0);
    in.bindings().add(joystick_event(id, control_button, 1, 1), pad_b);
    EXPECT_EQ(in.joypads().bits, 0);

    SDL_JoystickSetVirtualButton(pad, 1, 1);
    SDL_JoystickUpdate();
    SDL_JoystickSetVirtualButton(pad, 1, 0);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0x02);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0x00);
}

TEST_F(JoystickTest, AxesAreCentredWhereTheyRestAtOpen) {
    SDL_Joystick* pad = attach("Trigger pad", 3, 2, 0);
    SDL_JoystickSetVirtualAxis(pad, 2, -32768);
    SDL_JoystickUpdate();
    input_i in(std::make_unique<dinput_i_sdl>(&window, false));
    ASSERT_EQ(in.init(), nullptr);
    int id = device_id_of(in.devices(), "Trigger pad");
    ASSERT_GE(id, 0);
    in.bindings().add(joystick_event(id, control_axis, 2, axis_maximum), pad_b);
    in.bindings().add(joystick_event(id, control_axis, 2, axis_minimum), pad_a);
    std::vector<input_event_t> events = in.devices().poll();
    EXPECT_TRUE(events.empty()) << "a trigger at rest is centred";
    const std::pair<int16_t, int> steps[] = {
        {-32768, 0x00}, {-6000, 0x00}, {0, 0x02}, {32767, 0x02}, {-32000, 0x00}};
    for (auto [position, pads] : steps) {
        SCOPED_TRACE(position);
        SDL_JoystickSetVirtualAxis(pad, 2, position);
        in.poll();
        EXPECT_EQ(in.joypads().bits, pads);
    }
}

TEST_F(JoystickTest, HatsReportDegrees) {
    SDL_Joystick* pad = attach("Hat pad", 0, 1, 2);
    guid_container guids; // outlives the devices, which hold a GUID
    dinput_i_sdl devices(&window, false);
    ASSERT_EQ(devices.init(guids), nullptr);
    int id = device_id_of(devices, "Hat pad");
    const std::pair<uint8_t, int32_t> positions[] = {
        {SDL_HAT_UP, 0},          {SDL_HAT_RIGHTUP, 45}, {SDL_HAT_RIGHT, 90},
        {SDL_HAT_RIGHTDOWN, 135}, {SDL_HAT_DOWN, 180},   {SDL_HAT_LEFTDOWN, 225},
        {SDL_HAT_LEFT, 270},      {SDL_HAT_LEFTUP, 315}, {SDL_HAT_CENTERED, hat_centred},
    };
    for (auto [bits, degrees] : positions) {
        SCOPED_TRACE(degrees);
        SDL_JoystickSetVirtualHat(pad, 1, bits);
        EXPECT_EQ(devices.poll(),
                  (std::vector<input_event_t>{joystick_event(id, control_hat, 1, degrees)}));
    }
}

// Two pads of one model are two devices: each has its own GUID and bindings,
// and the first keeps SDL's GUID of the model.
TEST_F(JoystickTest, TwoPadsOfOneModelAreToldApart) {
    SDL_Joystick* first = attach("Twin pad", 0, 4, 0);
    SDL_Joystick* second = attach("Twin pad", 0, 4, 0);
    input_i in(std::make_unique<dinput_i_sdl>(&window, false));
    ASSERT_EQ(in.init(), nullptr);
    in.poll();
    std::vector<int> ids;
    for (int id = 0; id < 8; id++)
        if (in.devices().joystick_name(id) == "Twin pad") ids.push_back(id);
    ASSERT_EQ(ids.size(), 2u);
    guid_t a, b;
    ASSERT_TRUE(in.guids().lookup(ids[0], a));
    ASSERT_TRUE(in.guids().lookup(ids[1], b));
    SDL_JoystickGUID model = SDL_JoystickGetGUID(first);
    EXPECT_EQ(std::memcmp(a.bytes, model.data, 16), 0);
    guid_t expected_b = a;
    expected_b.bytes[6] = 1;
    EXPECT_EQ(b, expected_b);

    in.bindings().add(joystick_event(ids[1], control_button, 0, 1), action_pad2_a + pad_a);
    SDL_JoystickSetVirtualButton(first, 0, 1);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0);
    SDL_JoystickSetVirtualButton(second, 0, 1);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0x0100);

    // The first pad pulled and plugged in again: both keep their GUIDs.
    SDL_JoystickSetVirtualButton(second, 0, 0);
    pull(first);
    in.poll();
    first = attach("Twin pad", 0, 4, 0);
    in.poll();
    EXPECT_EQ(in.binding_texts()[0].event, "Twin pad button 0");
    SDL_JoystickSetVirtualButton(first, 0, 1);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0) << "the returning pad is still the first";
    SDL_JoystickSetVirtualButton(second, 0, 1);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0x0100);
}

// A pad that SDL's controller database knows plays as labelled: the buttons
// at A, B, Back and Start and the d-pad, wherever the pad numbers them.
TEST_F(JoystickTest, DefaultsFollowTheControllerDatabase) {
    const uint32_t mask =
        (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_B) |
        (1u << SDL_CONTROLLER_BUTTON_X) | (1u << SDL_CONTROLLER_BUTTON_Y) |
        (1u << SDL_CONTROLLER_BUTTON_BACK) | (1u << SDL_CONTROLLER_BUTTON_START) |
        (1u << SDL_CONTROLLER_BUTTON_DPAD_UP) | (1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN) |
        (1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT) | (1u << SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    SDL_Joystick* pad = attach("Known pad", 0, 10, 0, SDL_JOYSTICK_TYPE_GAMECONTROLLER, mask);
    input_i in(std::make_unique<dinput_i_sdl>(&window, false));
    ASSERT_EQ(in.init(), nullptr);
    in.set_default_bindings();
    std::vector<binding_text_t> rows = in.binding_texts();
    std::vector<std::pair<std::string, std::string>> pad_rows;
    for (const binding_text_t& r : rows)
        if (r.event.rfind("Known pad", 0) == 0) pad_rows.push_back({r.event, r.action});
    // The virtual pad numbers its buttons in SDL's order of the mask: A, B,
    // X, Y, Back, Start, then the d-pad.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Known pad button 0", "Pad 1 A"},      {"Known pad button 1", "Pad 1 B"},
        {"Known pad button 4", "Pad 1 Select"}, {"Known pad button 5", "Pad 1 Start"},
        {"Known pad button 6", "Pad 1 Up"},     {"Known pad button 7", "Pad 1 Down"},
        {"Known pad button 8", "Pad 1 Left"},   {"Known pad button 9", "Pad 1 Right"},
    };
    EXPECT_EQ(pad_rows, expected);
    SDL_JoystickSetVirtualButton(pad, 5, 1);
    SDL_JoystickSetVirtualButton(pad, 9, 1);
    in.poll();
    EXPECT_EQ(in.joypads().bits, 0x88);
}

TEST_F(JoystickTest, DefaultsForAPadNoDatabaseKnows) {
    SDL_Joystick* pad = attach("Plain pad", 2, 6, 1);
    input_i in(std::make_unique<dinput_i_sdl>(&window, false));
    ASSERT_EQ(in.init(), nullptr);
    in.set_default_bindings();
    const std::pair<std::function<void()>, int> steps[] = {
        {[&] { SDL_JoystickSetVirtualButton(pad, 0, 1); }, 0x01},
        {[&] { SDL_JoystickSetVirtualButton(pad, 3, 1); }, 0x09},
        {[&] { SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFTUP); }, 0x59},
        {[&] { SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_DOWN); }, 0x29},
    };
    for (const auto& [act, pads] : steps) {
        act();
        in.poll();
        EXPECT_EQ(in.joypads().bits, pads);
    }
}

} // namespace
