#include "tools/runner/run.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "core/cpu_disasm.h"
#include "frontend/cheat_list.h"
#include "frontend/film_commands.h"
#include "frontend/sound_out_i_null.h"
#include "tools/runner/script_input.h"

namespace {

void print_trace_line(void* ctx, const Nes_Machine& m, cpu_time_t clock) {
    char line[cpu_trace_line_max + 1];
    uint32_t pc = m.r.pc;
    uint8_t bytes[3] = {uint8_t(m.peek(pc)), uint8_t(m.peek(pc + 1)), uint8_t(m.peek(pc + 2))};
    // Accesses are stamped one clock late (clock_base is the frame time minus
    // one at a clock count of 0), and the console's reset sequence takes 7
    // clocks before the first instruction.
    int64_t cycles = m.clocks_before_frame + m.clock_base + 1 + clock + 7;
    cpu_format_trace_line(line, pc, bytes, m.r, cycles);
    std::fputs(line, static_cast<FILE*>(ctx));
    std::fputc('\n', static_cast<FILE*>(ctx));
}

} // namespace

void Runner_View::show_notice(const char* text) {
    std::fprintf(stderr, "vantarex-run: %s\n", text);
}

bool status_reported(const Nes_Machine& m) {
    return m.peek(0x6001) == 0xDE && m.peek(0x6002) == 0xB0 && m.peek(0x6003) == 0x61 &&
           m.peek(0x6000) < 0x80;
}

Run::Run(const Runner_Options& options) : opt(options) {}

emu_error_t Run::set_up() {
    if (!opt.input_path.empty()) {
        if (emu_error_t err = script.load(opt.input_path.c_str())) return err;
    }
    Nes_Recorder& emu = session_.recorder();
    auto controls = std::make_unique<Script_Input>(script, emu);
    script_input = controls.get();
    session_platform_t platform;
    platform.controls = std::move(controls);
    // The output never waits, so the run goes as fast as it can. Without
    // sound the facade keeps its silent buffer: no voice is synthesised.
    if (opt.sound) {
        platform.make_sound_out = [this]() {
            auto out = std::make_unique<sound_out_i_null>(sound_out_i_null::pacing::none);
            out->set_sink([this](const int16_t* in, long n) { written.assign(in, in + n); });
            return std::unique_ptr<sound_out>(std::move(out));
        };
    }
    if (emu_error_t err = session_.start(std::move(platform))) return err;
    sound_settings_t settings;
    settings.sample_rate = uint16_t(opt.sample_rate);
    settings.effects = opt.stereo;
    settings.echo_depth = uint8_t(opt.echo_depth);
    session_.set_sound_settings(settings);
    session_.set_record_indefinitely(opt.record_indefinitely);
    session_.set_run_ahead(opt.run_ahead);
    if (!opt.picture) emu.attach_picture_buffer(nullptr, Nes_Emu::picture_row_bytes);

    opened_game_t game;
    if (emu_error_t err = session_.open_game(opt.cartridge_path, &game)) return err;
    Nes_Machine& m = machine();
    if (opt.start_pc >= 0) m.r.pc = uint32_t(opt.start_pc);
    if (opt.trace) m.set_tracer(print_trace_line, stdout);
    m.set_idle_skip(opt.idle_skip);

    // Files that do not open, or were made with another cartridge, are
    // passed over by the window; here they are errors.
    if (!opt.snapshot_path.empty()) {
        if (emu_error_t err = session_.load_snapshot(opt.snapshot_path)) return err;
    }
    if (!opt.film_path.empty()) {
        if (emu_error_t err = session_.play_movie(opt.film_path)) return err;
    }
    if (!opt.cheats.empty()) {
        // With those a snapshot carries, from where live play starts.
        Cheat_List list;
        list.follow(session_.recorder().cheats());
        for (const std::string& code : opt.cheats) {
            if (emu_error_t err = list.add(code, code, true)) return err;
        }
        if (emu_error_t err = session_.set_cheats(list.active())) return err;
    }
    return output.open();
}

emu_error_t Run::tick() {
    written.clear();
    if (!session_.tick() && !session_.game_loaded()) return session_.status_text();
    return nullptr;
}

