// Core > Search history...: a condition on memory (up to four comparisons of
// a byte or word at an address, joined with "and" or "or") or the picture on
// screen within a tolerance, searched over the whole history beside the
// running game. The matches are listed (a double click shows one), the
// first is shown when the search ends, and Previous / Next (Ctrl+Shift+G,
// Ctrl+G) step through them from the frame on screen. They are marks on the
// timeline too, until Clear or a new search.
#pragma once

#include <functional>

#include <QDialog>

#include "frontend/desktop.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTimer;

class history_search_dialog_qt : public QDialog {
    Q_OBJECT
public:
    enum { term_rows = 4 };

    // changed runs after anything that may change the game's run state.
    history_search_dialog_qt(Desktop& desktop, std::function<void()> changed,
                             QWidget* parent = nullptr);

    // The matches as the desktop program has them.
    void fill_matches();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct term_row_t {
        QComboBox* join; // "and" / "or"; none on the first row
        QLineEdit* address;
        QComboBox* size;
        QComboBox* compare;
        QLineEdit* value;
    };

    Desktop& desktop;
    std::function<void()> changed;
    QRadioButton* by_memory;
    QRadioButton* by_picture;
    term_row_t rows[term_rows];
    QSpinBox* tolerance;
    QLabel* status;
    QListWidget* matches;
    QTimer* poll_timer;
    QTimer* follow_timer; // while shown: the list goes when the marks went

    void start_search();
    void poll();
    // The list's row of the match on screen, selected.
    void select_shown();
    // The memory condition from the rows; false (and the status says why)
    // for a row that is not filled in right.
    bool read_terms(std::vector<memory_term_t>* terms);
};
