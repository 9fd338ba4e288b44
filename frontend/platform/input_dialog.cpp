#include "frontend/platform/input_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "frontend/input_names.h"
#include "frontend/platform/dinput_i_sdl.h"

namespace {

QPushButton* make_button(const char* text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    // Buttons never take the keyboard focus, so no key acts on them: every
    // key is for capturing.
    b->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would click one
    // even without the focus.
    b->setAutoDefault(false);
    return b;
}

} // namespace

input_dialog::input_dialog(QWidget* parent, bind_list& bindings, guid_container& guids,
                           device_factory make_devices)
    : QDialog(parent), bindings_(bindings), guids_(guids) {
    setWindowTitle(QStringLiteral("Input configuration"));
    devices_ = make_devices ? make_devices(this) : std::make_unique<dinput_i_sdl>(this, true);

    auto* assigned = new QGroupBox(QStringLiteral("Assigned controls"), this);
    list_ = new QTreeWidget(assigned);
    list_->setObjectName(QStringLiteral("bindings"));
    list_->setRootIsDecorated(false);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Event"), QStringLiteral("Action")});
    list_->setColumnWidth(0, 260);
    list_->setColumnWidth(1, 150);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* add = make_button("Add", "add", assigned);
    auto* remove = make_button("Remove", "remove", assigned);
    auto* row_buttons = new QHBoxLayout;
    row_buttons->addStretch();
    row_buttons->addWidget(add);
    row_buttons->addWidget(remove);
    auto* assigned_layout = new QVBoxLayout(assigned);
    assigned_layout->addWidget(list_);
    assigned_layout->addLayout(row_buttons);

    auto* actions_box = new QGroupBox(QStringLiteral("Actions"), this);
    actions_ = new QTreeWidget(actions_box);
    actions_->setObjectName(QStringLiteral("actions"));
    actions_->setHeaderHidden(true);
    auto* actions_layout = new QVBoxLayout(actions_box);
    actions_layout->addWidget(actions_);
    int32_t action = 0;
    for (const char* group : {"Pad 1", "Pad 2", "Commands"}) {
        auto* root = new QTreeWidgetItem(actions_, {QString::fromUtf8(group)});
        int children = action < action_rewind_toggle ? 8 : action_count - action_rewind_toggle;
        for (int k = 0; k < children; k++, action++) {
            const char* name =
                action < action_rewind_toggle ? pad_button_names[k] : command_names[k];
            action_items_[action] = new QTreeWidgetItem(root, {QString::fromUtf8(name)});
        }
        root->setExpanded(true);
    }

    auto* event_group = new QGroupBox(QStringLiteral("Key or joystick event"), this);
    event_box_ = new QLineEdit(event_group);
    event_box_->setObjectName(QStringLiteral("event"));
    event_box_->setReadOnly(true);
    auto* event_layout = new QVBoxLayout(event_group);
    event_layout->addWidget(event_box_);

    auto* ok = make_button("OK", "ok", this);
    auto* cancel = make_button("Cancel", "cancel", this);
    auto* end_buttons = new QHBoxLayout;
    end_buttons->addStretch();
    end_buttons->addWidget(ok);
    end_buttons->addWidget(cancel);

    auto* top = new QHBoxLayout;
    top->addWidget(assigned, 3);
    top->addWidget(actions_box, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(event_group);
    layout->addLayout(end_buttons);
    resize(720, 480);

    timer_ = new QTimer(this);
    timer_->setInterval(10);
    connect(timer_, &QTimer::timeout, this, [this] { capture(); });
    connect(add, &QPushButton::clicked, this, [this] { add_binding(); });
    connect(remove, &QPushButton::clicked, this, [this] { remove_binding(); });
    connect(ok, &QPushButton::clicked, this, [this] { finish(QDialog::Accepted); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
}

input_dialog::~input_dialog() = default;

bool input_dialog::start() {
    // A true result from init() is a failure: return before the list is filled or the timer runs.
    if (devices_->init(guids_)) return false;
    devices_->set_active(true);
    for (const binding_text_t& row : binding_texts(bindings_, *devices_)) append_row(row);
    // Start with the focus in the read-only box rather than in a tree, which acts on arrow keys
    // and letters.
    event_box_->setFocus();
    timer_->start();
    return true;
}

// The new item goes last and belongs to list_. Row numbers match the binding indexes as long as
// bind_list::add() appends, too.
void input_dialog::append_row(const binding_text_t& row) {
    new QTreeWidgetItem(list_,
                        {QString::fromStdString(row.event), QString::fromStdString(row.action)});
}

void input_dialog::capture() {
    // Letting go of a key or centring a stick is no choice of event: the
    // newest press wins.
    const std::vector<input_event_t>& events = devices_->poll();
    // Going backwards finds the newest press first: after press A, release A, press B, release B
    // it skips one release and takes B. Without a press in this poll, the event captured earlier
    // stays.
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
        if (!is_press(*e)) continue;
        event_ = *e;
        captured_ = true;
        event_box_->setText(QString::fromStdString(event_name(event_, *devices_)));
        break;
    }
}

void input_dialog::add_binding() {
    if (!captured_) return;
    QTreeWidgetItem* selected = actions_->currentItem();
    // The tree's current item need not be selected, so both are checked.
    if (!selected || !selected->isSelected()) return;
    // A group heading such as "Pad 1" is in no slot of action_items_, so for it the loop runs out
    // and nothing is added.
    for (int32_t action = 0; action < action_count; action++) {
        if (action_items_[action] != selected) continue;
        // The captured event stays, so it can go to more actions.
        if (bindings_.add(event_, action))
            append_row({event_name(event_, *devices_), action_name(action)});
        return;
    }
}

void input_dialog::remove_binding() {
    QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    int row = list_->indexOfTopLevelItem(selected.front());
    if (row < 0 || row >= bindings_.count()) return;
    bindings_.remove(row);
    // takeTopLevelItem() hands the item over to the caller, so it has to be deleted here.
    delete list_->takeTopLevelItem(row);
}

void input_dialog::finish(int result) {
    timer_->stop();
    done(result);
}

void input_dialog::reject() {
    finish(QDialog::Rejected);
}

bool run_input_dialog(QWidget* parent, bind_list& bindings, guid_container& guids) {
    input_dialog dialog(parent, bindings, guids);
    if (!dialog.start()) return false;
    return dialog.exec() == QDialog::Accepted;
}
