/*
 * Builds the input from the main window's devices and a callback that opens the binding dialog.
 */
#include "frontend/platform/input_qt.h"

#include "frontend/input_i.h"
#include "frontend/platform/dinput_i_sdl.h"
#include "frontend/platform/input_dialog.h"

// The callback keeps the bare pointer, so main_window must outlive the input.
std::unique_ptr<input> make_input_qt(QWidget* main_window) {
    return std::make_unique<input_i>(std::make_unique<dinput_i_sdl>(main_window, false),
                                     [main_window](bind_list& copy, guid_container& guids) {
                                         return run_input_dialog(main_window, copy, guids);
                                     });
}
