#include "frontend/platform/keyboard_qt.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>

#include "frontend/platform/key_codes.h"

class keyboard_qt::filter : public QObject {
public:
    filter(keyboard_qt& owner, bool swallow) : owner_(owner), swallow_(swallow) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        QEvent::Type type = event->type();
        if (type == QEvent::WindowDeactivate && watched == owner_.window_) {
            owner_.release_keys();
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        QWidget* w = qobject_cast<QWidget*>(watched);
        if (!w || !owner_.window_ || w->window() != owner_.window_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Where keys are swallowed (the input dialog), Esc still closes the
        // window: it is not one of the keys read.
        if (swallow_ && key->key() == Qt::Key_Escape) return false;
        // A shortcut takes the press before any widget sees it, but the
        // override query comes first: it counts as the press. The release
        // always arrives.
        if (!key->isAutoRepeat())
            if (int32_t code = key_code_of(*key))
                owner_.key_changed(code, type != QEvent::KeyRelease);
        if (!swallow_) return false;
        if (type == QEvent::ShortcutOverride) key->accept(); // no shortcut fires
        return true;
    }

private:
    keyboard_qt& owner_;
    bool swallow_;
};

keyboard_qt::keyboard_qt(QWidget* window, bool swallow_keys)
    : window_(window), filter_(std::make_unique<filter>(*this, swallow_keys)) {
    qApp->installEventFilter(filter_.get());
}

keyboard_qt::~keyboard_qt() {
    qApp->removeEventFilter(filter_.get());
}

void keyboard_qt::key_changed(int32_t key, bool pressed) {
    if (key <= 0 || key > 255 || !active_ || held_[key] == pressed) return;
    held_[key] = pressed;
    if (pending_keys_.size() < max_pending_keys)
        pending_keys_.push_back(key_event(key, pressed));
    else
        keys_overflowed_ = true;
}

void keyboard_qt::release_keys() {
    for (int32_t k = 1; k < 256; k++)
        if (held_[k]) key_changed(k, false);
}

void keyboard_qt::set_active(bool active) {
    if (!active) release_keys();
    active_ = active;
}

void keyboard_qt::take_events(std::vector<input_event_t>& out) {
    if (keys_overflowed_) {
        for (int32_t k = 1; k < 256; k++)
            if (held_[k] != reported_[k]) out.push_back(key_event(k, held_[k]));
    } else {
        out.insert(out.end(), pending_keys_.begin(), pending_keys_.end());
    }
    pending_keys_.clear();
    keys_overflowed_ = false;
    std::copy(std::begin(held_), std::end(held_), reported_);
}
