// The keyboard of one Qt window, as key events for the bindings.
//
// Keys come from an application-wide event filter that keeps the key events
// of the window's widgets, so that keys the window's shortcuts take still
// reach the bindings. Auto-repeat is dropped; a key counts once however many
// widgets the event passes on its way up.
#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "frontend/input_event.h"

class keyboard_qt {
public:
    // Reads the keys of window and its children. With swallow_keys, no widget
    // of the window sees a key event, nor does any shortcut fire: the input
    // dialog captures Tab and Enter instead of acting on them. Esc is then
    // neither read nor swallowed, so that it still closes the window.
    keyboard_qt(QWidget* window, bool swallow_keys);
    ~keyboard_qt();
    keyboard_qt(const keyboard_qt&) = delete;
    keyboard_qt& operator=(const keyboard_qt&) = delete;

    // Appends the key changes since the last call, oldest first.
    void take_events(std::vector<input_event_t>& out);
    // Keys are read only while active; becoming inactive lets go of every
    // key held, as does the window losing the focus.
    void set_active(bool active);

private:
    class filter;

    // A key of the window went down or up.
    void key_changed(int32_t key, bool pressed);
    void release_keys();

    QPointer<QWidget> window_;
    std::unique_ptr<filter> filter_;
    bool active_ = true;

    // Key changes not yet taken. Past the limit (a long pause with no poll)
    // only the keys' final states are reported.
    static constexpr size_t max_pending_keys = 128;
    std::vector<input_event_t> pending_keys_;
    bool keys_overflowed_ = false;
    bool held_[256] = {};
    bool reported_[256] = {};
};
