// vantarex: the desktop program. One optional argument, a cartridge to open
// at start-up as Open would (or a film or snapshot, played on its
// cartridge); --help and --version say what the program is and stop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

#include "frontend/platform/gl_picture_qt.h"
#include "frontend/platform/main_window_qt.h"
#include "frontend/platform/quit_signals.h"
#include "frontend/texts.h"

#ifndef VANTAREX_VERSION
#define VANTAREX_VERSION "0.1"
#endif

namespace {

const char usage[] = "usage: vantarex [CARTRIDGE]\n"
                     "       vantarex --help | --version\n"
                     "\n"
                     "Plays NES and Famicom cartridges in a window, recording every frame: hold\n"
                     "Backspace to rewind, drag the slider to any moment, save the history as a\n"
                     "film. CARTRIDGE (.nes or .nes.gz) opens at start; a film (.film) or a\n"
                     "snapshot (.sav) plays on its cartridge, found among the recent ones.\n"
                     "Help > Controls in the window lists the keys.\n";

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Qt aborts when it finds no display; say so plainly instead.
bool display_named() {
    return !env("QT_QPA_PLATFORM").empty() || !env("DISPLAY").empty() ||
           !env("WAYLAND_DISPLAY").empty();
}

// Which display the window was to go to, for the message.
std::string display_names() {
    std::string out;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const std::string v = env(name);
        if (v.empty()) continue;
        if (!out.empty()) out += ", ";
        out += std::string(name) + "=" + v;
    }
    return out;
}

// While Qt looks for its display, what it says is held back: when it finds
// none it gives up with a fatal message (and would abort), which becomes one
// line of ours and exit status 1. Otherwise the held messages go out as Qt
// would have written them.
std::vector<QString> held_messages;

void hold_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "vantarex: no display server answers at %s; vantarex-run runs games "
                     "without one\n",
                     display_names().c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    held_messages.push_back(text);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vantarex %s\n", VANTAREX_VERSION);
            return 0;
        }
    }
    if (!display_named()) {
        std::fprintf(stderr, "vantarex: no display to open a window on (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set); vantarex-run runs games without one\n");
        return 1;
    }
    // Before the first window: the picture's swaps wait for the refresh.
    gl_picture_qt::request_vsync();
    QtMessageHandler previous = qInstallMessageHandler(hold_message);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& m : held_messages) std::fprintf(stderr, "%s\n", qPrintable(m));
    held_messages.clear();
    app.setApplicationName("Vantarex");
    app.setApplicationVersion(VANTAREX_VERSION);
    app.setDesktopFileName("org.vantarex.Vantarex");

    // What Qt did not take for itself is ours.
    const QStringList args = app.arguments();
    if (args.size() > 2 || (args.size() == 2 && args[1].startsWith('-'))) {
        std::fputs(usage, stderr);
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
