// vantarex: the desktop program. One optional argument, a cartridge to open
// at start-up as Open would.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

#include "frontend/platform/gl_picture_qt.h"
#include "frontend/platform/main_window_qt.h"
#include "frontend/platform/quit_signals.h"
#include "frontend/texts.h"

namespace {

// Qt aborts when it finds no display; say so plainly instead.
bool display_available() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (!display_available()) {
        std::fprintf(stderr, "vantarex: no display to open a window on (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set); vantarex-run runs games without one\n");
        return 1;
    }
    // Before the first window: the picture's swaps wait for the refresh.
    gl_picture_qt::request_vsync();
    QApplication app(argc, argv);
    app.setApplicationName("Vantarex");
    app.setDesktopFileName("org.vantarex.Vantarex");

    // What Qt did not take for itself is ours.
    const QStringList args = app.arguments();
    if (args.size() > 2 || (args.size() == 2 && args[1].startsWith('-'))) {
        std::fprintf(stderr, "usage: vantarex [CARTRIDGE]\n");
        return 2;
    }

    // The program keeps the normal priority: a higher one needs privileges.
    main_window_qt window;
    // A logout, a shutdown or Ctrl+C in the terminal quits as Ctrl+Q does.
    quit_signals on_signals([&window](int number) { window.quit_on_signal(number); });
    if (emu_error_t err = window.start()) {
        QMessageBox::critical(nullptr, QString::fromUtf8(text_error), QString::fromUtf8(err));
        return 1;
    }
    window.show();
    if (args.size() == 2) window.open_file(args[1]);
    return app.exec();
}
