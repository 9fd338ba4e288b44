#include "tools/runner/runner_options.h"

#include <string>

#include "frontend/joypad_script.h"

namespace {

// Addresses are hexadecimal, with or without "$" or "0x".
bool parse_address(const char* s, long* out) {
    if (!s || !*s) return false;
    if (*s == '$' || (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')))
        return parse_number(s, 0, 0xFFFF, out);
    std::string hex = std::string("0x") + s;
    return parse_number(hex.c_str(), 0, 0xFFFF, out);
}

} // namespace

const char* parse_runner_options(int argc, char** argv, Runner_Options* out) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long v = 0;
        if (a == "--frames") {
            if (!parse_number(next, 0, 100000000, &v)) return "--frames needs a frame count";
            out->frames = int(v);
            out->frames_given = true;
            i++;
        } else if (a == "--until-status") {
            out->until_status = true;
        } else if (a == "--peek") {
            if (!next) return "--peek needs ADDR[:LEN]";
            std::string arg = next;
            size_t colon = arg.find(':');
            long len = 1;
            if (!parse_address(arg.substr(0, colon).c_str(), &v)) return "--peek needs ADDR[:LEN]";
            if (colon != std::string::npos &&
                !parse_number(arg.substr(colon + 1).c_str(), 1, 0x10000, &len))
                return "--peek needs ADDR[:LEN]";
            out->peeks.push_back({uint32_t(v), int(len)});
            i++;
        } else if (a == "--text") {
            if (!parse_address(next, &v)) return "--text needs an address";
            out->texts.push_back(uint32_t(v));
            i++;
        } else if (a == "--nametable-text") {
            out->nametable_text = true;
        } else if (a == "--input") {
            if (!next) return "--input needs a file";
            out->input_path = next;
            i++;
        } else if (a == "--soft-reset") {
            if (!parse_number(next, 0, 100000000, &v)) return "--soft-reset needs a frame number";
            out->soft_resets.push_back(int(v));
            i++;
        } else if (a == "--trace") {
            out->trace = true;
        } else if (a == "--pc") {
            if (!parse_address(next, &v)) return "--pc needs an address";
            out->start_pc = v;
            i++;
        } else if (a == "--screenshot" || a == "--screenshot-raw") {
            if (!next) return "--screenshot needs a file";
            (a == "--screenshot" ? out->screenshot_path : out->screenshot_raw_path) = next;
            i++;
        } else if (a == "--wav") {
            if (!next) return "--wav needs a file";
            out->wav_path = next;
            i++;
        } else if (a == "--rate") {
            if (!parse_number(next, 6000, 48000, &v))
                return "--rate needs a sample rate from 6000 to 48000 Hz";
            out->sample_rate = v;
            i++;
        } else if (a == "--stereo") {
            out->stereo = true;
        } else if (a == "--echo-depth") {
            if (!parse_number(next, 0, 255, &v)) return "--echo-depth needs a value from 0 to 255";
            out->echo_depth = int(v);
            i++;
        } else if (a == "--film" || a == "--snapshot" || a == "--save-film" ||
                   a == "--save-snapshot" || a == "--hashes") {
            if (!next) return "a file name is missing";
            std::string& path = a == "--film"            ? out->film_path
                                : a == "--snapshot"      ? out->snapshot_path
                                : a == "--save-film"     ? out->save_film_path
                                : a == "--save-snapshot" ? out->save_snapshot_path
                                                         : out->hashes_path;
            path = next;
            i++;
        } else if (a == "--seek") {
            if (!parse_number(next, 0, 0x3FFFFFFF, &v)) return "--seek needs a frame number";
            out->seek_frame = v;
            i++;
        } else if (a == "--rewind") {
            if (!parse_number(next, 0, 100000000, &v)) return "--rewind needs a frame count";
            out->rewind_frames = int(v);
            i++;
        } else if (a == "--record-indefinitely") {
            if (!parse_number(next, 0, 1, &v)) return "--record-indefinitely needs 0 or 1";
            out->record_indefinitely = v != 0;
            i++;
        } else if (a == "--no-picture") {
            out->picture = false;
        } else if (a == "--no-sound") {
            out->sound = false;
        } else if (a == "--no-idle-skip") {
            out->idle_skip = false;
        } else if (a == "--bench") {
            out->bench = true;
        } else if (a == "--json") {
            out->json = true;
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
    if (!out->picture && (!out->screenshot_path.empty() || !out->screenshot_raw_path.empty()))
        return "a screenshot needs the picture";
    return nullptr;
}
