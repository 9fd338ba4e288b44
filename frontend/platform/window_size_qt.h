// The main window's size. The player sizes and maximises it freely, and the
// picture fills the view with its proportions kept; View > Window size sets
// the view to N times 602 x 480 (a size whose window would not fit the
// screen's free area falls to the largest that does, with a notice), and its
// menu checks the size the view has, when it has one of those. Full screen
// gives the whole screen to the view: the menu bar, tool bar and status bar
// hide, and the shortcuts keep working because the window itself holds
// every action; leaving it puts the window back where it was, at its size.
#pragma once

#include <functional>
#include <map>

#include <QByteArray>
#include <QObject>
#include <QSize>

#include "frontend/window_size.h"

class QAction;
class QMainWindow;
class QToolBar;
class QWidget;
class game_view_qt;
class session_view;

class window_size_qt : public QObject {
    Q_OBJECT
public:
    // view_resized hears the view's size whenever the player (or a Window
    // size) changed it outside full screen.
    window_size_qt(QMainWindow* window, game_view_qt* view, QToolBar* bar, session_view& notices,
                   std::function<void(QSize)> view_resized);

    // Makes the size and full-screen actions checkable and checks the
    // current choice.
    void attach_actions(const std::map<int, QAction*>& actions);

    // Takes a choice (from view.cfg, or the menu) and lays the window out for
    // it. status_bar: whether the status bar shows outside full screen.
    void apply(const view_settings_t& settings, bool status_bar);
    const view_settings_t& settings() const { return settings_; }
    // The Window size the view has now (1-4), or 0 for another size.
    int shown_scale() const;

    // Hears no more of the window, which is being destroyed.
    void detach();

    // Makes a change to the window's bars or panels (the status bar comes
    // or goes, say) and lays the window out again: outside full screen and
    // unless maximised, the view keeps the size it had before the change.
    void keep_view_size(const std::function<void()>& change);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow* window;
    game_view_qt* view;
    QWidget* area_ = nullptr; // the central widget
    QToolBar* bar;
    session_view& notices;
    std::function<void(QSize)> view_resized;
    view_settings_t settings_;
    std::map<int, QAction*> actions;
    // Where the window was before full screen.
    QByteArray normal_geometry;
    bool laying_out = false;
    bool applied = false; // a choice has been laid out

    QWidget* central_area() const;
    void update_checks();
    // The window's own parts around the view (bars, the window manager's
    // frame): what a view size needs beyond itself.
    QSize extra_size() const;
    // The view at exactly this size, the window around it.
    void set_view_size(QSize size);
    // Outside full screen: the size the player left the view at, or the
    // chosen Window size.
    void lay_out_window(const view_settings_t& s);
    void enter_full_screen();
    void leave_full_screen();
};
