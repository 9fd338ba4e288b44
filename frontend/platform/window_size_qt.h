// View > Window size and Full screen for the main window. Nx shows the view
// at N times 602 x 480 (game_view_qt's scale N); a size whose window would
// not fit the screen's free area falls to the largest that does, with a
// notice. Full screen gives the whole screen to the view: the menu bar, tool
// bar and status bar hide, and the shortcuts keep working because the window
// itself holds every action.
#pragma once

#include <map>

#include <QObject>

#include "frontend/window_size.h"

class QAction;
class QMainWindow;
class QToolBar;
class game_view_qt;
class session_view;

class window_size_qt : public QObject {
    Q_OBJECT
public:
    window_size_qt(QMainWindow* window, game_view_qt* view, QToolBar* bar, session_view& notices);

    // Makes the size and full-screen actions checkable and checks the
    // current choice.
    void attach_actions(const std::map<int, QAction*>& actions);

    // Takes a choice (from view.cfg, or the menu) and lays the window out for
    // it. status_bar: whether the status bar shows outside full screen.
    void apply(const view_settings_t& settings, bool status_bar);
    const view_settings_t& settings() const { return settings_; }
    // The scale the view has now (below the choice when that does not fit).
    int shown_scale() const { return shown_scale_; }

    // Lays the window out again (the status bar came or went): outside full
    // screen the window takes the view's size and keeps it. The scale shown.
    int fit();

private:
    QMainWindow* window;
    game_view_qt* view;
    QToolBar* bar;
    session_view& notices;
    view_settings_t settings_;
    int shown_scale_ = 1;
    std::map<int, QAction*> actions;

    void update_checks();
};
