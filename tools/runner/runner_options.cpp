#include "tools/runner/runner_options.h"

#include <string>

#include "frontend/cheat_codes.h"
#include "frontend/joypad_script.h"
#include "frontend/settings.h"

namespace {

using Options = Runner_Options;

template <class T> bool number(const char* arg, long min, long max, T* out) {
    long v = 0;
    if (!parse_number(arg, min, max, &v)) return false;
    *out = T(v);
    return true;
}

bool flag(bool* out, bool value) {
    *out = value;
    return true;
}

bool file(const char* arg, std::string* out) {
    if (!arg) return false;
    *out = arg;
    return true;
}

// Addresses are hexadecimal, with or without "$" or "0x".
bool address(const char* arg, long* out) {
    if (!arg || !*arg) return false;
    if (*arg == '$' || (arg[0] == '0' && (arg[1] == 'x' || arg[1] == 'X')))
        return parse_number(arg, 0, 0xFFFF, out);
    const std::string hex = std::string("0x") + arg;
    return parse_number(hex.c_str(), 0, 0xFFFF, out);
}

bool peek(const char* arg, Options& o) {
    if (!arg) return false;
    const std::string text = arg;
    const size_t colon = text.find(':');
    long at = 0, length = 1;
    if (!address(text.substr(0, colon).c_str(), &at)) return false;
    if (colon != std::string::npos &&
        !parse_number(text.substr(colon + 1).c_str(), 1, 0x10000, &length))
        return false;
    o.peeks.push_back({uint32_t(at), int(length)});
    return true;
}

// "F:N:PADS", the pads as a joypad script writes them (at least one button).
bool take_over(const char* arg, Options& o) {
    if (!arg) return false;
    const std::string text = arg;
    const size_t a = text.find(':');
    const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) return false;
    long frame = 0, count = 0;
    if (!parse_number(text.substr(0, a).c_str(), 0, 0x3FFFFFFF, &frame) ||
        !parse_number(text.substr(a + 1, b - a - 1).c_str(), 1, 100000000, &count))
        return false;
    Joypad_Script pads;
    if (pads.parse("0 " + text.substr(b + 1)) != nullptr) return false;
    Branch_Action act;
    act.kind = Branch_Action::take_over;
    act.frame = int32_t(frame);
    act.count = int(count);
    act.pads = pads.pads_at(0);
    if (act.pads.bits == 0) return false;
    o.actions.push_back(act);
    return true;
}

bool branch_action(Options& o, Branch_Action::kind_t kind, const char* arg = nullptr,
                   long max = 0) {
    Branch_Action act;
    act.kind = kind;
    if (kind == Branch_Action::undo || kind == Branch_Action::redo) {
        o.actions.push_back(act);
        return true;
    }
    long v = 0;
    if (!parse_number(arg, kind == Branch_Action::play ? 1 : 0, max, &v)) return false;
    if (kind == Branch_Action::play)
        act.count = int(v);
    else
        act.frame = int32_t(v);
    o.actions.push_back(act);
    return true;
}

// One option: its name, what follows it (null for none), its line of the
// usage text ('\n' goes on below it), what its argument must be, and what
// it sets. set is false when the argument is not of that kind.
struct option_t {
    const char* name;
    const char* arg;
    const char* help;
    const char* needs;
    bool (*set)(Options& o, const char* arg);
};

