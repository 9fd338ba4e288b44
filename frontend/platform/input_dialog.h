// The "Input configuration" dialog: binds the next key or joystick press to a
// joypad button or command. It edits a copy of the bindings that the input
// keeps only when the dialog ends with "OK"; "Cancel", Esc and the window's
// close button throw the changes away. It reads the devices through a
// private device layer of its own while it is open.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "frontend/bind_list.h"
#include "frontend/dinput.h"
#include "frontend/input_names.h"

class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class input_dialog : public QDialog {
public:
    // The dialog's own devices, reading the keys of the dialog window.
    using device_factory = std::function<std::unique_ptr<dinput>(QWidget* dialog)>;

    // bindings and guids must outlive the dialog. Without make_devices the
    // dialog reads its keys and SDL's pads.
    input_dialog(QWidget* parent, bind_list& bindings, guid_container& guids,
                 device_factory make_devices = {});
    ~input_dialog() override;

    // Opens the private devices, fills the list and starts capturing; false
    // when the devices cannot be set up, and then the dialog must not be
    // shown.
    bool start();

    // "Cancel", Esc and the close button.
    void reject() override;

private:
    void capture();
    void add_binding();
    void remove_binding();
    void finish(int result);
    void append_row(const binding_text_t& row);

    bind_list& bindings_;
    guid_container& guids_;
    std::unique_ptr<dinput> devices_;
    QTreeWidget* list_;
    QTreeWidget* actions_;
    QLineEdit* event_box_;
    QTimer* timer_;
    QTreeWidgetItem* action_items_[action_count];
    bool captured_ = false;
    input_event_t event_{};
};

// Runs the dialog modally over parent; true when it ended with "OK". False
// also when its devices could not be set up (nothing was shown).
bool run_input_dialog(QWidget* parent, bind_list& bindings, guid_container& guids);
