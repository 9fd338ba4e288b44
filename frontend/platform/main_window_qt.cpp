/*
 * Runs the main window around frame_: menus, shortcuts, the slider and dropped files become calls
 * on it, and functions such as set_slider() and set_checked() bring its state back to the widgets.
 * A timer drives frame_.tick(), and update_timer() starts or stops it to match wants_ticks(); it
 * is called after commands, slider events and opened files, since these can change the answer.
 * Dialogs run inside modal(), which holds the timer meanwhile. start() comes after construction
 * and hands the frame its screen, input and sound; the frame is shut down once, on closing or else
 * in the destructor.
 */
#include "frontend/platform/main_window_qt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QUrl>

#include "frontend/platform/about_dialog.h"
#include "frontend/platform/controls_dialog.h"
#include "frontend/platform/display_i_qt.h"
#include "frontend/platform/game_view_qt.h"
#include "frontend/platform/history_preview_qt.h"
#include "frontend/platform/input_qt.h"
#include "frontend/platform/sound_dialog_qt.h"
#include "frontend/platform/sound_out_i_sdl.h"
#include "frontend/platform/window_size_qt.h"
#include "frontend/file_kind.h"
#include "frontend/sound_out_i_null.h"

namespace {

// How long a notice stays over the status text.
constexpr int notice_ms = 5000;
// The tick's wait after a tick that showed nothing (nothing left to rewind):
// about a frame, instead of spinning.
constexpr int idle_tick_ms = 16;

// Null gives an empty string, so callers can pass a table's field without a check.
QString text(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

} // namespace

main_window_qt::main_window_qt(devices_t d) : frame_(*this), devices(d) {
    setWindowTitle(text(text_title));

    view_ = new game_view_qt(this);
    setCentralWidget(view_);

    QToolBar* bar = addToolBar(QString());
    bar->setMovable(false);
    bar->setFloatable(false);
    // QMainWindow offers this action in its context menu, where it would let the user hide the
    // tool bar.
    bar->toggleViewAction()->setVisible(false);
    slider_ = new QSlider(Qt::Horizontal, bar);
    slider_->setFixedSize(120, 18);
    // An empty range, and disabled, until set_game_loaded() and set_slider() say otherwise.
    slider_->setRange(0, 0);
    slider_->setEnabled(false);
    // With the focus, the slider would take the arrow keys for itself.
    slider_->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(slider_);
    connect(slider_, &QSlider::sliderMoved, this, &main_window_qt::slider_moved);
    connect(slider_, &QSlider::sliderReleased, this, &main_window_qt::slider_released);
    connect(slider_, &QSlider::actionTriggered, this, &main_window_qt::slider_action);

    status_label = new QLabel(text(text_ready), this);
    statusBar()->addWidget(status_label, 1);
    statusBar()->setSizeGripEnabled(false);

    preview = new history_preview_qt(slider_, frame_, this);
    sizes = new window_size_qt(this, view_, bar, *this);
    // The order matters: attach_actions() is handed the map that build_menus() fills.
    build_menus();
    sizes->attach_actions(actions);
    setAcceptDrops(true);

    timer = new QTimer(this);
    // An interval of 0 fires whenever the event loop has handled its pending events, so any pacing
    // has to come from within tick().
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, &main_window_qt::run_tick);
}

// Covers a window that goes without a close event, as when main() returns after a failed start().
// shut_down() must therefore cope with a frame that did not start fully; its error is dropped
// here.
main_window_qt::~main_window_qt() {
    if (!shut_down) frame_.shut_down();
}

// The generic location is the one all programs share: Qt adds no directory of this program's own
// to it.
emu_error_t main_window_qt::start() {
    return start(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                     .toUtf8()
                     .toStdString());
}

emu_error_t main_window_qt::start(const std::string& config_base) {
    main_frame_platform_t p;
    p.screen = std::make_unique<display_i_qt>(view_);
    p.controls = make_input_qt(this);
    p.make_silent_out = []() {
        return std::unique_ptr<sound_out>(new sound_out_i_null(sound_out_i_null::pacing::clock));
    };
    // Without real_sound both factories make the silent output, and sound_out_i_sdl is not used at
    // all.
    if (devices.real_sound)
        p.make_sound_out = []() { return std::unique_ptr<sound_out>(new sound_out_i_sdl()); };
    else
        p.make_sound_out = p.make_silent_out;
    // Sizing comes after the frame's start, to use the settings it holds by then. It is done even
    // when that failed, before the error goes to the caller.
    emu_error_t err = frame_.start(config_base, std::move(p));
    sizes->apply(frame_.view_settings(), frame_.core_settings().status_bar != 0);
    return err;
}

// Menus and commands

