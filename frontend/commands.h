// The main window's commands: one table that the window builds its menus and
// shortcuts from, and whose rows carry what each command does, so that the
// window, the runner and the tests all run commands through run_command.
#pragma once

#include <string>
#include <vector>

#include "frontend/command_ids.h"
#include "frontend/texts.h"

class Desktop;
class Session;

struct command_info_t {
    command_id id;
    int count;             // the row holds ids id .. id + count - 1 (the quick slots, say)
    const char* menu_text; // with its '&' mnemonic; null for commands only on keys
    // Shortcuts in Qt's portable notation, ';' between two; may be empty. In
    // a row of several commands "%1" stands for 1 + the command's place in
    // it (F1 for slot 0).
    const char* keys;
    const char* prompt; // status tip, '\n', tool tip; may be null
    bool needs_game;    // does nothing (and is disabled) while no game is loaded
    bool checkable;     // its menu item carries a check mark
    // What it does, given its id: on the session alone (these work wherever
    // a session runs), or on the desktop program around it.
    void (*on_session)(Session& session, int id);
    void (*on_desktop)(Desktop& desktop, int id);
};

// Every command, in no particular order.
extern const command_info_t command_table[];
extern const int command_count;
const command_info_t* find_command(int id);
bool needs_game(int id);

// Runs command `id`: on the session, and on the desktop when one is given.
// False when nothing ran: an unknown id, a command that needs a game while
// none is loaded, or one that needs the desktop without one.
bool run_command(Session& session, Desktop* desktop, int id);
bool run_command(Desktop& desktop, int id);

// What Help > Controls lists: every command that has a shortcut, by its
// tool-tip name, with its keys in Qt's portable notation (';' between two).
// A row of several commands names its first and its last keys ("F1" and
// "F10").
struct controls_row_t {
    std::string action;
    std::string keys;
    std::string last_keys; // empty for a single command
};
std::vector<controls_row_t> controls_rows();

// Volume up and down move the volume by this many percent.
constexpr int volume_step = 10;

// The menus, each a list of command ids with 0 for a separator.
struct menu_info_t {
    const char* title;
    const int* items;
    int count;
};
extern const menu_info_t menu_table[];
extern const int menu_count;

// Items below 0 in a menu's list open a submenu, submenu_table[-1 - item].
// Recent cartridges lists no commands of its own: the window fills it from
// the recent list with cmd_recent_0 onwards.
enum submenu_id : int { submenu_window_size = -1, submenu_recent = -2, submenu_run_ahead = -3 };
extern const menu_info_t submenu_table[];
extern const int submenu_count;
