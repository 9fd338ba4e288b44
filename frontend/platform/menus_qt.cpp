#include "frontend/platform/menus_qt.h"

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "frontend/desktop.h"
#include "frontend/file_kind.h"

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

} // namespace

menus_qt::menus_qt(QMainWindow* w, const Desktop& d, std::function<void(int)> r)
    : QObject(w), window(w), desktop(d), run(std::move(r)) {
    for (int m = 0; m < menu_count; m++)
        add_menu_items(window->menuBar()->addMenu(text(menu_table[m].title)), menu_table[m]);
    // Commands on keys only: F1-F10 load the quick slots, Shift+F1-F10 save,
    // Esc leaves full screen.
    for (int i = 0; i < command_count; i++) {
        const command_info_t& c = command_table[i];
        if (c.menu_text || !*c.keys) continue;
        for (int n = 0; n < c.count; n++) {
            QString keys = text(c.keys);
            keys.replace(QStringLiteral("%1"), QString::number(n + 1));
            add_action(QString(), c.id + n, keys);
        }
    }
}

QAction* menus_qt::action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void menus_qt::set_game_loaded(bool loaded) {
    for (auto& [id, a] : actions_)
        if (needs_game(id)) a->setEnabled(loaded);
}

void menus_qt::add_menu_items(QMenu* menu, const menu_info_t& info) {
    for (int i = 0; i < info.count; i++) {
        const int item = info.items[i];
        if (item == 0) {
            menu->addSeparator();
        } else if (item < 0 && -1 - item < submenu_count) {
            const menu_info_t& sub = submenu_table[-1 - item];
            QMenu* m = menu->addMenu(text(sub.title));
            if (item == submenu_recent) {
                recent_ = m;
                // Filled as it opens, so that it shows which files are still there.
                connect(m, &QMenu::aboutToShow, this, &menus_qt::fill_recent_menu);
            } else {
                add_menu_items(m, sub);
            }
        } else if (const command_info_t* c = find_command(item)) {
            add_command(menu, *c);
        }
    }
}

QAction* menus_qt::add_action(const QString& label, int id, const QString& keys) {
    QAction* a = new QAction(label, window);
    QList<QKeySequence> sequences;
    for (const QString& k : keys.split(';', Qt::SkipEmptyParts)) sequences << QKeySequence(k);
    a->setShortcuts(sequences);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [this, id]() { run(id); });
    window->addAction(a);
    actions_[id] = a;
    return a;
}

void menus_qt::add_command(QMenu* menu, const command_info_t& info) {
    // The menu text's part after the tab names the shortcut, which Qt shows
    // itself.
    QAction* a = add_action(text(info.menu_text).section('\t', 0, 0), info.id, text(info.keys));
    if (info.prompt) {
        QString prompt = text(info.prompt);
        a->setStatusTip(prompt.section('\n', 0, 0));
        a->setToolTip(prompt.section('\n', 1));
    }
    a->setCheckable(info.checkable);
    menu->addAction(a);
}

// File > Recent cartridges: "&1 Quest.nes" and so on, the full path in the
// status tip; files no longer there are shown disabled.
void menus_qt::fill_recent_menu() {
    recent_->clear();
    const std::vector<std::string>& list = desktop.recent().entries();
    if (list.empty()) {
        recent_->addAction(text(text_no_recent))->setEnabled(false);
        return;
    }
    for (size_t i = 0; i < list.size(); i++) {
        const QString path = text(list[i].c_str());
        QAction* a = recent_->addAction(recent_cartridge_label(i, list[i]));
        a->setStatusTip(path);
        a->setToolTip(path);
        a->setEnabled(is_regular_file(list[i]));
        const int id = cmd_recent_0 + int(i);
        connect(a, &QAction::triggered, this, [this, id]() { run(id); });
    }
}

QString recent_cartridge_label(size_t index, const std::string& path) {
    QString name = QFileInfo(QString::fromStdString(path)).fileName();
    name.replace('&', "&&");
    return index < 9 ? QString("&%1 %2").arg(index + 1).arg(name) : QString("1&0 %1").arg(name);
}
