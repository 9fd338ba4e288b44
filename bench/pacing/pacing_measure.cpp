// vantarex_pacing: runs the real window with its sound output on a game for
// a while and reports how it keeps pace, as a player would see and hear it:
//   - the intervals between presented pictures (median, p10, p90), and the
//     frames shown twice or never;
//   - the sound's delay behind its picture (median, p90) and underruns;
//   - the time from a tick's joypad sample to the present of its picture;
//   - the rate control's resampling ratios; processor time, per second and
//     per shown frame; the speed fast forward reaches.
//   vantarex_pacing [--clock] [--raster | --gl] [--run-ahead N] [--latency MS] [--probe]
//                   [--preview] [--timeline] CARTRIDGE [SECONDS]
// --clock plays into the silent output that keeps time by the steady clock
// (what the program falls back to without a sound device); otherwise SDL's
// device is used. --raster draws without OpenGL, --gl through it even on a
// software renderer (the program uses it only on a GPU). --run-ahead N sets
// Core > Run-ahead, --latency MS Configure sound's latency. --probe (on
// Starling, build/carts/demo.nes) presses the d-pad through the window's keys
// at random moments while the bird stands still and reports the time from
// each press to the first presented picture that shows the bird moved the way
// pressed. --preview rests the pointer on the position slider and reports
// what the history preview costs. --timeline opens View > Timeline and,
// while measuring, zooms and scrolls it ten times a second, and reports its
// paint times.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include "frontend/platform/display_i_qt.h"
#include "frontend/platform/game_view_qt.h"
#include "frontend/platform/gl_picture_qt.h"
#include "frontend/platform/history_preview_qt.h"
#include "frontend/platform/main_window_qt.h"
#include "frontend/platform/sound_out_i_sdl.h"
#include "frontend/platform/timeline_qt.h"
#include "frontend/sound_out_i_null.h"

namespace {

double cpu_seconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Lets the event loop run for ms milliseconds, sleeping while it has
// nothing to do.
void run_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Spread {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double at(double q) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
    }
};

void send_key(QWidget* to, Qt::Key key, bool press) {
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

// Starling draws the bird first: sprite 0's x is the bird's, as the shown
// picture has it.
int bird_x(const Session& frame) {
    return frame.shown_machine().machine().ppu().sprite_memory[3];
}

// The latency probe: one press at a time, at a random moment, alternately
// right and left so that the bird stays clear of the edges.
struct Probe {
    main_window_qt& window;
    std::mt19937 random{20270104};
    bool armed = false;
    int64_t pressed_at = 0;
    int start_x = 0;
    int presents_since = 0;
    bool right = true;
    Spread latency_ms;
    int first_picture = 0, missed = 0;

    explicit Probe(main_window_qt& w) : window(w) {}

    // The bird's place in the last pictures: a press is made only while it
    // stands still, so that a move shows the press and nothing else.
    int last_x = -1, still = 0;

    void schedule() {
        const int ms = std::uniform_int_distribution<int>(150, 350)(random);
        QTimer::singleShot(ms, [this]() { press(); });
    }
    void press() {
        if (still < 3) {
            QTimer::singleShot(20, [this]() { press(); });
            return;
        }
        start_x = bird_x(window.session());
        presents_since = 0;
        pressed_at = steady_now_ns();
        armed = true;
        send_key(window.view(), right ? Qt::Key_Right : Qt::Key_Left, true);
        const int64_t at = pressed_at;
        QTimer::singleShot(500, [this, at]() {
            if (armed && pressed_at == at) {
                missed++;
                finish();
            }
        });
    }
    void finish() {
        armed = false;
        send_key(window.view(), right ? Qt::Key_Right : Qt::Key_Left, false);
        right = !right;
        schedule();
    }
    // After a tick that presented a picture.
    void presented(int64_t at) {
        const int x = bird_x(window.session());
        still = x == last_x ? still + 1 : 0;
        last_x = x;
        if (!armed) return;
        presents_since++;
        // Only a move the way pressed counts.
        if (right ? x <= start_x : x >= start_x) return;
        latency_ms.add(double(at - pressed_at) / 1e6);
        if (presents_since == 1) first_picture++;
        finish();
    }
};

} // namespace