void Run::show() {
    const int32_t line = opt.actions.empty() ? -1 : session_.history().branches().current();
    output.frame_shown(session_.recorder(), session_.shown_frame(), written, line);
}

// No branch to go to is an error here; the window passes over it.
const char err_no_branch[] = "No branch to go to";

emu_error_t Run::run_action(const Branch_Action& a) {
    int ticks = 0;
    switch (a.kind) {
    case Branch_Action::take_over:
        session_.seek(a.frame);
        // Pressed at the next tick, over whatever was held before.
        script_input->held = a.pads;
        session_.forget_held_buttons();
        ticks = a.count;
        break;
    case Branch_Action::undo:
        if (!session_.undo_take_over()) return err_no_branch;
        break;
    case Branch_Action::redo:
        if (!session_.redo_take_over()) return err_no_branch;
        break;
    case Branch_Action::branch:
        if (!session_.switch_branch(a.frame)) return err_no_branch;
        break;
    case Branch_Action::go_to: session_.seek(a.frame); break;
    case Branch_Action::play: ticks = a.count; break;
    }
    for (int i = 0; i < ticks; i++) {
        if (emu_error_t err = tick()) return err;
        show();
    }
    script_input->held.reset();
    return nullptr;
}

emu_error_t Run::write_branch_list() const {
    FILE* out = std::fopen(opt.branch_list_path.c_str(), "w");
    if (!out) return err_open_write_error;
    const Game_History& h = const_cast<Session&>(session_).history();
    const Film_Branches& b = h.branches();
    for (const Film_Branches::line_t& l : b.lines()) {
        const bool current = l.id == b.current();
        const Nes_Film* f = current ? &h.film() : l.film.get();
        if (!f || f->empty()) continue;
        std::fprintf(out, "%d %d %d %d %d %d %d\n", l.id, l.parent, l.fork, f->begin(), f->end(),
                     current ? h.position() : l.left_at, current ? 1 : 0);
    }
    return std::fclose(out) == 0 ? nullptr : err_write_error;
}

emu_error_t Run::play() {
    Nes_Recorder& emu = session_.recorder();
    const Nes_Film& film = session_.film();
    const auto started = std::chrono::steady_clock::now();
    if (!opt.film_path.empty()) {
        // Replay the film from its start to its end, or for --frames; a
        // script that presses a button takes over, as a player would.
        const int limit = opt.frames_given ? opt.frames : film.end() - film.begin();
        for (; frames_ < limit && (opt.frames_given || emu.tell() < film.end()); frames_++) {
            if (emu_error_t err = tick()) return err;
            show();
        }
    } else {
        for (; frames_ < opt.frames; frames_++) {
            for (int f : opt.soft_resets)
                if (f == frames_) emu.reset(false, false);
            if (emu_error_t err = tick()) return err;
            show();
            if (opt.until_status && status_reported(machine())) {
                status_seen_ = true;
                frames_++;
                break;
            }
        }
    }
    script_input->watch_recorded = true;
    for (const Branch_Action& a : opt.actions) {
        if (emu_error_t err = run_action(a)) return err;
    }
    script_input->watch_recorded = false;
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (opt.seek_frame >= 0) emu.seek(film.clamp(opt.seek_frame));
    if (opt.rewind_frames > 0) {
        // The rewind key held for that many ticks; it stops at the start of
        // the history.
        script_input->rewinding = true;
        for (int i = 0; i < opt.rewind_frames; i++) {
            if (!session_.tick()) break;
            show();
        }
        script_input->rewinding = false;
    }
    return nullptr;
}

emu_error_t Run::save() {
    if (emu_error_t err = output.close()) return err;
    Nes_Film& film = session_.film();
    if (!opt.save_film_path.empty()) {
        if (emu_error_t err =
                save_movie_file(film, opt.save_film_path.c_str(), &session_.history().branches()))
            return err;
    }
    if (!opt.save_snapshot_path.empty()) {
        if (emu_error_t err = save_snapshot_file(film, opt.save_snapshot_path.c_str())) return err;
    }
    if (!opt.branch_list_path.empty()) {
        if (emu_error_t err = write_branch_list()) return err;
    }
    return nullptr;
}
