#include "frontend/platform/window_size_qt.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "frontend/platform/game_view_qt.h"
#include "frontend/view.h"

window_size_qt::window_size_qt(QMainWindow* w, game_view_qt* v, QToolBar* b, session_view& n)
    : QObject(w), window(w), view(v), bar(b), notices(n) {}

void window_size_qt::attach_actions(const std::map<int, QAction*>& all) {
    auto* scale_group = new QActionGroup(this);
    scale_group->setExclusive(true);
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

void window_size_qt::update_checks() {
    auto check = [&](int id, bool on) {
        auto it = actions.find(id);
        if (it != actions.end()) it->second->setChecked(on);
    };
    for (int scale = min_window_scale; scale <= max_window_scale; scale++)
        check(cmd_window_scale_1 + scale - 1, scale == settings_.window_scale);
    check(cmd_full_screen, settings_.full_screen != 0);
}

void window_size_qt::apply(const view_settings_t& s, bool status_bar) {
    const bool was_full = settings_.full_screen != 0;
    settings_ = s;
    settings_.window_scale =
        uint8_t(std::clamp<int>(s.window_scale, min_window_scale, max_window_scale));
    settings_.full_screen = s.full_screen ? 1 : 0;
    update_checks();

    const bool full = settings_.full_screen != 0;
    window->menuBar()->setVisible(!full);
    bar->setVisible(!full);
    window->statusBar()->setVisible(!full && status_bar);
    if (full) {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        view->set_free_size();
        // Without a window manager (or with one that ignores the state)
        // nothing would resize the window: it covers the screen itself
        // first (a geometry set afterwards would end the full-screen state).
        if (QScreen* screen = window->screen()) window->setGeometry(screen->geometry());
        window->setWindowState(window->windowState() | Qt::WindowFullScreen);
        return;
    }
    if (was_full) window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    if (fit() < settings_.window_scale) notices.show_notice(text_window_too_big);
}

int window_size_qt::fit() {
    if (settings_.full_screen) return settings_.window_scale;
    // What the window adds around the view: its bars, and the frame the
    // window manager draws (none until it is shown).
    view->set_scale(1);
    window->layout()->activate();
    const QSize bars = window->sizeHint() - view->sizeHint();
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    int scale = settings_.window_scale;
    if (QScreen* screen = window->screen()) {
        const QRect free = screen->availableGeometry();
        scale = fitting_window_scale(settings_.window_scale, free.width(), free.height(),
                                     bars.width() + frame.width(), bars.height() + frame.height());
    }
    shown_scale_ = scale;
    view->set_scale(scale);
    window->layout()->activate();
    window->setFixedSize(window->sizeHint());
    return scale;
}
