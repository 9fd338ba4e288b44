#include "frontend/platform/main_window_qt.h"

#include <cstdio>
#include <thread>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "frontend/commands.h"
#include "frontend/file_kind.h"
#include "frontend/platform/about_dialog.h"
#include "frontend/platform/cheats_dialog_qt.h"
#include "frontend/platform/controls_dialog.h"
#include "frontend/platform/display_i_qt.h"
#include "frontend/platform/file_chooser_qt.h"
#include "frontend/platform/game_view_qt.h"
#include "frontend/platform/gl_picture_qt.h"
#include "frontend/platform/history_preview_qt.h"
#include "frontend/platform/history_search_dialog_qt.h"
#include "frontend/platform/position_slider_qt.h"
#include "frontend/platform/timeline_qt.h"
#include "frontend/platform/input_qt.h"
#include "frontend/platform/menus_qt.h"
#include "frontend/platform/sound_dialog_qt.h"
#include "frontend/platform/sound_out_i_sdl.h"
#include "frontend/platform/start_screen_qt.h"
#include "frontend/platform/window_size_qt.h"
#include "frontend/sound_out_i_null.h"

namespace {

// How long a notice stays over the status text.
constexpr int notice_ms = 5000;
// The tick's wait while a dialog or menu is open, and between the looks at
// the rewind key while paused: about a frame, instead of spinning.
constexpr int idle_tick_ms = 16;
// Qt's timers keep time to the millisecond: the timer wakes this early, and
// the rest is slept to the tick's moment.
constexpr int64_t early_wake_ns = 1500000;

// Null gives an empty string, so callers can pass a table's field without a check.
QString text(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

} // namespace

main_window_qt::main_window_qt(devices_t d) : desktop_(*this), devices(d) {
    setWindowTitle(text(text_title));

    // The start screen while no game is loaded, the picture while one is.
    pages = new QStackedWidget(this);
    start_screen_ = new start_screen_qt(
        desktop_, [this](int id) { command_triggered(id); }, pages);
    view_ = new game_view_qt(pages, devices.gl);
    pages->addWidget(start_screen_);
    pages->addWidget(view_);
    setCentralWidget(pages);
    pacer_.use_clock(steady_now_ns());
    if (gl_picture_qt* gl = view_->gl_picture()) {
        gl->refresh_found = [this](int64_t period) {
            if (period) pacer_.use_refresh(period, steady_now_ns());
        };
        gl->swapped = [this](int64_t t) { pacer_.swapped(t); };
    }

    QToolBar* bar = addToolBar(QString());
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setVisible(false);
    position = new position_slider_qt(
        bar, desktop_, [this]() { update_timer(); }, this);

    status_label = new QLabel(text(text_ready), this);
    statusBar()->addWidget(status_label, 1);
    statusBar()->setSizeGripEnabled(false);

    // The timeline docks under the picture, without a title bar of its own:
    // View > Timeline shows and hides it, its top edge resizes it.
    auto* dock = new QDockWidget(this);
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    timeline_ = new timeline_qt(desktop_, dock);
    dock->setWidget(timeline_);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();
    timeline_dock = dock;
    timeline_->steered = [this]() { update_timer(); };
    sizes = new window_size_qt(this, view_, bar, *this, [this](QSize size) {
        desktop_.remember_view_size(size.width(), size.height());
    });
    menus = new menus_qt(this, desktop_, [this](int id) { command_triggered(id); });
    sizes->attach_actions(menus->actions());
    timeline_->resize_around = [this](const std::function<void()>& change) {
        sizes->keep_view_size(change);
    };
    // Core > Run-ahead: one of its four choices, shown as such.
    auto* run_ahead_group = new QActionGroup(this);
    for (int i = 0; i <= core_settings_t::max_run_ahead; i++)
        if (QAction* a = action(cmd_run_ahead_0 + i)) run_ahead_group->addAction(a);
    setAcceptDrops(true);

    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &main_window_qt::run_tick);
}

main_window_qt::~main_window_qt() {
    // The widgets going away resize: nothing is to be laid out any more.
    sizes->detach();
    if (!shut_down) desktop_.shut_down();
}

// The generic location is the one all programs share: Qt adds no directory of this program's own
// to it.
emu_error_t main_window_qt::start() {
    return start(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                     .toUtf8()
                     .toStdString());
}

