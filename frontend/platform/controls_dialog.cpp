/*
 * Builds a modal box with two panels side by side above an OK button: a fixed list of keys, and a
 * table filled from the input object's binding texts. The table is read once, in the constructor,
 * so it shows the bindings as they stood when the box was opened.
 */
#include "frontend/platform/controls_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "frontend/input.h"

controls_dialog::controls_dialog(QWidget* parent, const input* in) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Controls"));

    auto* keys = new QGroupBox(this);
    // Line n here belongs to line n of the shortcuts label, blank lines included: both have nine,
    // and a line added to one needs its partner in the other.
    auto* names = new QLabel(QStringLiteral("Pause:\nReset:\nQuit:\n\nLoad movie:\nSave Movie:\n\n"
                                            "Quick load snapshot:\nQuick save snapshot:"),
                             keys);
    names->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* shortcuts = new QLabel(QStringLiteral("Ctrl-P\nCtrl-R\nCtrl-Q and Escape\n\nCtrl-M\n"
                                                "Shift Ctrl-M\n\nF1-F10\nShift F1-F10"),
                                 keys);
    shortcuts->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* keys_layout = new QHBoxLayout(keys);
    keys_layout->addWidget(names);
    keys_layout->addSpacing(24);
    keys_layout->addWidget(shortcuts);

    auto* assigned = new QGroupBox(QStringLiteral("Assigned controls"), this);
    auto* list = new QTreeWidget(assigned);
    list->setObjectName(QStringLiteral("bindings"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Event"), QStringLiteral("Action")});
    list->setColumnWidth(0, 130);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Each item is owned by the tree it is created in, so none is deleted here.
    if (in)
        for (const binding_text_t& row : in->binding_texts())
            new QTreeWidgetItem(
                list, {QString::fromStdString(row.event), QString::fromStdString(row.action)});
    auto* assigned_layout = new QVBoxLayout(assigned);
    assigned_layout->addWidget(list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(keys, 0, Qt::AlignTop);
    // Only this panel stretches, so extra width goes to the table.
    top->addWidget(assigned, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    resize(640, 320);
}

void show_controls_dialog(QWidget* parent, const input* in) {
    controls_dialog dialog(parent, in);
    dialog.exec();
}
