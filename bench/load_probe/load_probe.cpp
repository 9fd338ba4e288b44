// Starts the desktop program's logic on a configuration folder as the window
// does, then opens a cartridge in it and plays a frame: every file the
// program reads at start-up (core.cfg, sound.cfg, view.cfg, recent.cfg,
// input.cfg) and at Open (the image, the patch beside it, the battery RAM)
// goes through its reader once. bench/load_bombs.sh times this and measures
// its memory with hostile files in place. Nothing is written back, unless
// --save asks for the shutdown that writes every file (the real files the
// bombs are made from).
//   vantarex_load_probe [--save] CONFIG_BASE [CARTRIDGE]
#include <cstdio>
#include <memory>
#include <string>

#include "frontend/dinput.h"
#include "frontend/display_i_null.h"
#include "frontend/input_i.h"
#include "frontend/main_frame.h"

namespace {

// Says what the window would have shown.
class Printing_View : public main_frame_view {
public:
    void set_status_text(const char* text) override { status = text ? text : ""; }
    void show_notice(const char* text) override { std::fprintf(stderr, "notice: %s\n", text); }
    void set_slider(int32_t, int32_t, int32_t) override {}
    void set_checked(command_id, bool) override {}
    void set_game_loaded(bool) override {}
    void show_status_bar(bool) override {}
    std::string status;
};

} // namespace

int main(int argc, char** argv) {
    const bool save = argc > 1 && std::string(argv[1]) == "--save";
    if (save) {
        argc--;
        argv++;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vantarex_load_probe [--save] CONFIG_BASE [CARTRIDGE]\n");
        return 2;
    }
    Printing_View view;
    Main_Frame frame(view);
    main_frame_platform_t platform;
    platform.screen = std::make_unique<display_i_null>();
    platform.controls = std::make_unique<input_i>(std::make_unique<dinput_i_null>());
    if (emu_error_t err = frame.start(argv[1], std::move(platform))) {
        std::fprintf(stderr, "start: %s\n", err);
        return 1;
    }
    std::fprintf(stderr, "started: %zu bindings, %zu recent cartridges\n",
                 frame.controls() ? frame.controls()->binding_texts().size() : 0,
                 frame.recent().entries().size());
    if (argc == 3) {
        frame.open_cartridge(argv[2]);
        if (frame.game_loaded()) frame.tick();
        std::fprintf(stderr, "open: %s\n", view.status.c_str());
    }
    if (save) {
        if (emu_error_t err = frame.shut_down()) {
            std::fprintf(stderr, "shutdown: %s\n", err);
            return 1;
        }
    }
    return 0;
}