int main(int argc, char** argv) {
    gl_picture_qt::request_vsync();
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    main_window_qt::devices_t devices;
    bool with_preview = false, with_probe = false, with_timeline = false;
    int run_ahead = 0;
    int latency = 0; // ms; 0 keeps the default
    while (args.size() > 1 && args[1].startsWith("--")) {
        if (args[1] == "--clock") {
            devices.real_sound = false;
        } else if (args[1] == "--raster") {
            devices.gl = game_view_qt::no_gl;
        } else if (args[1] == "--gl") {
            devices.gl = game_view_qt::gl_anywhere;
        } else if (args[1] == "--preview") {
            with_preview = true;
        } else if (args[1] == "--timeline") {
            with_timeline = true;
        } else if (args[1] == "--probe") {
            with_probe = true;
        } else if (args[1] == "--run-ahead" && args.size() > 2) {
            run_ahead = args[2].toInt();
            args.removeAt(1);
        } else if (args[1] == "--latency" && args.size() > 2) {
            latency = args[2].toInt();
            args.removeAt(1);
        } else {
            break;
        }
        args.removeAt(1);
    }
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: vantarex_pacing [--clock] [--raster | --gl] [--run-ahead N] "
                     "[--latency MS] [--probe] [--preview] [--timeline] CARTRIDGE [SECONDS]\n");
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
    window.desktop().set_run_ahead(run_ahead);
    if (latency) {
        sound_settings_t s = frame.sound_settings();
        s.latency_ms = uint16_t(latency);
        frame.set_sound_settings(s);
    }

    // Let the sound queue settle (and Starling leave its title) before
    // measuring.
    run_for(1000);
    if (with_probe) {
        send_key(window.view(), Qt::Key_Return, true);
        run_for(100);
        send_key(window.view(), Qt::Key_Return, false);
    }
    run_for(1500);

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

    timeline_qt* timeline = window.timeline();
    QTimer scroller;
    int scrolls = 0;
    if (with_timeline) {
        window.desktop().toggle_timeline();
        timeline->keep_paint_times();
        run_for(200);
        // Zoom out and in, and scroll back and forth, as a player looking
        // through the history does.
        QObject::connect(&scroller, &QTimer::timeout, [&]() {
            const int phase = scrolls++ % 8;
            const QPointF at(timeline->width() / 2, timeline->height() / 2);
            const bool zoom = phase < 4;
            const int delta = (phase % 4 < 2) ? 120 : -120;
            QWheelEvent wheel(at, timeline->mapToGlobal(at), QPoint(), QPoint(0, delta),
                              Qt::NoButton, zoom ? Qt::NoModifier : Qt::ShiftModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(timeline, &wheel);
        });
        scroller.start(100);
    }
    const size_t paints_before = timeline->paint_times().size();

    auto* sdl = dynamic_cast<sound_out_i_sdl*>(frame.sound());
    auto* silent = dynamic_cast<sound_out_i_null*>(frame.sound());
    display_i_qt* screen = window.display();
    if (sdl) sdl->reset_ratio_range();
    const long underruns_before = sdl ? sdl->underruns() : 0;
    const long presents_before = screen->presents();
    const int32_t frames_before = frame.film().end();

    Spread intervals, delay, sample_to_present;
    long presents_seen = presents_before;
    int64_t last_present = 0;
    int32_t last_shown = -1;
    long shown_twice = 0, never_shown = 0;
    Probe probe(window);
    window.tick_observer = [&]() {
        if (screen->presents() == presents_seen) return;
        presents_seen = screen->presents();
        const int64_t at = screen->presented_at();
        if (last_present) intervals.add(double(at - last_present) / 1e6);
        last_present = at;
        sample_to_present.add(double(at - window.last_tick_started()) / 1e6);
        const int32_t shown = frame.shown_frame();
        if (last_shown >= 0) {
            if (shown == last_shown) shown_twice++;
            if (shown > last_shown + 1) never_shown += shown - last_shown - 1;
        }
        last_shown = shown;
        if (sdl) delay.add(sdl->last_delay_ms());
        if (silent) delay.add(double(silent->last_delay_ns()) / 1e6);
        if (with_probe) probe.presented(at);
    };
    if (with_probe) probe.schedule();

    const double cpu_before = cpu_seconds();
    QElapsedTimer clock;
    clock.start();
    run_for(int(seconds * 1000));
    const double wall = double(clock.elapsed()) / 1000.0;
    const double cpu = cpu_seconds() - cpu_before;
    window.tick_observer = nullptr;
    const long presents = screen->presents() - presents_before;

    const frame_pacer& pacer = window.pacer();
    const bool gl = window.view()->gl_picture() != nullptr;
    std::printf("picture: %s, paced by %s", gl ? "OpenGL" : "raster view",
                pacer.source() == frame_pacer::refresh ? "the display's refresh" : "the clock");
    if (pacer.source() == frame_pacer::refresh)
        std::printf(" (%.3f Hz, %d refreshes a frame)", 1e9 / double(pacer.refresh_period_ns()),
                    pacer.refreshes_per_frame());
    std::printf("; sound: %s, latency %d ms; run-ahead %d\n", sdl ? "SDL" : "silent clock output",
                frame.sound_settings().latency_ms, run_ahead);
    std::printf("normal speed: %.3f frames per second over %.1f s (console: 60.099)\n",
                (frame.film().end() - frames_before) / wall, wall);
    std::printf("picture intervals: median %.2f ms, p10 %.2f, p90 %.2f (frame: 16.64 ms)\n",
                intervals.at(0.5), intervals.at(0.1), intervals.at(0.9));
    std::printf("frames shown twice: %ld, never shown: %ld, of %ld presented\n", shown_twice,
                never_shown, presents);
    std::printf("sound delay behind the picture: median %.1f ms, p90 %.1f ms\n", delay.at(0.5),
                delay.at(0.9));
    if (sdl) {
        std::printf("sound underruns: %ld\n", sdl->underruns() - underruns_before);
        std::printf("resampling ratio: %.5f to %.5f\n", sdl->least_ratio(), sdl->greatest_ratio());
    } else {
        std::printf("sound underruns: none possible (the clock's own output)\n");
    }
    std::printf("joypad sample to present: median %.2f ms, p90 %.2f ms\n",
                sample_to_present.at(0.5), sample_to_present.at(0.9));
    std::printf("processor time: %.1f%% of one core, %.0f us per shown frame\n", 100.0 * cpu / wall,
                presents ? cpu * 1e6 / double(presents) : 0.0);
    if (with_probe) {
        const size_t n = probe.latency_ms.values.size();
        std::printf("latency probe: %zu presses, press to picture median %.1f ms, p90 %.1f ms; "
                    "shown in the first picture after the press: %d; not shown: %d\n",
                    n, probe.latency_ms.at(0.5), probe.latency_ms.at(0.9), probe.first_picture,
                    probe.missed);
    }
    if (with_timeline) {
        scroller.stop();
        std::vector<double> paints(timeline->paint_times().begin() + long(paints_before),
                                   timeline->paint_times().end());
        std::sort(paints.begin(), paints.end());
        auto at = [&](double q) {
            return paints.empty() ? 0.0
                                  : paints[std::min(paints.size() - 1, size_t(q * paints.size()))];
        };
        std::printf(
            "timeline: %zu paints over %d zooms and scrolls, paint median %.0f us, p99 %.0f "
            "us, max %.0f us; %zu thumbnails held\n",
            paints.size(), scrolls, at(0.5), at(0.99), at(1.0), timeline->pictures().count());
    }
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
                    double(t.nsecsElapsed()) / 1e3 / rounds);
        // A new keyframe: its state read from the film and one frame decoded.
        const History_Preview* h = window.desktop().preview(frame.film().begin());
        const int decodes_before = h ? h->decodes() : 0;
        t.restart();
        for (int32_t p = frame.film().begin(); p < frame.film().end(); p += 60)
            h = window.desktop().preview(p);
        const int decoded = h ? h->decodes() - decodes_before : 0;
        std::printf("preview per keyframe decoded: %.0f us over %d keyframes\n",
                    decoded ? double(t.nsecsElapsed()) / 1e3 / decoded : 0.0, decoded);
    }

    // Fast forward: the speed ramps to ten frames a tick.
    frame.fast_forward();
    run_for(1000);
    const int32_t ff_before = frame.film().end();
    clock.restart();
    run_for(3000);
    std::printf("fast forward: speed %d frames per tick, %.1f frames per second\n", frame.speed(),
                (frame.film().end() - ff_before) / (double(clock.elapsed()) / 1000.0));
    window.close();
    return 0;
}
