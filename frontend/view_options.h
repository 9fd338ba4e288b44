// View > Window size and the picture's options (composite video, integer
// scaling, on-screen messages) as view.cfg keeps them. Each change lays the
// window out anew, with the menu's check marks following.
#pragma once

#include "frontend/command_ids.h"
#include "frontend/session.h"
#include "frontend/view.h"
#include "frontend/window_size.h"

class View_Options {
public:
    View_Options(desktop_view& view, Session& session) : view(view), session(session) {}

    const view_settings_t& settings() const { return settings_; }
    // Where view.cfg is read into, before the window shows them.
    view_settings_t* stored() { return &settings_; }
    // The check marks and the window's layout as the settings are; the
    // window shows the status bar or not.
    void show(bool status_bar);
    void set(const view_settings_t& s, bool status_bar);
    // Composite video, Integer scaling, On-screen messages.
    void toggle(command_id id, bool status_bar);
    // Full screen ends; in a window nothing happens.
    void leave_full_screen(bool status_bar);
    // The view's size after the player sized the window by hand; nothing is
    // laid out anew.
    void remember_size(int width, int height);

private:
    desktop_view& view;
    Session& session;
    view_settings_t settings_;
};
