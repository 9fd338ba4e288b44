// The main window's menu bar and shortcuts, built from the command table:
// one action per command, each handing its id to the window to run. The
// window itself holds every action, so that the keys work while the menu
// bar is hidden in full screen.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <QObject>
#include <QString>

#include "frontend/commands.h"

class Desktop;
class QAction;
class QMainWindow;
class QMenu;

class menus_qt : public QObject {
    Q_OBJECT
public:
    menus_qt(QMainWindow* window, const Desktop& desktop, std::function<void(int id)> run);

    QAction* action(int id) const;
    const std::map<int, QAction*>& actions() const { return actions_; }
    QMenu* recent_menu() const { return recent_; }

    // Commands that need a game are enabled only while one is loaded.
    void set_game_loaded(bool loaded);

private:
    QMainWindow* window;
    const Desktop& desktop;
    std::function<void(int id)> run;
    std::map<int, QAction*> actions_;
    QMenu* recent_ = nullptr;

    void add_menu_items(QMenu* menu, const menu_info_t& info);
    QAction* add_action(const QString& text, int id, const QString& keys);
    void add_command(QMenu* menu, const command_info_t& info);
    void fill_recent_menu();
};

// A recent cartridge's label, its place as the mnemonic: "&1 Quest.nes",
// "1&0 Last.nes".
QString recent_cartridge_label(size_t index, const std::string& path);