const option_t options[] = {
    {"--frames", "N", "frames to run (default 600)", "a frame count",
     [](Options& o, const char* a) {
         o.frames_given = true;
         return number(a, 0, 100000000, &o.frames);
     }},
    {"--until-status", nullptr, "stop once the program reports through $6000", nullptr,
     [](Options& o, const char*) { return flag(&o.until_status, true); }},
    {"--peek", "ADDR[:LEN]", "print bytes of the CPU address space after the run", "ADDR[:LEN]",
     [](Options& o, const char* a) { return peek(a, o); }},
    {"--text", "ADDR", "print the zero-terminated text at ADDR", "an address",
     [](Options& o, const char* a) {
         long at = 0;
         if (!address(a, &at)) return false;
         o.texts.push_back(uint32_t(at));
         return true;
     }},
    {"--nametable-text", nullptr, "print the four nametables as text", nullptr,
     [](Options& o, const char*) { return flag(&o.nametable_text, true); }},
    {"--input", "FILE", "joypad script: lines 'FRAME PAD1 [PAD2]', pads from ABsSUDLR or -",
     "a file", [](Options& o, const char* a) { return file(a, &o.input_path); }},
    {"--soft-reset", "FRAME", "press reset before that frame (repeatable)", "a frame number",
     [](Options& o, const char* a) {
         int frame = 0;
         if (!number(a, 0, 100000000, &frame)) return false;
         o.soft_resets.push_back(frame);
         return true;
     }},
    {"--trace", nullptr, "print each CPU instruction before it executes", nullptr,
     [](Options& o, const char*) { return flag(&o.trace, true); }},
    {"--pc", "ADDR", "start at ADDR after power-on instead of the reset vector", "an address",
     [](Options& o, const char* a) { return address(a, &o.start_pc); }},
    {"--no-picture", nullptr, "run without drawing the picture", nullptr,
     [](Options& o, const char*) { return flag(&o.picture, false); }},
    {"--no-sound", nullptr, "run without synthesising sound", nullptr,
     [](Options& o, const char*) { return flag(&o.sound, false); }},
    {"--no-idle-skip", nullptr, "run every pass of waiting loops (the same results, slower)",
     nullptr, [](Options& o, const char*) { return flag(&o.idle_skip, false); }},
    {"--screenshot", "FILE", "write the last frame as the composite filter shows it (PNG)",
     "a file", [](Options& o, const char* a) { return file(a, &o.screenshot_path); }},
    {"--screenshot-raw", "FILE", "write the last frame with one colour per pixel (PNG)", "a file",
     [](Options& o, const char* a) { return file(a, &o.screenshot_raw_path); }},
    {"--wav", "FILE", "write the sound of the run as a WAV file", "a file",
     [](Options& o, const char* a) { return file(a, &o.wav_path); }},
    {"--rate", "HZ", "sample rate, 6000 to 48000 (default 44100)",
     "a sample rate from 6000 to 48000 Hz",
     [](Options& o, const char* a) {
         return number(a, long(sample_rate_range.lowest), long(sample_rate_range.highest),
                       &o.sample_rate);
     }},
    {"--stereo", nullptr, "sound through the stereo effects buffer", nullptr,
     [](Options& o, const char*) { return flag(&o.stereo, true); }},
    {"--echo-depth", "N", "echo depth 0-255 for --stereo (default 31)", "a value from 0 to 255",
     [](Options& o, const char* a) { return number(a, 0, 255, &o.echo_depth); }},
    {"--film", "FILE", "replay a film from its start to its end (or --frames)", "a file",
     [](Options& o, const char* a) { return file(a, &o.film_path); }},
    {"--snapshot", "FILE", "continue live from the end of a snapshot file", "a file",
     [](Options& o, const char* a) { return file(a, &o.snapshot_path); }},
    {"--save-film", "FILE", "save the history at the end as a film", "a file",
     [](Options& o, const char* a) { return file(a, &o.save_film_path); }},
    {"--save-snapshot", "FILE", "save a snapshot file at the end", "a file",
     [](Options& o, const char* a) { return file(a, &o.save_snapshot_path); }},
    {"--seek", "F", "after the run, go to frame F", "a frame number",
     [](Options& o, const char* a) { return number(a, 0, 0x3FFFFFFF, &o.seek_frame); }},
    {"--rewind", "N", "after the run, rewind for N ticks as the window does", "a frame count",
     [](Options& o, const char* a) { return number(a, 0, 100000000, &o.rewind_frames); }},
    {"--record-indefinitely", "0|1",
     "keep the whole history (1, the default) or the last\nfive minutes, as the window's "
     "setting does",
     "0 or 1", [](Options& o, const char* a) { return number(a, 0, 1, &o.record_indefinitely); }},
    {"--run-ahead", "N",
     "show each live frame's picture N frames (0-3) further on, as\nthe window's Core > "
     "Run-ahead does; what is recorded is the same",
     "0 to 3 frames", [](Options& o, const char* a) { return number(a, 0, 3, &o.run_ahead); }},
    {"--cheat", "CODE",
     "switch a cheat code on (Game Genie, ADDR:VALUE or\nADDR?COMPARE:VALUE; repeatable)",
     "a Game Genie or raw cheat code",
     [](Options& o, const char* a) {
         cheat_code_t code;
         if (!a || parse_cheat_code(a, &code)) return false;
         o.cheats.push_back(a);
         return true;
     }},
    {"--take-over", "F:N:PADS",
     "after the run, go to frame F and hold PADS for N ticks,\ntaking over there; the future "
     "is kept as a branch",
     "F:N:PADS with a button", [](Options& o, const char* a) { return take_over(a, o); }},
    {"--undo", nullptr, "then go back to the branch the last take-over left", nullptr,
     [](Options& o, const char*) { return branch_action(o, Branch_Action::undo); }},
    {"--redo", nullptr, "then go forward again to the branch --undo left", nullptr,
     [](Options& o, const char*) { return branch_action(o, Branch_Action::redo); }},
    {"--branch", "ID", "then switch to branch ID, where it was left", "a branch number",
     [](Options& o, const char* a) {
         return branch_action(o, Branch_Action::branch, a, 0x7FFFFFFF);
     }},
    {"--goto", "F", "then go to frame F of the branch played", "a frame number",
     [](Options& o, const char* a) {
         return branch_action(o, Branch_Action::go_to, a, 0x3FFFFFFF);
     }},
    {"--play", "N", "then play N ticks (these six repeat, in order)", "a frame count",
     [](Options& o, const char* a) { return branch_action(o, Branch_Action::play, a, 100000000); }},
    {"--branch-list", "FILE",
     "at the end, one line per branch: id, parent, fork,\nbegin, end, frame left at, 1 if current",
     "a file", [](Options& o, const char* a) { return file(a, &o.branch_list_path); }},
    {"--hashes", "FILE",
     "one line per shown frame: frame, picture CRC, sound CRC\n(and the branch, with the "
     "options above)",
     "a file", [](Options& o, const char* a) { return file(a, &o.hashes_path); }},
    {"--bench", nullptr, "print frames per second", nullptr,
     [](Options& o, const char*) { return flag(&o.bench, true); }},
    {"--json", nullptr, "print a one-line summary", nullptr,
     [](Options& o, const char*) { return flag(&o.json, true); }},
};

