// vantarex-run: the headless runner. Loads a cartridge (plain or gzip, with a
// patch beside it), runs frames through the facade and reports what the
// program left in memory, on screen and in its sound.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/composite_filter.h"
#include "core/nes_emu.h"
#include "core/cpu_disasm.h"
#include "io/file_io.h"
#include "frontend/joypad_script.h"
#include "tools/runner/runner_options.h"
#include "frontend/screenshot.h"
#include "tools/runner/wav_writer.h"
#include "frontend/film_commands.h"
#include "frontend/input.h"
#include "frontend/session.h"
#include "frontend/sound_out.h"
#include "frontend/sound_out_i_null.h"
#include "frontend/sound_settings.h"
#include "frontend/view_i_null.h"
#include "record/film.h"
#include "record/recorder.h"

namespace {

const char usage_text[] =
    "usage: vantarex-run [options] CARTRIDGE\n"
    "  --frames N            frames to run (default 600)\n"
    "  --until-status        stop once the program reports through $6000\n"
    "  --peek ADDR[:LEN]     print bytes of the CPU address space after the run\n"
    "  --text ADDR           print the zero-terminated text at ADDR\n"
    "  --nametable-text      print the four nametables as text\n"
    "  --input FILE          joypad script: lines 'FRAME PAD1 [PAD2]', pads from ABsSUDLR or -\n"
    "  --soft-reset FRAME    press reset before that frame (repeatable)\n"
    "  --trace               print each CPU instruction before it executes\n"
    "  --pc ADDR             start at ADDR after power-on instead of the reset vector\n"
    "  --no-picture          run without drawing the picture\n"
    "  --no-sound            run without synthesising sound\n"
    "  --no-idle-skip        run every pass of waiting loops (the same results, slower)\n"
    "  --screenshot FILE     write the last frame as the composite filter shows it (PNG)\n"
    "  --screenshot-raw FILE write the last frame with one colour per pixel (PNG)\n"
    "  --wav FILE            write the sound of the run as a WAV file\n"
    "  --rate HZ             sample rate, 6000 to 48000 (default 44100)\n"
    "  --stereo              sound through the stereo effects buffer\n"
    "  --echo-depth N        echo depth 0-255 for --stereo (default 31)\n"
    "  --film FILE           replay a film from its start to its end (or --frames)\n"
    "  --snapshot FILE       continue live from the end of a snapshot file\n"
    "  --save-film FILE      save the history at the end as a film\n"
    "  --save-snapshot FILE  save a snapshot file at the end\n"
    "  --seek F              after the run, go to frame F\n"
    "  --rewind N            after the run, rewind for N ticks as the window does\n"
    "  --record-indefinitely 0|1  keep the whole history (1, the default) or the last\n"
    "                        five minutes, as the window's setting does\n"
    "  --hashes FILE         one line per shown frame: frame, picture CRC, sound CRC\n"
    "  --bench               print frames per second\n"
    "  --json                print a one-line summary\n";

// The joypads from the script, by the frame about to be emulated; the rewind
// key held when asked.
class Script_Input : public input {
public:
    Script_Input(const Joypad_Script& s, const Nes_Recorder& r) : script(s), recorder(r) {}

    emu_error_t init() override { return nullptr; }
    emu_error_t load(Data_Reader&) override { return nullptr; }
    emu_error_t save(Data_Writer&) override { return nullptr; }
    void set_default_bindings() override {}
    bool configure() override { return false; }
    void poll() override {}
    // While the rewind key is held the pad is left alone: a button pressed
    // then would take over from the shown frame.
    joypads_t joypads() override {
        return rewinding ? joypads_t() : script.pads_at(recorder.tell());
    }
    void clock_rapid_fire() override {}
    int rewind_direction() override { return rewinding ? -1 : 1; }
    void set_rewind_direction(int d) override { rewinding = d < 0; }
    bool fast_forward() override { return false; }
    void set_fast_forward(bool) override {}
    void reset_controls() override { rewinding = false; }
    void set_active(bool) override {}

