#include "frontend/platform/cheats_dialog_qt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "frontend/joypad_script.h"

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

QPushButton* button(const char* label, const char* name) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The comparisons of a narrowing step, as the box lists them.
struct compare_row_t {
    const char* label;
    Ram_Search::compare_t compare;
    bool with_previous;
};
constexpr compare_row_t compare_rows[] = {
    {"changed", Ram_Search::not_equal, true},     {"unchanged", Ram_Search::equal, true},
    {"increased", Ram_Search::greater, true},     {"decreased", Ram_Search::less, true},
    {"equal to", Ram_Search::equal, false},       {"not equal to", Ram_Search::not_equal, false},
    {"greater than", Ram_Search::greater, false}, {"less than", Ram_Search::less, false},
};

QString hex(int v, int digits) {
    return QString("%1").arg(v, digits, 16, QChar('0')).toUpper();
}

QTableWidget* make_table(const char* name, const QStringList& headings) {
    auto* t = new QTableWidget(0, int(headings.size()));
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headings);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

cheats_dialog_qt::cheats_dialog_qt(Desktop& d, std::function<void()> on_change, QWidget* parent)
    : QDialog(parent), desktop(d), changed(std::move(on_change)) {
    setWindowTitle("Cheats");
    auto* tabs = new QTabWidget;
    tabs->setObjectName("tabs");
    tabs->addTab(make_codes_page(), "Codes");
    tabs->addTab(make_search_page(), "RAM search");
    auto* close = button("Close", "close");
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(520, 440);
}

QWidget* cheats_dialog_qt::make_codes_page() {
    auto* page = new QWidget;
    codes = make_table("codes", {"On", "Code", "Name"});
    codes->setColumnWidth(0, 40);
    codes->setColumnWidth(1, 110);
    connect(codes, &QTableWidget::cellChanged, this, &cheats_dialog_qt::code_edited);

    code_edit = new QLineEdit;
    code_edit->setObjectName("code");
    code_edit->setPlaceholderText("SXIOPO, 075A:09 or D1DD?14:3C");
    name_edit = new QLineEdit;
    name_edit->setObjectName("name");
    auto* add = button("Add", "add");
    remove_button = button("Remove", "remove");
    message = new QLabel;
    message->setObjectName("message");
    connect(add, &QPushButton::clicked, this, &cheats_dialog_qt::add_code);
    connect(code_edit, &QLineEdit::returnPressed, this, &cheats_dialog_qt::add_code);
    connect(name_edit, &QLineEdit::returnPressed, this, &cheats_dialog_qt::add_code);
    connect(remove_button, &QPushButton::clicked, this, &cheats_dialog_qt::remove_code);

    auto* form = new QFormLayout;
    form->addRow("Code:", code_edit);
    form->addRow("Name:", name_edit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove_button);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(codes);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(message);
    return page;
}

QWidget* cheats_dialog_qt::make_search_page() {
    auto* page = new QWidget;
    auto* start = button("Start", "start");
    compare = new QComboBox;
    compare->setObjectName("compare");
    for (const compare_row_t& r : compare_rows) compare->addItem(r.label);
    value = new QLineEdit;
    value->setObjectName("value");
    value->setPlaceholderText("a value: 3 or $0F");
    auto* narrow_button = button("Narrow", "narrow");
    results = make_table("results", {"Address", "Value", "Previous"});
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    count = new QLabel;
    count->setObjectName("count");
    auto* code_button = button("Add as code", "make_code");

    connect(start, &QPushButton::clicked, this, [this]() {
        desktop.start_ram_search();
        fill_results();
        if (changed) changed();
    });
    connect(narrow_button, &QPushButton::clicked, this, &cheats_dialog_qt::narrow);
    connect(value, &QLineEdit::returnPressed, this, &cheats_dialog_qt::narrow);
    connect(code_button, &QPushButton::clicked, this,
            [this]() { make_code(results->currentRow()); });
    connect(results, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { make_code(row); });

    auto* step = new QHBoxLayout;
    step->addWidget(start);
    step->addWidget(new QLabel("Keep bytes that"));
    step->addWidget(compare);
    step->addWidget(value);
    step->addWidget(narrow_button);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(count, 1);
    bottom->addWidget(code_button);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(step);
    layout->addWidget(results);
    layout->addLayout(bottom);
    return page;
}