void main_window_qt::build_menus() {
    for (int m = 0; m < menu_count; m++)
        add_menu_items(menuBar()->addMenu(text(menu_table[m].title)), menu_table[m]);
    // The quick slots live on keys only: F1-F10 load, Shift+F1-F10 save.
    for (int slot = 0; slot < quick_slot_count; slot++) {
        for (bool save : {false, true}) {
            // The ids of the slots must be consecutive: slot 2 gives F3 with cmd_quick_load_0 + 2
            // and Shift+F3 with cmd_quick_save_0 + 2.
            const int id = (save ? cmd_quick_save_0 : cmd_quick_load_0) + slot;
            QAction* a = new QAction(this);
            QString key = QString("F%1").arg(slot + 1);
            a->setShortcut(QKeySequence(save ? "Shift+" + key : key));
            a->setShortcutContext(Qt::WindowShortcut);
            connect(a, &QAction::triggered, this, [this, id]() { run_command(id); });
            // A shortcut works only when its action belongs to a widget, and these are in no menu.
            addAction(a);
            actions[id] = a;
        }
    }
}

// Reads the item codes of a menu table: 0 is a separator, a negative number a submenu (-1 is
// submenu_table[0], -2 is submenu_table[1]) and a positive one a command id. Submenus are filled
// by recursion, except the recent files. Codes that match nothing are skipped.
void main_window_qt::add_menu_items(QMenu* menu, const menu_info_t& info) {
    for (int i = 0; i < info.count; i++) {
        const int item = info.items[i];
        if (item == 0) {
            menu->addSeparator();
        } else if (item < 0 && -1 - item < submenu_count) {
            const menu_info_t& sub = submenu_table[-1 - item];
            QMenu* m = menu->addMenu(text(sub.title));
            if (item == submenu_recent) {
                recent_menu_ = m;
                // Filled as it opens, so that it shows which files are still there.
                connect(m, &QMenu::aboutToShow, this, &main_window_qt::fill_recent_menu);
            } else {
                add_menu_items(m, sub);
            }
        } else if (const command_info_t* c = find_command(item)) {
            add_command(menu, *c);
        }
    }
}

void main_window_qt::add_command(QMenu* menu, const command_info_t& info) {
    // The menu text's part after the tab names the shortcut, which Qt shows
    // itself.
    QString label = text(info.menu_text).section('\t', 0, 0);
    QAction* a = menu->addAction(label);
    QList<QKeySequence> keys;
    // Semicolons separate the alternatives: "Ctrl+O;Ctrl+L" would give the action two shortcuts.
    for (const QString& k : text(info.keys).split(';', Qt::SkipEmptyParts)) keys << QKeySequence(k);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    if (info.prompt) {
        // The first line of the prompt goes to the status bar, whatever follows it to the tool
        // tip.
        QString prompt = text(info.prompt);
        a->setStatusTip(prompt.section('\n', 0, 0));
        a->setToolTip(prompt.section('\n', 1));
    }
    // These commands show a state. A click flips the mark by itself; set_checked() then lets the
    // frame set it to what really holds.
    switch (info.id) {
    case cmd_pause:
    case cmd_rewind:
    case cmd_fast_forward:
    case cmd_record_indefinitely:
    case cmd_status_bar: a->setCheckable(true); break;
    default: break;
    }
    const int id = info.id;
    connect(a, &QAction::triggered, this, [this, id]() { run_command(id); });
    // Shortcuts work while the menu bar is hidden in full screen, too.
    addAction(a);
    // One action per id: were a command in two menus, only the later one would be found by
    // action() and follow the game's state.
    actions[id] = a;
}

QAction* main_window_qt::action(int id) const {
    auto it = actions.find(id);
    return it == actions.end() ? nullptr : it->second;
}

// Stops the tick while f runs a dialog. Afterwards update_timer() asks the frame anew instead of
// restarting the timer blindly, because f may have opened a game or changed what the frame wants.
template <class F> void main_window_qt::modal(F f) {
    timer->stop();
    f();
    update_timer();
}

// *last is where the dialog starts, and it changes only when a file is chosen. Cancelling gives an
// empty string, which the callers take as nothing to do.
QString main_window_qt::choose_file(const file_dialog_info_t& info, bool save, QString* last) {
    QFileDialog dialog(this, text(info.title), *last);
    // Qt's own dialog: a desktop's native one would run outside our event
    // loop's sight, and the tick must not run while it is open.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Qt reads the patterns from the parentheses, separated by spaces.
    dialog.setNameFilter(QString("%1 (%2)").arg(text(info.filter_name), text(info.patterns)));
    dialog.setDefaultSuffix(text(info.default_suffix));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    QString path = dialog.selectedFiles().first();
    *last = path;
    return path;
}

