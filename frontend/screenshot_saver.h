// The desktop's screenshots of the shown frame as the view shows it (its
// size, sharp or through the composite model), PNG: into a chosen file, or
// at once into the pictures folder, named after the game and the time. A
// notice says where the picture went or what failed.
#pragma once

#include <string>

#include "frontend/session.h"
#include "frontend/view.h"

class Screenshot_Saver {
public:
    Screenshot_Saver(desktop_view& view, Session& session) : view(view), session(session) {}

    // The error, or null; nothing happens while no game runs.
    emu_error_t save(const std::string& path, bool integer_scaling);
    emu_error_t quick(const std::string& game, bool integer_scaling);

    const std::string& last() const { return last_; }
    // Where quick screenshots go; empty: nowhere.
    void set_folder(const std::string& folder) { folder_ = folder; }
    const std::string& folder() const { return folder_; }

private:
    desktop_view& view;
    Session& session;
    std::string last_;
    std::string folder_;
};
