#include "frontend/platform/controls_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "frontend/commands.h"
#include "frontend/input.h"

namespace {

QString native_keys(const std::string& portable) {
    QStringList shown;
    for (const QString& k : QString::fromStdString(portable).split(';', Qt::SkipEmptyParts))
        shown << QKeySequence(k).toString(QKeySequence::NativeText);
    return shown.join(QStringLiteral(", "));
}

QTreeWidget* two_columns(const char* name, const QString& first, const QString& second,
                         QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({first, second});
    list->setSelectionMode(QAbstractItemView::NoSelection);
    return list;
}

} // namespace

QString controls_keys_text(const controls_row_t& row) {
    QString keys = native_keys(row.keys);
    if (!row.last_keys.empty()) keys += QStringLiteral(" to ") + native_keys(row.last_keys);
    return keys;
}

controls_dialog::controls_dialog(QWidget* parent, const input* in) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Controls"));

    auto* window_keys = new QGroupBox(QStringLiteral("Window"), this);
    auto* shortcuts =
        two_columns("shortcuts", QStringLiteral("Action"), QStringLiteral("Keys"), window_keys);
    for (const controls_row_t& row : controls_rows())
        new QTreeWidgetItem(shortcuts,
                            {QString::fromStdString(row.action), controls_keys_text(row)});
    shortcuts->resizeColumnToContents(0);
    auto* keys_layout = new QVBoxLayout(window_keys);
    keys_layout->addWidget(shortcuts);

    auto* assigned = new QGroupBox(QStringLiteral("Assigned controls"), this);
    auto* list =
        two_columns("bindings", QStringLiteral("Event"), QStringLiteral("Action"), assigned);
    list->setColumnWidth(0, 130);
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
    top->addWidget(window_keys, 1);
    top->addWidget(assigned, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    resize(760, 480);
}

void show_controls_dialog(QWidget* parent, const input* in) {
    controls_dialog dialog(parent, in);
    dialog.exec();
}
