// A window that shows nothing and cancels every dialog, for a session or a
// desktop program that has none. A runner or a probe overrides what it
// wants to see.
#pragma once

#include "frontend/view.h"

class view_i_null : public desktop_view {
public:
    void set_status_text(const char* text) override;
    void show_notice(const char* text) override;
    void show_message(const char* text) override;
    void set_indicator(const char* text) override;
    void set_game_title(const char* name) override;
    void picture_area(int* width, int* height) override;
    void set_slider(int32_t begin, int32_t end, int32_t position) override;
    void set_checked(command_id id, bool checked) override;
    void set_game_loaded(bool loaded) override;
    void show_status_bar(bool shown) override;
    void show_view_settings(const view_settings_t& settings, bool status_bar) override;
    std::string choose_file(const file_dialog_info_t& dialog) override;
    bool edit_sound_settings(sound_settings_t* settings) override;
    void show_controls() override;
    void show_about() override;
    void show_cheats() override;
    void show_history_search() override;
    void close_program() override;
    bool retry_saves(const std::vector<std::string>& failures) override;
};
