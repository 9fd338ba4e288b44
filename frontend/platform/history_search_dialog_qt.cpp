#include "frontend/platform/history_search_dialog_qt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "frontend/joypad_script.h"
#include "frontend/texts.h"

namespace {

// How often a running search is looked at.
constexpr int poll_ms = 30;
// How often the list is held against the marks that are left.
constexpr int follow_ms = 250;

// The comparisons as the boxes list them.
constexpr const char* compare_labels[] = {
    "equal to", "not equal to", "greater than", "less than", "at least",
    "at most",  "changed",      "unchanged",    "increased", "decreased",
};
constexpr memory_term_t::compare_t compares[] = {
    memory_term_t::equal,     memory_term_t::not_equal,        memory_term_t::greater,
    memory_term_t::less,      memory_term_t::greater_or_equal, memory_term_t::less_or_equal,
    memory_term_t::changed,   memory_term_t::unchanged,        memory_term_t::increased,
    memory_term_t::decreased,
};
static_assert(std::size(compare_labels) == std::size(compares));

QPushButton* button(const char* label, const char* name) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QString name(const char* base, int i) {
    return QString("%1%2").arg(base).arg(i);
}

} // namespace

history_search_dialog_qt::history_search_dialog_qt(Desktop& d, std::function<void()> on_change,
                                                   QWidget* parent)
    : QDialog(parent), desktop(d), changed(std::move(on_change)) {
    setWindowTitle("Search history");
    by_memory = new QRadioButton("Memory where");
    by_memory->setObjectName("by_memory");
    by_memory->setChecked(true);
    by_picture = new QRadioButton("The picture on screen, differing in at most");
    by_picture->setObjectName("by_picture");
    tolerance = new QSpinBox;
    tolerance->setObjectName("tolerance");
    tolerance->setRange(0, 100);
    tolerance->setSuffix(" % of its pixels");

    auto* grid = new QGridLayout;
    for (int i = 0; i < term_rows; i++) {
        term_row_t& r = rows[i];
        r.join = new QComboBox;
        r.join->setObjectName(name("join", i));
        r.join->addItems({"and", "or"});
        r.join->setVisible(i > 0);
        r.address = new QLineEdit;
        r.address->setObjectName(name("address", i));
        r.address->setPlaceholderText(i == 0 ? "$075A" : "");
        r.size = new QComboBox;
        r.size->setObjectName(name("size", i));
        r.size->addItems({"byte", "word"});
        r.compare = new QComboBox;
        r.compare->setObjectName(name("compare", i));
        for (const char* label : compare_labels) r.compare->addItem(label);
        r.value = new QLineEdit;
        r.value->setObjectName(name("value", i));
        grid->addWidget(r.join, i, 0);
        grid->addWidget(r.size, i, 1);
        grid->addWidget(new QLabel("at"), i, 2);
        grid->addWidget(r.address, i, 3);
        grid->addWidget(r.compare, i, 4);
        grid->addWidget(r.value, i, 5);
    }

    auto* search = button("Search", "search");
    connect(search, &QPushButton::clicked, this, &history_search_dialog_qt::start_search);
    status = new QLabel;
    status->setObjectName("status");
    matches = new QListWidget;
    matches->setObjectName("matches");
    connect(matches, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        desktop.show_match(item->data(Qt::UserRole).toInt());
        if (changed) changed();
    });
    // The main window's keys for these work here too.
    auto* previous = button("Previous", "previous");
    previous->setShortcut(QKeySequence("Ctrl+Shift+G"));
    auto* next = button("Next", "next");
    next->setShortcut(QKeySequence("Ctrl+G"));
    connect(previous, &QPushButton::clicked, this, [this]() {
        desktop.previous_match();
        select_shown();
        if (changed) changed();
    });
    connect(next, &QPushButton::clicked, this, [this]() {
        desktop.next_match();
        select_shown();
        if (changed) changed();
    });
    // The results go, and their marks on the timeline with them.
    auto* clear = button("Clear", "clear");
    connect(clear, &QPushButton::clicked, this, [this]() {
        poll_timer->stop();
        desktop.clear_history_search();
        matches->clear();
        status->clear();
        if (changed) changed();
    });
    auto* close = button("Close", "close");
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    poll_timer = new QTimer(this);
    poll_timer->setInterval(poll_ms);
    connect(poll_timer, &QTimer::timeout, this, &history_search_dialog_qt::poll);
    // Another game, a film or the trim took the matches from the history.
    follow_timer = new QTimer(this);
    follow_timer->setInterval(follow_ms);
    connect(follow_timer, &QTimer::timeout, this, [this]() {
        if (!poll_timer->isActive() && matches->count() > 0 && desktop.search_marks().empty()) {
            matches->clear();
            status->clear();
        }
    });

    auto* picture_row = new QHBoxLayout;
    picture_row->addWidget(by_picture);
    picture_row->addWidget(tolerance);
    picture_row->addStretch();
    auto* search_row = new QHBoxLayout;
    search_row->addWidget(search);
    search_row->addWidget(status, 1);
    auto* step_row = new QHBoxLayout;
    step_row->addWidget(previous);
    step_row->addWidget(next);
    step_row->addWidget(clear);
    step_row->addStretch();
    step_row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(by_memory);
    layout->addLayout(grid);
    layout->addLayout(picture_row);
    layout->addLayout(search_row);
    layout->addWidget(matches);
    layout->addLayout(step_row);
    resize(560, 420);
}