void cheats_dialog_qt::showEvent(QShowEvent* event) {
    refresh();
    QDialog::showEvent(event);
    // Where a code is typed.
    code_edit->setFocus();
}

void cheats_dialog_qt::refresh() {
    fill_codes();
    fill_results();
}

void cheats_dialog_qt::fill_codes() {
    filling = true;
    const std::vector<cheat_entry_t>& entries = desktop.cheats().entries();
    codes->setRowCount(int(entries.size()));
    for (int i = 0; i < int(entries.size()); i++) {
        const cheat_entry_t& e = entries[size_t(i)];
        auto* on = new QTableWidgetItem;
        on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        on->setCheckState(e.on ? Qt::Checked : Qt::Unchecked);
        codes->setItem(i, 0, on);
        auto* code = new QTableWidgetItem(text(e.text.c_str()));
        code->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        codes->setItem(i, 1, code);
        codes->setItem(i, 2, new QTableWidgetItem(text(e.name.c_str())));
    }
    filling = false;
}

void cheats_dialog_qt::fill_results() {
    const Ram_Search& s = desktop.ram_search();
    const std::vector<Ram_Search::candidate_t>& c = s.candidates();
    const int rows = std::min<int>(int(c.size()), shown_results);
    results->setRowCount(rows);
    // What the machine holds now; a step reads the shown frame's.
    const Nes_Machine& m = desktop.session().recorder().machine();
    for (int i = 0; i < rows; i++) {
        const Ram_Search::candidate_t& r = c[size_t(i)];
        const int now = Ram_Search::value_of(m, r.address);
        results->setItem(i, 0, new QTableWidgetItem("$" + hex(r.address, 4)));
        results->setItem(i, 1, new QTableWidgetItem(QString("%1 ($%2)").arg(now).arg(hex(now, 2))));
        results->setItem(i, 2, new QTableWidgetItem(QString::number(r.previous)));
    }
    if (!s.started())
        count->setText("Start a search, play on, then keep the bytes that did what you saw.");
    else if (int(c.size()) > rows)
        count->setText(QString("%1 bytes, the first %2 shown").arg(c.size()).arg(rows));
    else
        count->setText(QString("%1 bytes").arg(c.size()));
}

void cheats_dialog_qt::add_code() {
    Cheat_List list = desktop.cheats();
    const std::string code = code_edit->text().toUtf8().toStdString();
    const std::string name = name_edit->text().toUtf8().toStdString();
    if (emu_error_t err = list.add(name, code, true)) {
        message->setText(text(err));
        return;
    }
    message->clear();
    code_edit->clear();
    name_edit->clear();
    code_edit->setFocus(); // ready for the next one
    desktop.set_cheats(list);
    fill_codes();
    if (changed) changed();
}

void cheats_dialog_qt::remove_code() {
    const int row = codes->currentRow();
    if (row < 0) return;
    Cheat_List list = desktop.cheats();
    list.remove(size_t(row));
    desktop.set_cheats(list);
    fill_codes();
    if (changed) changed();
}

void cheats_dialog_qt::code_edited(int row, int column) {
    if (filling || row < 0) return;
    Cheat_List list = desktop.cheats();
    if (column == 0) {
        const bool on = codes->item(row, 0)->checkState() == Qt::Checked;
        if (emu_error_t err = list.set_on(size_t(row), on)) message->setText(text(err));
    } else if (column == 2) {
        list.rename(size_t(row), codes->item(row, 2)->text().toUtf8().toStdString());
    } else {
        return;
    }
    desktop.set_cheats(list);
    fill_codes();
    if (changed) changed();
}

void cheats_dialog_qt::narrow() {
    const compare_row_t& r = compare_rows[std::max(compare->currentIndex(), 0)];
    long v = 0;
    if (!r.with_previous &&
        !parse_number(value->text().trimmed().toUtf8().constData(), 0, 255, &v)) {
        count->setText("A value is a number from 0 to 255 (or $00 to $FF).");
        return;
    }
    desktop.narrow_ram_search({r.compare, r.with_previous, uint8_t(v)});
    fill_results();
    if (changed) changed();
}

void cheats_dialog_qt::make_code(int row) {
    const std::vector<Ram_Search::candidate_t>& c = desktop.ram_search().candidates();
    if (row < 0 || row >= int(c.size())) return;
    desktop.add_ram_code(c[size_t(row)].address);
    fill_codes();
    if (changed) changed();
}
