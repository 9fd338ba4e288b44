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

#include "frontend/desktop.h"
#include "frontend/dinput.h"
#include "frontend/display_i_null.h"
#include "frontend/input_i.h"
#include "frontend/view_i_null.h"

namespace {

// Says what the window would have shown.
class Printing_View : public view_i_null {
public:
    void set_status_text(const char* text) override { status = text ? text : ""; }
    void show_notice(const char* text) override { std::fprintf(stderr, "notice: %s\n", text); }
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
    Desktop desktop(view);
    session_platform_t platform;
    platform.screen = std::make_unique<display_i_null>();
    platform.controls = std::make_unique<input_i>(std::make_unique<dinput_i_null>());
    if (emu_error_t err = desktop.start(argv[1], std::move(platform))) {
        std::fprintf(stderr, "start: %s\n", err);
        return 1;
    }
    std::fprintf(stderr, "started: %zu bindings, %zu recent cartridges\n",
                 desktop.session().controls() ? desktop.session().controls()->binding_texts().size()
                                              : 0,
                 desktop.recent().entries().size());
    if (argc == 3) {
        desktop.open_cartridge(argv[2]);
        if (desktop.game_loaded()) desktop.session().tick();
        std::fprintf(stderr, "open: %s\n", view.status.c_str());
    }
    if (save) {
        if (emu_error_t err = desktop.shut_down()) {
            std::fprintf(stderr, "shutdown: %s\n", err);
            return 1;
        }
    }
    return 0;
}
