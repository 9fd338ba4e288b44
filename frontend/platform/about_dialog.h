// The "About" box of the Help menu: what the program is, what it is built on,
// and when it was built.
#pragma once

#include <QDialog>
#include <QString>

class about_dialog : public QDialog {
public:
    explicit about_dialog(QWidget* parent);
};

// "Built: " and the build's time: SOURCE_DATE_EPOCH's when the build had one,
// so that a rebuild from the same sources shows the same text.
QString build_stamp_text();

void show_about_dialog(QWidget* parent);
