// The "Controls" box of the Help menu: the window's standard keys, and beside
// them the bindings of the joypads and commands.
#pragma once

#include <QDialog>

class input;

class controls_dialog : public QDialog {
public:
    // in may be null: then only the standard keys are shown.
    controls_dialog(QWidget* parent, const input* in);
};

void show_controls_dialog(QWidget* parent, const input* in);
