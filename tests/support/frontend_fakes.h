// Stand-ins for the window and the devices, so that the desktop program's
// logic runs in tests: a view that remembers what it was told and answers the
// file dialog with a path the test chose, an input whose keys a test holds, a
// display and a sound output that count what they get.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontend/commands.h"
#include "frontend/desktop.h"
#include "frontend/display.h"
#include "frontend/input.h"
#include "frontend/session.h"
#include "frontend/sound_out.h"
#include "frontend/view_i_null.h"
#include "io/data_reader.h"

class Fake_View : public view_i_null {
public:
    void set_status_text(const char* text) override { status = text ? text : ""; }
    void show_notice(const char* text) override { notices.push_back(text ? text : ""); }
    void set_slider(int32_t b, int32_t e, int32_t p) override {
        slider_begin = b;
        slider_end = e;
        slider_position = p;
    }
    void set_checked(command_id id, bool on) override { checked[id] = on; }
    void set_game_loaded(bool loaded) override { game_loaded = loaded; }
    void show_status_bar(bool shown) override { status_bar = shown; }
    void show_view_settings(const view_settings_t& s, bool bar) override {
        layout = s;
        status_bar = bar;
    }
    std::string choose_file(const file_dialog_info_t& d) override {
        dialogs.push_back(d.title);
        return chosen;
    }
    bool edit_sound_settings(sound_settings_t* s) override {
        dialogs.push_back("Sound configuration");
        if (!sound_edit) return false;
        *s = *sound_edit;
        return true;
    }
    void close_program() override { closed = true; }
    // Answers the question about failed saves through answer_retry (quit
    // anyway without one), keeping each list it was shown.
    bool retry_saves(const std::vector<std::string>& failures) override {
        failed_saves.push_back(failures);
        return answer_retry && answer_retry();
    }
    void show_controls() override { dialogs.push_back("Controls"); }
    void show_about() override { dialogs.push_back("About"); }
    void show_cheats() override { dialogs.push_back("Cheats"); }
    void show_history_search() override { dialogs.push_back("Search history"); }
    void show_message(const char* text) override { messages.push_back(text ? text : ""); }
    void set_indicator(const char* text) override { indicator = text ? text : ""; }
    void set_game_title(const char* name) override { title = name ? name : ""; }
    void picture_area(int* w, int* h) override {
        *w = area_width;
        *h = area_height;
    }

    std::string status;
    std::vector<std::string> notices;
    int32_t slider_begin = -1, slider_end = -1, slider_position = -1;
    std::map<int, bool> checked;
    bool game_loaded = false;
    bool status_bar = false;
    view_settings_t layout;
    std::string chosen;               // what every file dialog answers; empty: cancelled
    std::vector<std::string> dialogs; // the titles of the dialogs shown
    const sound_settings_t* sound_edit = nullptr; // what the sound dialog answers; null: cancel
    bool closed = false;
    std::function<bool()> answer_retry;
    std::vector<std::vector<std::string>> failed_saves;
    std::vector<std::string> messages; // over the picture, oldest first
    std::string indicator;
    std::string title;
    int area_width = 0, area_height = 0; // the picture's area; 0 x 0: none
};

// Holds what the test sets: joypads, the rewind and fast-forward keys.
class Fake_Input : public input {
public:
    emu_error_t init() override { return init_error; }
    emu_error_t load(Data_Reader&) override {
        loads++;
        return nullptr;
    }
    emu_error_t save(Data_Writer& out) override { return out.write("bindings", 8); }
    void set_default_bindings() override { defaults++; }
    bool configure() override {
        configured++;
        return configure_keeps;
    }
    void poll() override {}
    joypads_t joypads() override { return joypads_t(uint16_t(pads)); }
    void clock_rapid_fire() override {}
    int rewind_direction() override { return rewind; }
    void set_rewind_direction(int d) override { rewind = d; }
    bool fast_forward() override { return ff; }
    void set_fast_forward(bool on) override { ff = on; }
    void reset_controls() override {
        rewind = 1;
        ff = false;
    }
    void set_active(bool) override {}

    emu_error_t init_error = nullptr;
    int pads = 0;
    int rewind = 1;
    bool ff = false;
    int loads = 0, defaults = 0;
    int configured = 0;          // dialogs run
    bool configure_keeps = true; // what each answers: OK, or not
};