// Where the descriptions start in the usage text; a longer option and its
// argument get two spaces.
constexpr size_t help_column = 24;

const option_t* find_option(const std::string& name) {
    for (const option_t& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

} // namespace

std::string parse_runner_options(int argc, char** argv, Runner_Options* out) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (const option_t* o = find_option(a)) {
            const char* arg = o->arg && i + 1 < argc ? argv[++i] : nullptr;
            if (!o->set(*out, arg)) return a + " needs " + o->needs;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option";
        } else if (out->cartridge_path.empty()) {
            out->cartridge_path = a;
        } else {
            return "only one cartridge can be given";
        }
    }
    if (out->cartridge_path.empty()) return "no cartridge given";
    if (!out->sound && !out->wav_path.empty()) return "a WAV file needs the sound";
    if (!out->film_path.empty() && !out->snapshot_path.empty())
        return "--film and --snapshot cannot be combined";
    if (!out->film_path.empty() && !out->cheats.empty())
        return "--cheat cannot be combined with --film: a film carries its own codes";
    if (!out->picture && (!out->screenshot_path.empty() || !out->screenshot_raw_path.empty()))
        return "a screenshot needs the picture";
    return std::string();
}

std::string runner_usage() {
    std::string text = "usage: vantarex-run [options] CARTRIDGE\n";
    for (const option_t& o : options) {
        std::string line = std::string("  ") + o.name;
        if (o.arg) line += std::string(" ") + o.arg;
        line.append(line.size() < help_column ? help_column - line.size() : 2, ' ');
        for (const char* c = o.help; *c; c++) {
            line += *c;
            if (*c == '\n') line.append(help_column, ' ');
        }
        text += line + "\n";
    }
    return text;
}
