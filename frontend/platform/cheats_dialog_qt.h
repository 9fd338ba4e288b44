// Core > Cheats...: the game's cheat codes, each with its switch and name,
// and the RAM search that finds new ones. It stays open beside the game,
// which runs on: every change goes to the desktop program at once (the
// codes in force from the next frame, the game's .cht file written), and a
// byte the search found becomes a code with one click.
#pragma once

#include <functional>

#include <QDialog>

#include "frontend/desktop.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class cheats_dialog_qt : public QDialog {
    Q_OBJECT
public:
    // changed runs after anything that may change the game's run state.
    cheats_dialog_qt(Desktop& desktop, std::function<void()> changed, QWidget* parent = nullptr);

    // The list and the search's results anew from the desktop program (a
    // film or a seek may have switched codes since).
    void refresh();

    // Rows of search results shown at most: a fresh search holds every byte.
    enum { shown_results = 1000 };

protected:
    void showEvent(QShowEvent* event) override;

private:
    Desktop& desktop;
    std::function<void()> changed;
    QTableWidget* codes;
    QLineEdit* code_edit;
    QLineEdit* name_edit;
    QPushButton* remove_button;
    QLabel* message;
    QComboBox* compare;
    QLineEdit* value;
    QTableWidget* results;
    QLabel* count;
    bool filling = false;

    QWidget* make_codes_page();
    QWidget* make_search_page();
    void fill_codes();
    void fill_results();
    void add_code();
    void remove_code();
    void code_edited(int row, int column);
    void narrow();
    void make_code(int row);
};