class Fake_Display : public display {
public:
    emu_error_t open(int w, int h) override {
        width = w;
        height = h;
        surface.assign(size_t(w) * h, 0);
        return nullptr;
    }
    void window_moved() override {}
    emu_error_t lock(uint16_t** pixels, long* pitch) override {
        *pixels = surface.data();
        *pitch = long(width) * 2;
        return nullptr;
    }
    emu_error_t unlock() override { return nullptr; }
    emu_error_t present(bool wait) override {
        presents++;
        return nullptr;
    }
    emu_error_t repaint() override { return nullptr; }
    emu_error_t clear() override {
        clears++;
        return nullptr;
    }
    void set_rgb_picture(const uint32_t* pixels, int, int) override { rgb = pixels; }

    std::vector<uint16_t> surface;
    const uint32_t* rgb = nullptr;
    int width = 0, height = 0;
    int presents = 0, clears = 0;
};

// Keeps every write; never paces.
class Fake_Sound : public sound_out {
public:
    void set_latency_ms(int ms) override { latency_ms = ms; }
    emu_error_t open(long r, int c, long packet, int count) override {
        rate = r;
        channels = c;
        packet_samples = packet;
        return open_error;
    }
    emu_error_t write(const int16_t* in, long count, bool) override {
        if (on_write) on_write();
        writes.push_back(count);
        last.assign(in, in + count);
        if (keep_all) all.push_back(last);
        return write_error;
    }
    emu_error_t pause(bool p) override {
        paused = p;
        return nullptr;
    }
    int queued_count() const override { return 0; }

    emu_error_t open_error = nullptr;
    std::function<void()> on_write;
    int latency_ms = -1;
    emu_error_t write_error = nullptr; // what every write gives
    long rate = 0, packet_samples = 0;
    int channels = 0;
    bool paused = false;
    std::vector<long> writes;
    std::vector<int16_t> last;
    bool keep_all = true;
    std::vector<std::vector<int16_t>> all; // every write's samples
};

// The platform objects a rig starts on, with what the test reads of them.
struct Fake_Devices {
    Fake_Input* keys = nullptr;
    Fake_Display* screen = nullptr;
    std::vector<Fake_Sound*> outputs; // every output the tick opened, the newest last
    // Read each time a sound output is made, so a test can set it before start, or later to make
    // just the following opens fail. Silent outputs ignore it.
    emu_error_t fail_sound_open = nullptr;
    int silent_outputs = 0;

    session_platform_t platform() {
        session_platform_t p;
        auto in = std::make_unique<Fake_Input>();
        keys = in.get();
        auto d = std::make_unique<Fake_Display>();
        screen = d.get();
        p.controls = std::move(in);
        p.screen = std::move(d);
        p.make_sound_out = [this]() {
            auto s = std::make_unique<Fake_Sound>();
            s->open_error = fail_sound_open;
            outputs.push_back(s.get());
            return std::unique_ptr<sound_out>(std::move(s));
        };
        p.make_silent_out = [this]() {
            silent_outputs++;
            auto s = std::make_unique<Fake_Sound>();
            outputs.push_back(s.get());
            return std::unique_ptr<sound_out>(std::move(s));
        };
        return p;
    }
};

// A session alone on fakes: no configuration folder, no desktop program.
struct Session_Rig : Fake_Devices {
    Fake_View view;
    Session session{view};

    emu_error_t start() { return session.start(platform()); }
    // Opens a cartridge as the runner does.
    emu_error_t open(const std::string& path) {
        opened_game_t game;
        return session.open_game(path, &game);
    }
    // Commands through the table, as the runner would run them.
    bool command(int id) { return run_command(session, nullptr, id); }
    void ticks(int n) {
        for (int i = 0; i < n; i++) session.tick();
    }
    int32_t position() { return session.history().position(); }
};

// The desktop program on fakes, with its configuration folder in a folder the
// test chose.
struct Desktop_Rig : Fake_Devices {
    Fake_View view;
    Desktop desktop{view};
    Session& session = desktop.session();
    std::string base; // what the configuration folder lies in

    // Starts the program; config_base "" keeps no files. Quick screenshots
    // go to config_base/Pictures/Vantarex.
    emu_error_t start(const std::string& config_base) {
        base = config_base;
        if (!config_base.empty()) desktop.set_pictures_folder(pictures());
        return desktop.start(config_base, platform());
    }
    std::string pictures() const { return base + "/Pictures/Vantarex"; }
    bool command(int id) { return run_command(desktop, id); }
    // Ticks as the window runs them, with the desktop's own work after each.
    void ticks(int n) {
        for (int i = 0; i < n; i++) desktop.tick();
    }
    int32_t position() { return session.history().position(); }
};