    bool rewinding = false;

private:
    const Joypad_Script& script;
    const Nes_Recorder& recorder;
};

// The runner has no window: errors come back from the session, and notices
// go to standard error.
class Runner_View : public view_i_null {
public:
    void show_notice(const char* text) override {
        std::fprintf(stderr, "vantarex-run: %s\n", text);
    }
};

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

void print_nametables(const Nes_Machine& m) {
    const Nes_Picture_Unit& ppu = m.ppu();
    for (int slot = 0; slot < 4; slot++) {
        std::printf("nametable $%04X:\n", 0x2000 + slot * 0x400);
        const uint8_t* page = ppu.nt_pages[slot];
        for (int row = 0; row < 30; row++) {
            char text[33];
            for (int col = 0; col < 32; col++) {
                int tile = page[row * 32 + col];
                text[col] = (tile >= 32 && tile <= 126) ? char(tile) : '.';
            }
            text[32] = 0;
            std::printf("%s\n", text);
        }
    }
}

std::string read_text(const Nes_Machine& m, uint32_t address) {
    std::string text;
    for (int i = 0; i < 4096; i++) {
        int c = m.peek(address + i);
        if (!c) break;
        text += char(c);
    }
    return text;
}

bool status_reported(const Nes_Machine& m) {
    return m.peek(0x6001) == 0xDE && m.peek(0x6002) == 0xB0 && m.peek(0x6003) == 0x61 &&
           m.peek(0x6000) < 0x80;
}

std::string json_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uint8_t(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// The last frame through the composite filter, and with each pixel's colour
// code turned into RGB through the filter's 512-colour output.
emu_error_t write_screenshots(const Runner_Options& opt, Composite_Filter& filter,
                              const frame_report_t* frame) {
    if (!frame || !frame->picture_start) return "No picture to write";
    const frame_report_t& f = *frame;
    std::vector<uint8_t> colors(Composite_Filter::color_count * 3);
    // Only the colours are asked for: the filter's table stays as it is.
    composite_setup_t setup = filter.setup();
    setup.rgb_out = colors.data();
    if (emu_error_t err = filter.configure(setup)) return err;
    if (!opt.screenshot_path.empty()) {
        if (emu_error_t err = write_frame_png(opt.screenshot_path.c_str(), filter, f)) return err;
    }
    if (!opt.screenshot_raw_path.empty()) {
        std::vector<uint8_t> rgb(256 * 240 * 3);
        for (int y = 0; y < 240; y++) {
            const uint8_t* row = f.picture_start + long(y) * f.row_stride;
            for (int x = 0; x < 256; x++) {
                const uint8_t* c = &colors[size_t(f.color_codes[row[x]] & 0x1FF) * 3];
                std::memcpy(&rgb[(size_t(y) * 256 + x) * 3], c, 3);
            }
        }
        if (emu_error_t err =
                write_png_rgb888(opt.screenshot_raw_path.c_str(), rgb.data(), 256, 240))
            return err;
    }
    return nullptr;
}

// What the run shows: each shown frame's samples go into the sound checksum
// and the WAV file, and its checksums into the --hashes file.
class Frame_Output {
public:
    explicit Frame_Output(const Runner_Options& options) : opt(options) {}
    ~Frame_Output() {
        if (hashes) std::fclose(hashes);
    }

    emu_error_t open() {
        if (opt.hashes_path.empty()) return nullptr;
        hashes = std::fopen(opt.hashes_path.c_str(), "w");
        return hashes ? nullptr : err_open_write_error;
    }

    // After each tick: the frame it showed and the samples it queued.
    void frame_shown(const Nes_Emu& emu, int32_t frame, const std::vector<int16_t>& samples) {
        long n = long(samples.size());
        crc = sound_crc(crc, samples.data(), n);
        if (!opt.wav_path.empty())
            recording.insert(recording.end(), samples.begin(), samples.end());
        if (hashes) {
            const frame_report_t* f = emu.frame();
            std::fprintf(hashes, "%d %08x %08x\n", frame, f ? picture_crc(*f) : 0,
                         sound_crc(crc_start, samples.data(), n));
        }
    }

    emu_error_t close() {
        if (hashes) {
            bool failed = std::fclose(hashes) != 0;
            hashes = nullptr;
            if (failed) return err_write_error;
        }
        if (opt.wav_path.empty()) return nullptr;
        return write_wav(opt.wav_path.c_str(), recording, opt.stereo ? 2 : 1, opt.sample_rate);
    }

    uint32_t samples_crc() const { return crc; }

private:
    const Runner_Options& opt;
    std::vector<int16_t> recording;
    uint32_t crc = crc_start;
    FILE* hashes = nullptr;
};

int fail(const char* text) {
    std::fprintf(stderr, "vantarex-run: %s\n", text);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    Runner_Options opt;
    if (const char* err = parse_runner_options(argc, argv, &opt)) {
        std::fprintf(stderr, "vantarex-run: %s\n%s", err, usage_text);
        return 2;
    }

    Joypad_Script script;
    if (!opt.input_path.empty()) {
        if (emu_error_t err = script.load(opt.input_path.c_str())) return fail(err);
    }

    // Every run goes through the window's own tick and commands: the Open
    // rules, recording, the history policy and rewinding are the same.
    Runner_View view;
    Session session(view);
    Nes_Recorder& emu = session.recorder();
    Nes_Film& film = session.film();
    auto controls = std::make_unique<Script_Input>(script, emu);
    Script_Input* script_input = controls.get();
    // What the tick queued for the shown frame; the output never waits, so
    // the run goes as fast as it can.
    std::vector<int16_t> written;
    session_platform_t platform;
    platform.controls = std::move(controls);
    // Without sound the facade keeps its silent buffer: no voice is synthesised.
    if (opt.sound) {
        platform.make_sound_out = [&written]() {
            auto out = std::make_unique<sound_out_i_null>(sound_out_i_null::pacing::none);
            out->set_sink([&written](const int16_t* in, long n) { written.assign(in, in + n); });
            return std::unique_ptr<sound_out>(std::move(out));
        };
    }
    if (emu_error_t err = session.start(std::move(platform))) return fail(err);
    sound_settings_t settings;
    settings.sample_rate = uint16_t(opt.sample_rate);
    settings.effects = opt.stereo;
    settings.echo_depth = uint8_t(opt.echo_depth);
    session.set_sound_settings(settings);
    session.set_record_indefinitely(opt.record_indefinitely);
    if (!opt.picture) emu.attach_picture_buffer(nullptr, Nes_Emu::picture_row_bytes);

    opened_game_t game;
    if (emu_error_t err = session.open_game(opt.cartridge_path, &game)) return fail(err);

    Nes_Machine& machine = emu.machine();
    if (opt.start_pc >= 0) machine.r.pc = uint32_t(opt.start_pc);
    if (opt.trace) machine.set_tracer(print_trace_line, stdout);
    machine.set_idle_skip(opt.idle_skip);

    // Files that do not open, or were made with another cartridge, are
    // passed over by the window; here they are errors.
    if (!opt.snapshot_path.empty()) {
        if (emu_error_t err = session.load_snapshot(opt.snapshot_path)) return fail(err);
    }
    if (!opt.film_path.empty()) {
        if (emu_error_t err = session.play_movie(opt.film_path)) return fail(err);
    }

    Frame_Output output(opt);
    if (emu_error_t err = output.open()) return fail(err);
    auto tick = [&]() -> emu_error_t {
        written.clear();
        if (!session.tick() && !session.game_loaded()) return session.status_text();
        return nullptr;
    };
    auto shown = [&]() { output.frame_shown(emu, session.shown_frame(), written); };

    bool status_seen = false;
    int frames = 0;
    auto started = std::chrono::steady_clock::now();
    if (!opt.film_path.empty()) {
        // Replay the film from its start to its end, or for --frames; a
        // script that presses a button takes over, as a player would.
        int limit = opt.frames_given ? opt.frames : film.end() - film.begin();
        for (; frames < limit && (opt.frames_given || emu.tell() < film.end()); frames++) {
            if (emu_error_t err = tick()) return fail(err);
            shown();
        }
    } else {
        for (; frames < opt.frames; frames++) {
            for (int f : opt.soft_resets)
                if (f == frames) emu.reset(false, false);
            if (emu_error_t err = tick()) return fail(err);
            shown();
            if (opt.until_status && status_reported(machine)) {
                status_seen = true;
                frames++;
                break;
            }
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (opt.seek_frame >= 0) emu.seek(film.clamp(opt.seek_frame));
    if (opt.rewind_frames > 0) {
        // The rewind key held for that many ticks; it stops at the start of
        // the history.
        script_input->rewinding = true;
        for (int i = 0; i < opt.rewind_frames; i++) {
            if (!session.tick()) break;
            shown();
        }
        script_input->rewinding = false;
    }
    if (emu_error_t err = output.close()) return fail(err);
    if (!opt.save_film_path.empty()) {
        if (emu_error_t err = save_movie_file(film, opt.save_film_path.c_str())) return fail(err);
    }
    if (!opt.save_snapshot_path.empty()) {
        if (emu_error_t err = save_snapshot_file(film, opt.save_snapshot_path.c_str()))
            return fail(err);
    }

    std::string status_text;
    int status = -1;
    if (opt.until_status) {
        if (status_seen) {
            status = machine.peek(0x6000);
            status_text = read_text(machine, 0x6004);
            std::printf("status: %d\n%s\n", status, status_text.c_str());
        } else {
            std::printf("status: none\n");
        }
    }
    for (const Peek_Request& p : opt.peeks) {
        std::printf("$%04X:", p.address);
        for (int i = 0; i < p.length; i++) std::printf(" %02X", machine.peek(p.address + i));
        std::printf("\n");
    }
    for (uint32_t a : opt.texts) std::printf("%s\n", read_text(machine, a).c_str());
    if (opt.nametable_text) print_nametables(machine);
    if (!opt.screenshot_path.empty() || !opt.screenshot_raw_path.empty()) {
        if (emu_error_t err = write_screenshots(opt, session.picture().video_filter(), emu.frame()))
            return fail(err);
    }
    if (opt.bench) std::printf("%.0f frames per second\n", seconds > 0 ? frames / seconds : 0.0);
    if (opt.json) {
        const frame_report_t* f = emu.frame();
        std::printf("{\"frames\":%d,\"result\":\"%s\"", frames,
                    opt.until_status ? (status_seen ? (status == 0 ? "passed" : "failed") : "none")
                                     : "ran");
        if (status >= 0)
            std::printf(",\"status\":%d,\"text\":\"%s\"", status, json_escape(status_text).c_str());
        std::printf(",\"picture_crc\":\"%08x\",\"sound_crc\":\"%08x\"", f ? picture_crc(*f) : 0,
                    output.samples_crc());
        if (opt.bench) std::printf(",\"fps\":%.1f", seconds > 0 ? frames / seconds : 0.0);
        std::printf("}\n");
    }
    if (opt.until_status && (!status_seen || status != 0)) return 3;
    return 0;
}
