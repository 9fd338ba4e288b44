#include "frontend/view_options.h"

#include "frontend/settings.h"

void View_Options::show(bool status_bar) {
    view.set_checked(cmd_composite_video, settings_.composite_video != 0);
    view.set_checked(cmd_integer_scaling, settings_.integer_scaling != 0);
    view.set_checked(cmd_on_screen_messages, settings_.on_screen_messages != 0);
    view.show_view_settings(settings_, status_bar);
}

void View_Options::set(const view_settings_t& s, bool status_bar) {
    settings_ = s;
    session.set_composite_video(s.composite_video != 0);
    show(status_bar);
}

void View_Options::toggle(command_id id, bool status_bar) {
    view_settings_t s = settings_;
    switch (id) {
    case cmd_composite_video: s.composite_video = !s.composite_video; break;
    case cmd_integer_scaling: s.integer_scaling = !s.integer_scaling; break;
    case cmd_on_screen_messages: s.on_screen_messages = !s.on_screen_messages; break;
    default: return;
    }
    set(s, status_bar);
}

void View_Options::leave_full_screen(bool status_bar) {
    if (!settings_.full_screen) return;
    view_settings_t s = settings_;
    s.full_screen = 0;
    set(s, status_bar);
}

void View_Options::remember_size(int width, int height) {
    settings_.view_width = uint16_t(view_size_range.limit(width));
    settings_.view_height = uint16_t(view_size_range.limit(height));
}
