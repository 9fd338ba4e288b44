// The program's main window: the menus and shortcuts built from the command
// table, the game view, the position slider and the status bar, around the
// Desktop that does the work. While the game runs, the tick runs when the
// frame pacer says (on the display's refresh, or by the clock), never inside
// a dialog or an open menu.
#pragma once

#include <functional>
#include <string>

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include "frontend/desktop.h"
#include "frontend/frame_pacer.h"
#include "frontend/platform/file_chooser_qt.h"
#include "frontend/platform/game_view_qt.h"
#include "frontend/view.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QSlider;
class QStackedWidget;
class QTimer;
class display_i_qt;
class cheats_dialog_qt;
class history_search_dialog_qt;
class history_preview_qt;
class timeline_qt;
class menus_qt;
class position_slider_qt;
class start_screen_qt;
class window_size_qt;

class main_window_qt : public QMainWindow, public desktop_view {
    Q_OBJECT
public:
    // Whether the window should make the real devices (SDL sound and
    // joysticks) or stand-ins that need none (tests).
    struct devices_t {
        bool real_sound = true;
        bool real_input = true;
        // The picture through OpenGL where a context on a GPU can be made.
        game_view_qt::gl_use_t gl = game_view_qt::gl_on_gpu;
    };

    explicit main_window_qt(devices_t devices);
    main_window_qt() : main_window_qt(devices_t()) {}
    ~main_window_qt() override;

    // Start-up: the configuration folder (below the per-user data folder),
    // the display and the input. An error ends the program.
    emu_error_t start();
    // Start-up with a configuration folder of the caller's choosing.
    emu_error_t start(const std::string& config_base);

    Desktop& desktop() { return desktop_; }
    Session& session() { return desktop_.session(); }
    game_view_qt* view() const { return view_; }
    start_screen_qt* start_screen() const { return start_screen_; }
    QSlider* slider() const;
    QAction* action(int id) const;
    QString status_text() const;
    QTimer* tick_timer() const { return timer; }
    window_size_qt* window_size() const { return sizes; }
    QMenu* recent_menu() const;
    history_preview_qt* history_preview() const;
    // View > Timeline's panel (hidden until chosen), with the history
    // search's matches as marks.
    timeline_qt* timeline() const { return timeline_; }
    const frame_pacer& pacer() const { return pacer_; }
    display_i_qt* display() const { return display_; }
    // When the last tick read its input, on the steady clock (ns).
    int64_t last_tick_started() const { return tick_started_ns; }
    // Called after every tick that ran (measurements).
    std::function<void()> tick_observer;
    // The two windows beside the game, once shown.
    cheats_dialog_qt* cheats_dialog() const { return cheats; }
    history_search_dialog_qt* history_search_dialog() const { return searches; }

    // A file named on the command line (or opened from a file manager):
    // films and snapshots as Play film and Load snapshot, with their recent
    // cartridge when no game is loaded; anything else as a cartridge. A
    // relative path is taken from the folder the program started in.
    void open_file(const QString& path);
    // A signal asking the program to end: it quits as closing the window
    // does, without asking anything (nobody may be there to answer).
    void quit_on_signal(int number);

    // desktop_view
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
    void show_timeline(bool shown) override;
    void show_view_settings(const view_settings_t& settings, bool status_bar) override;
    std::string choose_file(const file_dialog_info_t& dialog) override;
    bool edit_sound_settings(sound_settings_t* settings) override;
    void show_controls() override;
    void show_about() override;
    void show_cheats() override;
    void show_history_search() override;
    void close_program() override;
    bool retry_saves(const std::vector<std::string>& failures) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Cartridges, snapshots and films dropped on the window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void run_tick();

private:
    QUrl dropped_file(const QDropEvent* event) const;
    // A command from a menu item or a key, run with the tick stopped: it may
    // open a dialog.
    void command_triggered(int id);
    void update_timer();
    // Starts the timer for the pacer's next tick.
    void schedule_tick();

    Desktop desktop_;
    devices_t devices;
    QStackedWidget* pages = nullptr;
    start_screen_qt* start_screen_ = nullptr;
    game_view_qt* view_ = nullptr;
    position_slider_qt* position = nullptr;
    QLabel* status_label = nullptr;
    QTimer* timer = nullptr;
    frame_pacer pacer_;
    display_i_qt* display_ = nullptr;
    int64_t tick_started_ns = 0;
    menus_qt* menus = nullptr;
    file_chooser_qt files{this};
    window_size_qt* sizes = nullptr;
    cheats_dialog_qt* cheats = nullptr;
    history_search_dialog_qt* searches = nullptr;
    timeline_qt* timeline_ = nullptr;
    QWidget* timeline_dock = nullptr;
    bool shut_down = false;
    bool ask_on_quit = true;
};
