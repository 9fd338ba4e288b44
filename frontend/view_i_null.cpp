#include "frontend/view_i_null.h"

void view_i_null::set_status_text(const char*) {}
void view_i_null::show_notice(const char*) {}
void view_i_null::show_message(const char*) {}
void view_i_null::set_indicator(const char*) {}
void view_i_null::set_game_title(const char*) {}
void view_i_null::picture_area(int* width, int* height) {
    *width = 0;
    *height = 0;
}
void view_i_null::set_slider(int32_t, int32_t, int32_t) {}
void view_i_null::set_checked(command_id, bool) {}
void view_i_null::set_game_loaded(bool) {}
void view_i_null::show_status_bar(bool) {}
void view_i_null::show_view_settings(const view_settings_t&, bool) {}
std::string view_i_null::choose_file(const file_dialog_info_t&) {
    return std::string();
}
bool view_i_null::edit_sound_settings(sound_settings_t*) {
    return false;
}
void view_i_null::show_controls() {}
void view_i_null::show_about() {}
void view_i_null::close_program() {}
bool view_i_null::retry_saves(const std::vector<std::string>&) {
    return false;
}
void view_i_null::show_cheats() {}
void view_i_null::show_history_search() {}
