#include "frontend/texts.h"

#include <cctype>
#include <cstdio>

const char text_ready[] = "Ready";
const char text_recording[] = "Recording";
const char text_paused[] = "Paused";
const char text_rewinding[] = "Rewinding";
const char text_playing[] = "Playing";
const char text_resumed[] = "Resumed";
const char text_title[] = "Vantarex";
const char text_error[] = "Error";
const char text_config_dirs[] = "Setting up configuration directories";
const char text_needs_cartridge[] = "Open the game's cartridge first, then its film or snapshot";

const file_dialog_info_t dialog_open_cartridge = {"Open cartridge", "NES cartridge files",
                                                  "*.nes *.NES *.nes.gz *.NES.GZ", "nes", false};
const file_dialog_info_t dialog_load_snapshot = {"Load snapshot", "Snapshot files", "*.sav *.SAV",
                                                 "sav", false};
const file_dialog_info_t dialog_save_snapshot = {"Save snapshot", "Snapshot files", "*.sav *.SAV",
                                                 "sav", true};
const file_dialog_info_t dialog_play_movie = {"Play film", "Vantarex film files", "*.film *.FILM",
                                              "film", false};
const file_dialog_info_t dialog_save_movie = {"Save film", "Vantarex film files", "*.film *.FILM",
                                              "film", true};
const file_dialog_info_t dialog_save_screenshot = {"Save screenshot", "PNG pictures", "*.png *.PNG",
                                                   "png", true};

const char text_screenshot_saved[] = "Screenshot saved to ";
const char text_window_too_big[] = "The chosen window size does not fit the screen";
const char text_no_recent[] = "(none)";
const char text_no_more_matches[] = "No more matches";

const char err_not_game_file[] = "Not a cartridge, snapshot or film";
const char err_not_regular_file[] = "Not a regular file";
const char err_not_local_file[] = "Only files on this computer can be opened";

std::string needs_cartridge_text(uint32_t crc, bool film) {
    char text[96];
    std::snprintf(text, sizeof text, "Open the cartridge this %s was made with first (CRC-32 %08X)",
                  film ? "film" : "snapshot", unsigned(crc));
    return text;
}

std::string game_title(const std::string& game_name) {
    std::string name = game_name;
    const std::string ending = ".nes";
    if (name.size() > ending.size()) {
        std::string tail = name.substr(name.size() - ending.size());
        for (char& c : tail) c = char(std::tolower((unsigned char)c));
        if (tail == ending) name.resize(name.size() - ending.size());
    }
    return name + " - " + text_title;
}

const char text_reset_done[] = "Reset";
const char text_muted[] = "Sound off";
const char text_unmuted[] = "Sound on";
const char text_screenshot_over[] = "Screenshot saved";

std::string file_error_text(const char* error, const std::string& path) {
    std::string name = path;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::string out = error ? error : "";
    if (!name.empty()) out += ": " + name;
    return out;
}

std::string slot_saved_text(int slot) {
    return "Saved slot " + std::to_string(slot + 1);
}
std::string slot_loaded_text(int slot) {
    return "Loaded slot " + std::to_string(slot + 1);
}
std::string slot_empty_text(int slot) {
    return "Slot " + std::to_string(slot + 1) + " is empty";
}
std::string volume_text(int percent) {
    return "Volume " + std::to_string(percent) + "%";
}

const char* fast_forward_text(int speed) {
    static const char* const texts[] = {
        nullptr,           nullptr,           "Fast forward 2x",  "Fast forward 3x",
        "Fast forward 4x", "Fast forward 5x", "Fast forward 6x",  "Fast forward 7x",
        "Fast forward 8x", "Fast forward 9x", "Fast forward 10x",
    };
    return speed >= 0 && speed < int(sizeof texts / sizeof texts[0]) ? texts[speed] : nullptr;
}

std::string position_text(int32_t frame) {
    int32_t s = frame > 0 ? frame / 60 : 0;
    char text[32];
    if (s > 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}