emu_error_t main_window_qt::start(const std::string& config_base) {
    session_platform_t p;
    auto screen = std::make_unique<display_i_qt>(view_);
    display_ = screen.get();
    p.screen = std::move(screen);
    p.controls = make_input_qt(this);
    p.make_silent_out = []() {
        return std::unique_ptr<sound_out>(new sound_out_i_null(sound_out_i_null::pacing::clock));
    };
    if (devices.real_sound)
        p.make_sound_out = []() { return std::unique_ptr<sound_out>(new sound_out_i_sdl()); };
    else
        p.make_sound_out = p.make_silent_out;
    return desktop_.start(config_base, std::move(p));
}

// Commands

QAction* main_window_qt::action(int id) const {
    return menus->action(id);
}

QMenu* main_window_qt::recent_menu() const {
    return menus->recent_menu();
}

QSlider* main_window_qt::slider() const {
    return position->slider();
}

history_preview_qt* main_window_qt::history_preview() const {
    return position->preview();
}

void main_window_qt::command_triggered(int id) {
    timer->stop();
    run_command(desktop_, id);
    update_timer();
}

std::string main_window_qt::choose_file(const file_dialog_info_t& info) {
    return files.choose(info);
}

bool main_window_qt::edit_sound_settings(sound_settings_t* s) {
    return show_sound_dialog(this, s);
}

void main_window_qt::show_controls() {
    show_controls_dialog(this, desktop_.session().controls());
}

void main_window_qt::show_about() {
    show_about_dialog(this);
}

// Both stay open beside the game; the tick runs on while they show.
void main_window_qt::show_cheats() {
    if (!cheats)
        cheats = new cheats_dialog_qt(
            desktop_, [this]() { update_timer(); }, this);
    cheats->show();
    cheats->raise();
    cheats->activateWindow();
}

void main_window_qt::show_history_search() {
    if (!searches)
        searches = new history_search_dialog_qt(
            desktop_, [this]() { update_timer(); }, this);
    searches->show();
    searches->raise();
    searches->activateWindow();
}

void main_window_qt::close_program() {
    close();
}

bool main_window_qt::retry_saves(const std::vector<std::string>& failures) {
    QString list;
    for (const std::string& f : failures) list += "\n" + QString::fromStdString(f);
    QMessageBox box(QMessageBox::Warning, text(text_title), "These saves failed:" + list, {}, this);
    box.setInformativeText("Try them again, or quit without them?");
    QPushButton* retry = box.addButton(QMessageBox::Retry);
    QPushButton* quit = box.addButton("Quit anyway", QMessageBox::DestructiveRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(quit);
    box.exec();
    return box.clickedButton() == retry;
}

void main_window_qt::quit_on_signal(int) {
    ask_on_quit = false;
    // A dialog open now, the question about failed saves too, is answered
    // with no; the window closes once its loop has ended.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
        QTimer::singleShot(0, this, [this]() { close(); });
        return;
    }
    close();
}

// What the command line (or a double click in a file manager) names: films
// and snapshots play on the game that is loaded; anything else is taken for
// a cartridge, whatever its name.
void main_window_qt::open_file(const QString& path) {
    const std::string p = QFileInfo(path).absoluteFilePath().toUtf8().toStdString();
    const file_kind_t kind = file_kind_of(p);
    if (kind == file_film || kind == file_snapshot)
        desktop_.open_by_kind(p);
    else
        desktop_.open_cartridge(p);
    update_timer();
}

// The tick

void main_window_qt::update_timer() {
    Session& s = desktop_.session();
    if (!shut_down && s.wants_ticks()) {
        if (!timer->isActive()) schedule_tick();
    } else if (!shut_down && s.wants_paused_ticks()) {
        // Paused: only a look at the rewind key, once a frame.
        if (!timer->isActive()) timer->start(idle_tick_ms);
    } else {
        timer->stop();
    }
}

void main_window_qt::schedule_tick() {
    const int64_t wait = pacer_.next_tick() - steady_now_ns() - early_wake_ns;
    timer->start(int(std::max<int64_t>(0, wait / 1000000)));
}

