// The "Controls" box of the Help menu: every shortcut of the window, from the
// command table, and beside them the bindings of the joypads and commands.
#pragma once

#include <QDialog>
#include <QString>

class input;
struct controls_row_t;

class controls_dialog : public QDialog {
public:
    // in may be null: then only the window's shortcuts are shown.
    controls_dialog(QWidget* parent, const input* in);
};

void show_controls_dialog(QWidget* parent, const input* in);

// A row's keys as the desktop writes them: "Ctrl+O", "Ctrl+=, Ctrl++",
// "F1 to F10".
QString controls_keys_text(const controls_row_t& row);
