// vantarex_pacing: runs the real window with its SDL sound output on a game
// for a while and reports how the tick keeps pace: frames per second against
// the console's 60.0988, sound underruns, the processor time it took, the
// sound's delay behind the picture, and the speed fast forward reaches.
//   vantarex_pacing [--clock] [--preview] CARTRIDGE [SECONDS]
// --clock plays into the silent output that keeps time by the steady clock
// (what the program falls back to without a sound device): it measures the
// tick's own pacing against an exact clock. Otherwise SDL's device is used;
// SDL's dummy driver keeps time only to the millisecond per device buffer.
// --preview rests the pointer on the position slider, so that the history
// preview is shown and follows the slider every frame, and also reports what
// the preview costs per shown frame and per keyframe it decodes.
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSlider>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include "frontend/platform/history_preview_qt.h"
#include "frontend/platform/main_window_qt.h"
#include "frontend/platform/sound_out_i_sdl.h"

namespace {

double cpu_seconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    main_window_qt::devices_t devices;
    bool with_preview = false;
    while (args.size() > 1 && args[1].startsWith("--")) {
        if (args[1] == "--clock")
            devices.real_sound = false;
        else if (args[1] == "--preview")
            with_preview = true;
        else
            break;
        args.removeAt(1);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vantarex_pacing [--clock] [--preview] CARTRIDGE [SECONDS]\n");
        return 2;
    }
    const double seconds = args.size() > 2 ? args[2].toDouble() : 60.0;
    QTemporaryDir config;
    main_window_qt window(devices);
    if (emu_error_t err = window.start(config.path().toStdString())) {
        std::fprintf(stderr, "vantarex_pacing: %s\n", err);
        return 1;
    }
    window.show();
    window.open_file(args[1]);
    Session& frame = window.session();
    if (!frame.game_loaded()) {
        std::fprintf(stderr, "vantarex_pacing: %s\n", frame.status_text());
        return 1;
    }

    // Let the sound queue fill before measuring.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) app.processEvents(QEventLoop::AllEvents, 5);

    history_preview_qt* preview = window.history_preview();
    QSlider* slider = window.slider();
    if (with_preview) {
        // The pointer comes to rest on the slider's middle.
        const QPointF at(slider->width() / 2, slider->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        if (!preview->isVisible()) {
            std::fprintf(stderr, "vantarex_pacing: the preview did not appear\n");
            return 1;
        }
    }

    auto* sdl = dynamic_cast<sound_out_i_sdl*>(frame.sound());
    const long underruns_before = sdl ? sdl->underruns() : 0;
    const int32_t frames_before = frame.film().end();
    const double cpu_before = cpu_seconds();
    long queue_samples = 0, queue_total = 0;
    clock.restart();
    while (clock.elapsed() < qint64(seconds * 1000)) {
        app.processEvents(QEventLoop::AllEvents, 5);
        if (frame.sound()) {
            queue_total += frame.sound()->queued_count();
            queue_samples++;
        }
    }
    const double wall = clock.elapsed() / 1000.0;
    const double cpu = cpu_seconds() - cpu_before;
    const double fps = (frame.film().end() - frames_before) / wall;
    const double queued = queue_samples ? double(queue_total) / queue_samples : 0;
    std::printf("normal speed: %.3f frames per second over %.1f s (console: 60.099)\n", fps, wall);
    if (sdl)
        std::printf("sound underruns: %ld\n", sdl->underruns() - underruns_before);
    else
        std::printf("sound underruns: none possible (the clock's own output)\n");
    std::printf("processor time: %.1f%% of one core\n", 100.0 * cpu / wall);
    std::printf("sound delay behind the picture: %.1f packets queued on average = %.1f ms\n",
                queued, queued * 1000.0 / 60.0988);
    if (with_preview) {
        std::printf("preview: %s, showing frame %d\n", preview->isVisible() ? "shown" : "hidden",
                    preview->shown_frame());
        // What the tick's slider update adds while the preview shows: the
        // look-up of the keyframe under the pointer, with the picture kept.
        const int rounds = 2000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < rounds; i++) preview->follow();
        std::printf("preview per shown frame (keyframe unchanged): %.2f us\n",
                    t.nsecsElapsed() / 1e3 / rounds);
        // A new keyframe: its state read from the film and one frame decoded.
        const History_Preview* h = window.desktop().preview(frame.film().begin());
        const int decodes_before = h ? h->decodes() : 0;
        t.restart();
        for (int32_t p = frame.film().begin(); p < frame.film().end(); p += 60)
            h = window.desktop().preview(p);
        const int decoded = h ? h->decodes() - decodes_before : 0;
        std::printf("preview per keyframe decoded: %.0f us over %d keyframes\n",
                    decoded ? t.nsecsElapsed() / 1e3 / decoded : 0.0, decoded);
    }

    // Fast forward: the speed ramps to ten frames a tick.
    frame.fast_forward();
    clock.restart();
    while (clock.elapsed() < 1000) app.processEvents(QEventLoop::AllEvents, 5);
    const int32_t ff_before = frame.film().end();
    clock.restart();
    while (clock.elapsed() < 3000) app.processEvents(QEventLoop::AllEvents, 5);
    std::printf("fast forward: speed %d frames per tick, %.1f frames per second\n", frame.speed(),
                (frame.film().end() - ff_before) / (clock.elapsed() / 1000.0));
    window.close();
    return 0;
}