bool history_search_dialog_qt::read_terms(std::vector<memory_term_t>* terms) {
    terms->clear();
    for (int i = 0; i < term_rows; i++) {
        const term_row_t& r = rows[i];
        const QString address = r.address->text().trimmed();
        if (address.isEmpty()) continue;
        // Addresses are hexadecimal, as the codes write them.
        bool ok = false;
        const QString digits = address.startsWith('$') ? address.mid(1) : address;
        const uint32_t a = digits.toUInt(&ok, 16);
        if (!ok || a > 0xFFFF || digits.size() > 4) {
            status->setText(
                QString("Row %1: an address is hexadecimal, $0000 to $FFFF").arg(i + 1));
            return false;
        }
        const memory_term_t::compare_t compare = compares[std::max(r.compare->currentIndex(), 0)];
        const bool word = r.size->currentIndex() == 1;
        long v = 0;
        const bool needs_value = compare < memory_term_t::changed;
        if (needs_value && !parse_number(r.value->text().trimmed().toUtf8().constData(), 0,
                                         word ? 0xFFFF : 0xFF, &v)) {
            status->setText(QString("Row %1: the value is a number (3 or $0F) that fits a %2")
                                .arg(i + 1)
                                .arg(word ? "word" : "byte"));
            return false;
        }
        terms->push_back({uint16_t(a), word, compare, int32_t(v),
                          !terms->empty() && r.join->currentIndex() == 1});
    }
    if (terms->empty()) {
        status->setText("Give an address in the first row");
        return false;
    }
    return true;
}

void history_search_dialog_qt::start_search() {
    history_query_t q;
    if (by_picture->isChecked()) {
        q.kind = history_query_t::picture;
        q.tolerance_percent = tolerance->value();
    } else {
        std::vector<memory_term_t> terms;
        if (!read_terms(&terms)) return;
        q.condition = Memory_Condition(std::move(terms));
    }
    matches->clear();
    if (emu_error_t err = desktop.search_history(q)) {
        status->setText(QString::fromUtf8(err));
        return;
    }
    status->setText("Searching...");
    poll_timer->start();
}

void history_search_dialog_qt::poll() {
    if (!desktop.poll_history_search()) {
        if (desktop.history_search().running())
            status->setText(
                QString("Searching... %1%").arg(desktop.history_search().percent_done()));
        else
            poll_timer->stop();
        return;
    }
    poll_timer->stop();
    fill_matches();
    if (changed) changed();
}

void history_search_dialog_qt::fill_matches() {
    const std::vector<int32_t>& found = desktop.search_marks().frames();
    matches->clear();
    for (int32_t f : found) {
        auto* item = new QListWidgetItem(
            QString("Frame %1 (%2)").arg(f).arg(QString::fromStdString(position_text(f))));
        item->setData(Qt::UserRole, f);
        matches->addItem(item);
    }
    select_shown();
    if (found.empty())
        status->setText("No frame matches");
    else
        status->setText(
            QString("%1 matching frame%2").arg(found.size()).arg(found.size() == 1 ? "" : "s"));
}

void history_search_dialog_qt::select_shown() {
    const int32_t shown = desktop.session().shown_frame();
    for (int i = 0; i < matches->count(); i++) {
        if (matches->item(i)->data(Qt::UserRole).toInt() == shown) {
            matches->setCurrentRow(i);
            return;
        }
    }
}

void history_search_dialog_qt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    follow_timer->start();
}

void history_search_dialog_qt::hideEvent(QHideEvent* event) {
    follow_timer->stop();
    QDialog::hideEvent(event);
}