void main_window_qt::run_tick() {
    // Qt's timers also fire inside modal loops and open menus, where the
    // game must stand still.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        timer->start(idle_tick_ms);
        return;
    }
    Session& session = desktop_.session();
    if (session.wants_paused_ticks()) {
        session.paused_tick();
        // A match stepped to, say, while paused.
        if (timeline_->isVisible()) timeline_->follow();
        update_timer();
        return;
    }
    const int64_t due = pacer_.next_tick();
    int64_t now = steady_now_ns();
    // Woken more than a timer step early: wait again. A shorter wait is
    // slept here, so that the input is read on time and the event loop does
    // not spin through zero-length timers.
    if (due - now >= early_wake_ns + 1000000) return schedule_tick();
    if (now < due) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
        now = steady_now_ns();
    }
    tick_started_ns = now;
    pacer_.tick_started(now);
    const long presents = display_ ? display_->presents() : 0;
    desktop_.tick();
    if (display_ && display_->presents() != presents)
        pacer_.tick_presented(display_->present_started_at() - now);
    if (sound_out* s = session.sound()) pacer_.follow_sound_clock(s->clock_speed());
    if (timeline_->isVisible()) timeline_->follow();
    if (tick_observer) tick_observer();
    update_timer();
}

// The view's side of the frame

void main_window_qt::set_status_text(const char* s) {
    status_label->setText(text(s));
}

QString main_window_qt::status_text() const {
    return status_label->text();
}

void main_window_qt::show_notice(const char* s) {
    statusBar()->showMessage(text(s), notice_ms);
}

// Over the picture, or on the start screen while no game is loaded (an error
// that stopped the game, a file that did not open).
void main_window_qt::show_message(const char* s) {
    if (pages->currentWidget() == start_screen_)
        start_screen_->show_message(text(s));
    else
        view_->show_message(text(s));
}

void main_window_qt::set_indicator(const char* s) {
    view_->set_indicator(text(s));
}

void main_window_qt::set_game_title(const char* name) {
    setWindowTitle(name ? text(name) : text(text_title));
}

void main_window_qt::picture_area(int* width, int* height) {
    const qreal ratio = view_->devicePixelRatioF();
    *width = qRound(pages->width() * ratio);
    *height = qRound(pages->height() * ratio);
}

void main_window_qt::set_slider(int32_t begin, int32_t end, int32_t at) {
    position->set_range(begin, end, at);
}

void main_window_qt::set_checked(command_id id, bool checked) {
    // setChecked() does not emit triggered(), so updating the mark runs no command.
    if (QAction* a = action(id)) a->setChecked(checked);
}

void main_window_qt::set_game_loaded(bool loaded) {
    menus->set_game_loaded(loaded);
    slider()->setEnabled(loaded);
    if (loaded) {
        start_screen_->show_message(QString());
        pages->setCurrentWidget(view_);
    } else {
        start_screen_->refresh();
        pages->setCurrentWidget(start_screen_);
    }
}

void main_window_qt::show_status_bar(bool shown) {
    // The view keeps its size; the window grows or shrinks around it.
    sizes->keep_view_size([&]() { statusBar()->setVisible(shown); });
}

void main_window_qt::show_timeline(bool shown) {
    sizes->keep_view_size([&]() { timeline_dock->setVisible(shown); });
    if (shown) timeline_->follow();
}

void main_window_qt::show_view_settings(const view_settings_t& s, bool status_bar) {
    sizes->apply(s, status_bar);
}

// Files dropped on the window

// The first dropped file the window takes; else the first one at all, so
// that the drop can say why it is not taken.
QUrl main_window_qt::dropped_file(const QDropEvent* event) const {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return QUrl();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && desktop_.accepts_file(url.toLocalFile().toUtf8().toStdString()))
            return url;
    return data->urls().first();
}

// Any file is let in, so that a refused one can say why when dropped.
void main_window_qt::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void main_window_qt::dropEvent(QDropEvent* event) {
    const QUrl url = dropped_file(event);
    if (url.isEmpty()) return;
    if (!url.isLocalFile()) {
        const std::string why =
            file_error_text(err_not_local_file, url.toString().toUtf8().toStdString());
        show_notice(why.c_str());
        show_message(why.c_str());
        return;
    }
    if (desktop_.open_by_kind(url.toLocalFile().toUtf8().toStdString()))
        event->acceptProposedAction();
    update_timer();
}

// Window events

void main_window_qt::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) desktop_.set_active(isActiveWindow());
    QMainWindow::changeEvent(event);
}

void main_window_qt::closeEvent(QCloseEvent* event) {
    timer->stop();
    if (!shut_down) {
        shut_down = true;
        desktop_.quit(ask_on_quit);
        for (const std::string& f : desktop_.quit_failures())
            std::fprintf(stderr, "vantarex: %s\n", f.c_str());
    }
    event->accept();
}