void main_window_qt::run_command(int id) {
    // A command that needs a game is dropped without a notice when none is loaded.
    if (frame_.needs_game(id) && !frame_.game_loaded()) return;
    switch (id) {
    case cmd_open:
        modal([&]() {
            QString path = choose_file(dialog_open_cartridge, false, &last_cartridge);
            if (!path.isEmpty()) frame_.open_cartridge(path.toUtf8().toStdString());
        });
        break;
    case cmd_load_snapshot:
    case cmd_save_snapshot:
    case cmd_play_movie:
    case cmd_save_movie:
        modal([&]() {
            const bool save = id == cmd_save_snapshot || id == cmd_save_movie;
            const bool movie = id == cmd_play_movie || id == cmd_save_movie;
            const file_dialog_info_t& info = id == cmd_load_snapshot   ? dialog_load_snapshot
                                             : id == cmd_save_snapshot ? dialog_save_snapshot
                                             : id == cmd_play_movie    ? dialog_play_movie
                                                                       : dialog_save_movie;
            // Films and snapshots each remember their own last path, shared by loading and saving.
            QString path = choose_file(info, save, movie ? &last_film : &last_snapshot);
            if (path.isEmpty()) return;
            std::string p = path.toUtf8().toStdString();
            if (id == cmd_load_snapshot) frame_.load_snapshot(p);
            if (id == cmd_save_snapshot) frame_.save_snapshot(p);
            if (id == cmd_play_movie) frame_.play_movie(p);
            if (id == cmd_save_movie) frame_.save_movie(p);
        });
        break;
    // Returns at once: close() shuts the frame down, and update_timer() below would still question
    // it.
    case cmd_exit: close(); return;
    case cmd_configure_sound:
        modal([&]() {
            // The dialog works on a copy, which reaches the frame only when it returns true.
            sound_settings_t s = frame_.sound_settings();
            if (show_sound_dialog(this, &s)) frame_.set_sound_settings(s);
        });
        break;
    case cmd_configure_input: modal([&]() { frame_.configure_input(); }); break;
    case cmd_controls: modal([&]() { show_controls_dialog(this, frame_.controls()); }); break;
    case cmd_about: modal([&]() { show_about_dialog(this); }); break;
    case cmd_save_screenshot:
        modal([&]() {
            QString path = choose_file(dialog_save_screenshot, true, &last_screenshot);
            if (!path.isEmpty()) frame_.save_screenshot(path.toUtf8().toStdString());
        });
        break;
    case cmd_full_screen: {
        view_settings_t s = sizes->settings();
        s.full_screen = !s.full_screen;
        apply_view_settings(s);
        break;
    }
    case cmd_status_bar:
        frame_.command(id);
        // The window keeps the view's size: it has no sizing border.
        sizes->fit();
        break;
    default:
        if (id >= cmd_window_scale_1 && id < cmd_window_scale_1 + max_window_scale) {
            view_settings_t s = sizes->settings();
            // cmd_window_scale_1 + 2 gives a scale of 3. Choosing a scale also leaves full screen.
            s.window_scale = uint8_t(id - cmd_window_scale_1 + 1);
            s.full_screen = 0;
            apply_view_settings(s);
            break;
        }
        // The rest, quick slots and recent files among them, is the frame's to carry out by id.
        frame_.command(id);
        break;
    }
    update_timer();
}

// What the command line (or a double click in a file manager) names: films
// and snapshots play on the game that is loaded; anything else is taken for
// a cartridge, whatever its name.
void main_window_qt::open_file(const QString& path) {
    const std::string p = path.toUtf8().toStdString();
    const file_kind_t kind = file_kind_of(p);
    if (kind == file_film || kind == file_snapshot) {
        if (frame_.game_loaded())
            frame_.open_by_kind(p);
        else
            show_notice(text_needs_cartridge);
    } else {
        frame_.open_cartridge(p);
    }
    update_timer();
}

// The tick

void main_window_qt::update_timer() {
    if (frame_.wants_ticks()) {
        // Starting a running timer again would put its interval back to 0 and undo the idle wait
        // run_tick() has just set.
        if (!timer->isActive()) timer->start(0);
    } else {
        timer->stop();
    }
}

void main_window_qt::run_tick() {
    // Qt's timers also fire inside modal loops and open menus, where the
    // game must stand still.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        // The timer keeps running, only slower, to notice when the menu or dialog has closed; the
        // next real tick sets the interval afresh.
        timer->setInterval(idle_tick_ms);
        return;
    }
    const bool shown = frame_.tick();
    timer->setInterval(shown ? 0 : idle_tick_ms);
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

void main_window_qt::set_slider(int32_t begin, int32_t end, int32_t position) {
    // A range that moves past a held thumb pushes it along, and Qt then emits sliderMoved().
    // Unblocked, that would come back through slider_moved() as if the player had dragged it.
    const QSignalBlocker block(slider_);
    slider_->setRange(begin, end);
    // The player's hand holds the thumb while dragging.
    if (!slider_->isSliderDown()) slider_->setValue(position);
    preview->follow();
}

