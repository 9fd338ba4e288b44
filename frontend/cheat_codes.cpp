#include "frontend/cheat_codes.h"

#include <cctype>
#include <cstdio>

const char err_not_a_cheat_code[] = "Not a cheat code";
const char err_cheat_not_memory[] = "A code's address must be RAM or cartridge ROM";

namespace {

// The Game Genie's sixteen letters, by the 4-bit value each stands for.
constexpr char genie_letters[] = "APZLGITYEOXUKSVN";

int genie_value(char c) {
    c = char(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 16; i++)
        if (genie_letters[i] == c) return i;
    return -1;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// All of text as hexadecimal of 1 to max_digits digits.
bool hex_field(const std::string& text, size_t max_digits, int* out) {
    if (text.empty() || text.size() > max_digits) return false;
    int v = 0;
    for (char c : text) {
        const int d = hex_value(c);
        if (d < 0) return false;
        v = v * 16 + d;
    }
    *out = v;
    return true;
}

// The device scrambles the bits of address, value and compare over its
// letters n[0..7]; each line below gathers one field's bits back, high to
// low. Bit 3 of n[2] only tells the device how many letters follow.
bool decode_genie(const std::string& t, cheat_code_t* out) {
    if (t.size() != 6 && t.size() != 8) return false;
    int n[8] = {};
    for (size_t i = 0; i < t.size(); i++)
        if ((n[i] = genie_value(t[i])) < 0) return false;
    const int address = 0x8000 | (n[3] & 7) << 12 | (n[5] & 7) << 8 | (n[4] & 8) << 8 |
                        (n[2] & 7) << 4 | (n[1] & 8) << 4 | (n[4] & 7) | (n[3] & 8);
    const int last = t.size() == 8 ? n[7] : n[5];
    const int value = (n[1] & 7) << 4 | (n[0] & 8) << 4 | (n[0] & 7) | (last & 8);
    *out = {uint16_t(address), uint8_t(value), 0, 0, 0};
    if (t.size() == 8) {
        out->compare = uint8_t((n[7] & 7) << 4 | (n[6] & 8) << 4 | (n[6] & 7) | (n[5] & 8));
        out->flags = cheat_compare;
    }
    return true;
}

} // namespace

emu_error_t parse_cheat_code(const std::string& text, cheat_code_t* out) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return err_not_a_cheat_code;
    const std::string t = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (decode_genie(t, out)) return nullptr;

    const size_t colon = t.find(':');
    if (colon == std::string::npos) return err_not_a_cheat_code;
    const size_t question = t.find('?');
    const bool compares = question != std::string::npos && question < colon;
    int address = 0, compare = 0, value = 0;
    if (!hex_field(t.substr(0, compares ? question : colon), 4, &address) ||
        (compares && !hex_field(t.substr(question + 1, colon - question - 1), 2, &compare)) ||
        !hex_field(t.substr(colon + 1), 2, &value))
        return err_not_a_cheat_code;
    *out = {uint16_t(address), uint8_t(value), uint8_t(compare),
            uint8_t(compares ? cheat_compare : 0), 0};
    return cheat_code_valid(*out) ? nullptr : err_cheat_not_memory;
}

std::string raw_cheat_text(const cheat_code_t& c) {
    char text[16];
    if (c.flags & cheat_compare)
        std::snprintf(text, sizeof text, "%04X?%02X:%02X", c.address, c.compare, c.value);
    else
        std::snprintf(text, sizeof text, "%04X:%02X", c.address, c.value);
    return text;
}
