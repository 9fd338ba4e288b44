// What the window shows while no game is loaded: how to begin (File > Open,
// its shortcut, a file dropped on the window) and the recent cartridges, each
// a button that opens it.
#pragma once

#include <functional>
#include <vector>

#include <QWidget>

class Desktop;
class QLabel;
class QPushButton;
class QVBoxLayout;

class start_screen_qt : public QWidget {
    Q_OBJECT
public:
    // run is handed the command id of a recent cartridge's entry.
    start_screen_qt(const Desktop& desktop, std::function<void(int id)> run,
                    QWidget* parent = nullptr);

    // Lists the recent cartridges as they are now; files no longer there are
    // shown disabled.
    void refresh();
    const std::vector<QPushButton*>& recent_buttons() const { return buttons; }
    // A line under the title: why the last file did not open, say. It stays
    // until the next one.
    void show_message(const QString& text);
    QString message() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const Desktop& desktop;
    std::function<void(int id)> run;
    QLabel* message_line;
    QLabel* recent_title;
    QVBoxLayout* recent_list;
    std::vector<QPushButton*> buttons;
};
