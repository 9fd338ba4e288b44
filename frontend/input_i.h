// The input over a device layer: the devices' events go through the bindings,
// and the tick reads the joypads and the rewind and fast-forward requests.
// The configuration dialog is reached through a runner the platform gives, so
// that this stays free of any window system.
#pragma once

#include <functional>
#include <memory>

#include "frontend/bind_list.h"
#include "frontend/dinput.h"
#include "frontend/guid_container.h"
#include "frontend/input.h"

// The keys a new user starts with. None of them is one of the window's own
// shortcuts (Ctrl+letters, Esc, F1-F12), so a game key never also runs a
// command.
constexpr int32_t default_key_up = 0xC8, default_key_down = 0xD0, default_key_left = 0xCB,
                  default_key_right = 0xCD;
constexpr int32_t default_key_a = 0x2D;            // X
constexpr int32_t default_key_b = 0x2C;            // Z
constexpr int32_t default_key_select = 0x36;       // Right Shift
constexpr int32_t default_key_start = 0x1C;        // Enter
constexpr int32_t default_key_rewind = 0x0E;       // Backspace, held
constexpr int32_t default_key_fast_forward = 0x39; // Space, held

class input_i : public input {
public:
    // Runs the configuration dialog on copy, which holds its joystick GUIDs in
    // guids; false when the dialog could not run at all.
    using dialog_runner = std::function<bool(bind_list& copy, guid_container& guids)>;

    explicit input_i(std::unique_ptr<dinput> devices, dialog_runner run_dialog = {});
    ~input_i() override;

    emu_error_t init() override;
    emu_error_t load(Data_Reader& in) override;
    emu_error_t save(Data_Writer& out) override;
    void set_default_bindings() override;
    bool configure() override;
    std::vector<binding_text_t> binding_texts() const override;

    void poll() override;
    joypads_t joypads() override { return bindings_->joypads(); }
    void clock_rapid_fire() override;
    int rewind_direction() override { return bindings_->rewind_direction(); }
    void set_rewind_direction(int direction) override {
        bindings_->set_rewind_direction(direction);
    }
    bool fast_forward() override { return bindings_->fast_forward(); }
    void set_fast_forward(bool on) override { bindings_->set_fast_forward(on); }
    void reset_controls() override { bindings_->reset_controls(); }
    void set_active(bool active) override { devices_->set_active(active); }

    dinput& devices() { return *devices_; }
    bind_list& bindings() { return *bindings_; }
    guid_container& guids() { return guids_; }

private:
    // Destroyed in reverse: the bindings and the devices give their GUID
    // references back before the container goes.
    guid_container guids_;
    std::unique_ptr<dinput> devices_;
    std::unique_ptr<bind_list> bindings_;
    dialog_runner run_dialog_;
};
