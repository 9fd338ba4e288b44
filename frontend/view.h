// What the logic asks of its window. A session (frontend/session.h) needs
// only session_view; the desktop program around it (frontend/desktop.h) also
// has its window choose files, run the dialogs and lay itself out.
// view_i_null.h has the stand-in that shows nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/command_ids.h"
#include "frontend/sound_settings.h"
#include "frontend/texts.h"
#include "frontend/window_size.h"

class session_view {
public:
    virtual ~session_view() = default;
    // The status bar's text: what the recorder is doing, or the error that
    // stopped the game.
    virtual void set_status_text(const char* text) = 0;
    // A message that does not stop the game (a file that could not be
    // saved, no sound device): shown for a while over the status text.
    virtual void show_notice(const char* text) = 0;
    // A short line over the picture for a moment (in full screen too, where
    // the status bar is hidden): a quick save, a pause, an error.
    virtual void show_message(const char* text) = 0;
    // The sign over the picture while the game rewinds or runs fast; null
    // for none.
    virtual void set_indicator(const char* text) = 0;
    // The position slider's range and position.
    virtual void set_slider(int32_t begin, int32_t end, int32_t position) = 0;
    virtual void set_checked(command_id id, bool checked) = 0;
    // Commands that need a game, and the slider, are enabled only while one
    // is loaded.
    virtual void set_game_loaded(bool loaded) = 0;
};

class desktop_view : public session_view {
public:
    // The window's title names the game; null while none is loaded.
    virtual void set_game_title(const char* name) = 0;
    // The area the picture is shown in, in the screen's own pixels, for
    // screenshots taken as the picture is shown. 0 x 0 where there is no
    // view.
    virtual void picture_area(int* width, int* height) = 0;
    virtual void show_status_bar(bool shown) = 0;
    // View > Timeline: the panel under the picture; windows without one
    // pass over it.
    virtual void show_timeline(bool) {}
    // The window at the chosen size (or full screen), with or without the
    // status bar.
    virtual void show_view_settings(const view_settings_t& settings, bool status_bar) = 0;
    // The path the player chose in the dialog; empty when cancelled.
    virtual std::string choose_file(const file_dialog_info_t& dialog) = 0;
    // The sound dialog on a copy of the settings: true when the player
    // changed them.
    virtual bool edit_sound_settings(sound_settings_t* settings) = 0;
    virtual void show_controls() = 0;
    virtual void show_about() = 0;
    // The cheat codes and RAM search, and the search through the history:
    // windows of their own beside the game, which runs on while they show.
    virtual void show_cheats() = 0;
    virtual void show_history_search() = 0;
    // Ends the program as closing the window does.
    virtual void close_program() = 0;
    // Quitting, some saves failed (each line names the file and the cause):
    // true to try them again, false to quit anyway.
    virtual bool retry_saves(const std::vector<std::string>& failures) = 0;
};
