#include "frontend/joypad_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

int pad_bits(const std::string& s) {
    static const char letters[] = "ABsSUDLR";
    if (s == "-") return 0;
    int bits = 0;
    for (char c : s) {
        const char* p = std::strchr(letters, c);
        if (!p || !c) return -1;
        bits |= 1 << (p - letters);
    }
    return bits;
}

} // namespace

bool parse_number(const char* s, long min, long max, long* out) {
    if (!s || !*s) return false;
    const char* digits = s;
    int base = 10;
    if (*s == '$') {
        digits = s + 1;
        base = 16;
    } else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        digits = s + 2;
        base = 16;
    }
    if (!*digits) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(digits, &end, base);
    if (errno || *end || v < min || v > max) return false;
    *out = v;
    return true;
}

emu_error_t Joypad_Script::load(const char* path) {
    std::ifstream in(path);
    if (!in) return err_open_error;
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

emu_error_t Joypad_Script::parse(const std::string& text) {
    static const char bad_line[] = "Bad line in joypad script";
    changes.clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string frame_text, pad1, pad2, extra;
        if (!(fields >> frame_text)) continue;
        long frame = 0;
        if (!parse_number(frame_text.c_str(), 0, 0x3FFFFFFF, &frame)) return bad_line;
        if (!(fields >> pad1)) return bad_line;
        if (!(fields >> pad2)) pad2 = "-";
        if (fields >> extra) return bad_line;
        int p1 = pad_bits(pad1), p2 = pad_bits(pad2);
        if (p1 < 0 || p2 < 0) return bad_line;
        changes.push_back({int(frame), joypads_t(uint16_t(p1 | (p2 << 8)))});
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const change_t& a, const change_t& b) { return a.frame < b.frame; });
    return nullptr;
}

joypads_t Joypad_Script::pads_at(int frame) const {
    auto it = std::upper_bound(changes.begin(), changes.end(), frame,
                               [](int f, const change_t& c) { return f < c.frame; });
    return it == changes.begin() ? joypads_t() : (it - 1)->pads;
}
