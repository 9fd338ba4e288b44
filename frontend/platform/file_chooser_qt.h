// The file dialogs of the window's commands, each kind (by its extension)
// opening where its last choice was.
#pragma once

#include <map>
#include <string>

#include <QString>

#include "frontend/texts.h"

class QWidget;

class file_chooser_qt {
public:
    explicit file_chooser_qt(QWidget* window) : window(window) {}

    // The path the player chose; empty when cancelled.
    std::string choose(const file_dialog_info_t& dialog);

private:
    QWidget* window;
    std::map<std::string, QString> last_paths;
};
