// The program's main window: the menus and shortcuts built from the command
// table, the game view, the position slider and the status bar, around the
// Main_Frame that does the work. The tick runs from a zero-interval timer
// while the game runs, never inside a dialog or an open menu.
#pragma once

#include <map>
#include <string>

#include <QMainWindow>
#include <QString>

#include "frontend/main_frame.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class game_view_qt;
class history_preview_qt;
class window_size_qt;

class main_window_qt : public QMainWindow, public main_frame_view {
    Q_OBJECT
public:
    // Whether the window should make the real devices (SDL sound and
    // joysticks) or stand-ins that need none (tests).
    struct devices_t {
        bool real_sound = true;
        bool real_input = true;
    };

    explicit main_window_qt(devices_t devices);
    main_window_qt() : main_window_qt(devices_t()) {}
    ~main_window_qt() override;

    // Start-up: the configuration folder (below the per-user data folder),
    // the display and the input. An error ends the program.
    emu_error_t start();
    // Start-up with a configuration folder of the caller's choosing.
    emu_error_t start(const std::string& config_base);

    Main_Frame& frame() { return frame_; }
    game_view_qt* view() const { return view_; }
    QSlider* slider() const { return slider_; }
    QAction* action(int id) const;
    QString status_text() const;
    QTimer* tick_timer() const { return timer; }
    window_size_qt* window_size() const { return sizes; }
    QMenu* recent_menu() const { return recent_menu_; }
    history_preview_qt* history_preview() const { return preview; }

    // The commands that choose a file, with the file already chosen.
    void open_file(const QString& path);

    // main_frame_view
    void set_status_text(const char* text) override;
    void show_notice(const char* text) override;
    void set_slider(int32_t begin, int32_t end, int32_t position) override;
    void set_checked(command_id id, bool checked) override;
    void set_game_loaded(bool loaded) override;
    void show_status_bar(bool shown) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Cartridges, snapshots and films dropped on the window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void run_tick();
    void slider_moved(int position);
    void slider_released();
    void slider_action(int action);

private:
    void build_menus();
    void add_menu_items(QMenu* menu, const menu_info_t& info);
    void fill_recent_menu();
    void apply_view_settings(const view_settings_t& s);
    QString dropped_file(const QDropEvent* event) const;
    void add_command(QMenu* menu, const command_info_t& info);
    void run_command(int id);
    // Runs a modal step (a dialog) with the tick stopped.
    template <class F> void modal(F f);
    QString choose_file(const file_dialog_info_t& info, bool save, QString* last);
    void update_timer();

    Main_Frame frame_;
    devices_t devices;
    game_view_qt* view_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* status_label = nullptr;
    QTimer* timer = nullptr;
    std::map<int, QAction*> actions;
    QString last_cartridge, last_snapshot, last_film, last_screenshot;
    window_size_qt* sizes = nullptr;
    QMenu* recent_menu_ = nullptr;
    history_preview_qt* preview = nullptr;
    bool slider_dragging = false;
    bool shut_down = false;
};