void main_window_qt::set_checked(command_id id, bool checked) {
    // setChecked() does not emit triggered(), so updating the mark runs no command.
    if (QAction* a = action(id)) a->setChecked(checked);
}

void main_window_qt::set_game_loaded(bool loaded) {
    for (auto& [id, a] : actions)
        if (frame_.needs_game(id)) a->setEnabled(loaded);
    slider_->setEnabled(loaded);
}

void main_window_qt::show_status_bar(bool shown) {
    statusBar()->setVisible(shown);
}

void main_window_qt::apply_view_settings(const view_settings_t& s) {
    sizes->apply(s, frame_.core_settings().status_bar != 0);
    // The frame gets the settings as sizes holds them after applying, not the request itself.
    frame_.set_view_settings(sizes->settings());
}

// File > Recent cartridges: "&1 Quest.nes" and so on, the full path in the
// status tip; files no longer there are shown disabled.
void main_window_qt::fill_recent_menu() {
    // clear() also deletes the actions the menu owns, so the entries of the last opening do not
    // pile up.
    recent_menu_->clear();
    const std::vector<std::string>& list = frame_.recent().entries();
    if (list.empty()) {
        recent_menu_->addAction(text(text_no_recent))->setEnabled(false);
        return;
    }
    for (size_t i = 0; i < list.size(); i++) {
        const QString path = text(list[i].c_str());
        QString name = QFileInfo(path).fileName();
        // A single & marks the menu key in Qt, so "A&B.nes" has to become "A&&B.nes" to show as it
        // is.
        name.replace('&', "&&");
        // Index 0 gives "&1" and index 8 "&9"; index 9 gives "1&0", shown as 10 with 0 as its key.
        // The labels suit a list of at most ten.
        const QString label =
            i < 9 ? QString("&%1 %2").arg(i + 1).arg(name) : QString("1&0 %1").arg(name);
        QAction* a = recent_menu_->addAction(label);
        a->setStatusTip(path);
        a->setToolTip(path);
        a->setEnabled(is_regular_file(list[i]));
        const int id = cmd_recent_0 + int(i);
        connect(a, &QAction::triggered, this, [this, id]() { run_command(id); });
    }
}

// Files dropped on the window

QString main_window_qt::dropped_file(const QDropEvent* event) const {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (frame_.accepts_file(path.toUtf8().toStdString())) return path;
    }
    return QString();
}

void main_window_qt::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted here.
    if (!dropped_file(event).isEmpty()) event->acceptProposedAction();
}

void main_window_qt::dropEvent(QDropEvent* event) {
    const QString path = dropped_file(event);
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    frame_.open_by_kind(path.toUtf8().toStdString());
    update_timer();
}

// The slider

void main_window_qt::slider_moved(int position) {
    // Set by the first movement, so that pressing and releasing the thumb without moving it seeks
    // nowhere.
    slider_dragging = true;
    frame_.slider_moved(position);
    QToolTip::showText(QCursor::pos(), QString::fromStdString(position_text(position)), slider_);
    update_timer();
}

void main_window_qt::slider_released() {
    if (!slider_dragging) return;
    slider_dragging = false;
    frame_.slider_released(slider_->sliderPosition());
    QToolTip::hideText();
    update_timer();
}

// A click beside the thumb or a key moves the thumb a step: a seek there.
void main_window_qt::slider_action(int action) {
    // Dragging emits actionTriggered() as well, with SliderMove; slider_moved() already handles
    // that.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
    // While this signal is handled, sliderPosition() holds the new place and value() still the old
    // one. The frame then gets the step as a whole drag, a move and its release.
    const int position = slider_->sliderPosition();
    frame_.slider_moved(position);
    frame_.slider_released(position);
    update_timer();
}

// Window events

void main_window_qt::changeEvent(QEvent* event) {
    // Comes both when the window gains and when it loses activation; isActiveWindow() tells which.
    if (event->type() == QEvent::ActivationChange) frame_.set_active(isActiveWindow());
    QMainWindow::changeEvent(event);
}

void main_window_qt::closeEvent(QCloseEvent* event) {
    // Stopped first, so that no tick reaches a frame that has been shut down, not even while the
    // message box below runs its event loop.
    timer->stop();
    if (!shut_down) {
        // Set before the call, so that a second close event or the destructor does not shut the
        // frame down again.
        shut_down = true;
        if (emu_error_t err = frame_.shut_down())
            QMessageBox::critical(this, text(text_error), text(err));
    }
    // The window closes even after an error, which is only reported.
    event->accept();
}
