// The desktop program's input: the main window's keys and SDL's joysticks
// through the bindings, configured in the Qt input dialog.
#pragma once

#include <memory>

#include "frontend/input.h"

class QWidget;

// Reads the keys of main_window (even those its shortcuts take); configure()
// opens the input dialog over it. Call init() before use.
std::unique_ptr<input> make_input_qt(QWidget* main_window);
