#include "frontend/platform/window_size_qt.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "frontend/platform/game_view_qt.h"
#include "frontend/view.h"

namespace {

QSize size_for_scale(int scale) {
    return {view_width * scale, view_height * scale};
}

} // namespace

window_size_qt::window_size_qt(QMainWindow* w, game_view_qt* v, QToolBar* b, session_view& n,
                               std::function<void(QSize)> resized)
    : QObject(w), window(w), view(v), bar(b), notices(n), view_resized(std::move(resized)) {
    // The window's central area, which the view fills (and the start screen
    // while no game is loaded): a hidden view hears of no resize.
    area_ = window->centralWidget() ? window->centralWidget() : view;
    area_->installEventFilter(this);
}

QWidget* window_size_qt::central_area() const {
    return area_;
}

void window_size_qt::detach() {
    if (area_) area_->removeEventFilter(this);
}

void window_size_qt::attach_actions(const std::map<int, QAction*>& all) {
    // None is checked while the view has a size of the player's own.
    auto* scale_group = new QActionGroup(this);
    scale_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int scale = min_window_scale; scale <= max_window_scale; scale++) {
        auto it = all.find(cmd_window_scale_1 + scale - 1);
        if (it == all.end()) continue;
        it->second->setCheckable(true);
        scale_group->addAction(it->second);
        actions[it->first] = it->second;
    }
    auto it = all.find(cmd_full_screen);
    if (it != all.end()) {
        it->second->setCheckable(true);
        actions[cmd_full_screen] = it->second;
    }
    update_checks();
}

int window_size_qt::shown_scale() const {
    if (settings_.full_screen) return 0;
    for (int scale = min_window_scale; scale <= max_window_scale; scale++)
        if (central_area()->size() == size_for_scale(scale)) return scale;
    return 0;
}

void window_size_qt::update_checks() {
    auto check = [&](int id, bool on) {
        auto it = actions.find(id);
        if (it != actions.end()) it->second->setChecked(on);
    };
    const int shown = shown_scale();
    for (int scale = min_window_scale; scale <= max_window_scale; scale++)
        check(cmd_window_scale_1 + scale - 1, scale == shown);
    check(cmd_full_screen, settings_.full_screen != 0);
}

bool window_size_qt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        update_checks();
        if (applied && !laying_out && !settings_.full_screen && !window->isFullScreen() &&
            view_resized)
            view_resized(central_area()->size());
    }
    return false;
}

QSize window_size_qt::extra_size() const {
    window->layout()->activate();
    const QSize bars = window->size() - central_area()->size();
    // Nothing until the window manager has framed the window.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    return bars + frame;
}

void window_size_qt::set_view_size(QSize size) {
    laying_out = true;
    if (window->isMaximized()) window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
    // The layout gives the window the size that holds the view at exactly
    // this size; the view then follows the window again.
    QWidget* a = central_area();
    a->setFixedSize(size);
    window->layout()->activate();
    const QSize whole = window->sizeHint().expandedTo(window->minimumSizeHint());
    a->setMinimumSize(view->minimumSizeHint());
    a->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(whole);
    window->layout()->activate();
    laying_out = false;
    if (view_resized) view_resized(a->size());
    update_checks();
}

void window_size_qt::apply(const view_settings_t& s, bool status_bar) {
    const bool was_full = applied && settings_.full_screen != 0;
    applied = true;
    settings_ = s;
    settings_.window_scale =
        uint8_t(std::clamp<int>(s.window_scale, min_window_scale, max_window_scale));
    settings_.full_screen = s.full_screen ? 1 : 0;
    view->set_integer_scaling(s.integer_scaling != 0);
    view->set_messages_shown(s.on_screen_messages != 0);

    const bool full = settings_.full_screen != 0;
    auto show_bars = [&](bool shown) {
        window->menuBar()->setVisible(shown);
        bar->setVisible(shown);
        window->statusBar()->setVisible(shown && status_bar);
    };
    // A start in full screen lays the window out first, bars and all, so
    // that leaving full screen has a place and a size to go back to.
    if (full && !was_full && !window->isVisible()) {
        show_bars(true);
        lay_out_window(settings_);
    }
    show_bars(!full);
    if (full) {
        if (!was_full) enter_full_screen();
        update_checks();
        return;
    }
    if (was_full) {
        leave_full_screen();
        update_checks();
        return;
    }
    // A maximised window stays so for the view's options: only a Window size
    // (which asks for a size of its own) takes it back to a normal one.
    if (window->isMaximized() && s.view_width > 0 && s.view_height > 0) {
        update_checks();
        return;
    }
    lay_out_window(settings_);
}

void window_size_qt::lay_out_window(const view_settings_t& s) {
    const QRect free = window->screen() ? window->screen()->availableGeometry() : QRect();
    const QSize extra = extra_size();
    if (s.view_width > 0 && s.view_height > 0) {
        QSize size(s.view_width, s.view_height);
        if (!free.isEmpty()) size = size.boundedTo(free.size() - extra);
        set_view_size(size.expandedTo(view->minimumSizeHint()));
        return;
    }
    int scale = s.window_scale;
    if (!free.isEmpty())
        scale =
            fitting_window_scale(scale, free.width(), free.height(), extra.width(), extra.height());
    set_view_size(size_for_scale(scale));
    if (scale < s.window_scale) notices.show_notice(text_window_too_big);
}

void window_size_qt::keep_view_size(const std::function<void()>& change) {
    // The area's size before the change: a bar or panel shown squeezes it
    // at once, before the window could grow.
    const QSize before = central_area()->size();
    change();
    // Before the first choice is applied the view has no size of its own.
    if (!applied || settings_.full_screen || window->isFullScreen() || window->isMaximized())
        return;
    set_view_size(before.expandedTo(view->minimumSizeHint()));
}

void window_size_qt::enter_full_screen() {
    normal_geometry = window->saveGeometry();
    laying_out = true;
    // Without a window manager (or with one that ignores the state) nothing
    // would resize the window: it covers the screen itself first.
    if (QScreen* screen = window->screen()) window->setGeometry(screen->geometry());
    window->setWindowState(window->windowState() | Qt::WindowFullScreen);
    laying_out = false;
}

void window_size_qt::leave_full_screen() {
    laying_out = true;
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    const QByteArray where = normal_geometry;
    if (!where.isEmpty()) {
        window->restoreGeometry(where);
        // A window manager that puts back a size of its own when the state
        // ends does so a moment later: ours then wins.
        QTimer::singleShot(100, window, [w = window, where]() {
            if (!w->isFullScreen()) w->restoreGeometry(where);
        });
    }
    laying_out = false;
    if (view_resized) view_resized(central_area()->size());
}
