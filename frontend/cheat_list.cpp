#include "frontend/cheat_list.h"

#include <algorithm>
#include <cctype>

#include "frontend/cheat_codes.h"
#include "frontend/settings.h"
#include "io/data_reader.h"
#include "io/file_io.h"

const char err_too_many_codes_on[] = "At most 64 codes can be on at once";
const char err_cheat_list_full[] = "A game's list holds at most 256 codes";
static_assert(Cheat_List::max_entries == 256, "the message names the limit");

namespace {

const char file_heading[] = "# Cheat codes: the code, \"on\" or \"off\", then its name.\n";

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Control characters would break the line or the list's display; a name cut
// inside a UTF-8 sequence loses the whole character.
std::string clean_name(const std::string& name) {
    std::string out = trimmed(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (out.size() > Cheat_List::max_name_bytes) {
        size_t n = Cheat_List::max_name_bytes;
        while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) n--;
        out.resize(n);
    }
    return trimmed(out);
}

bool same_word(const std::string& a, const char* b) {
    if (a.size() != std::char_traits<char>::length(b)) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

bool in_set(const cheat_set_t& set, const cheat_code_t& c) {
    return std::find(set.codes, set.codes + set.count, c) != set.codes + set.count;
}

} // namespace

size_t Cheat_List::codes_on(const cheat_code_t* besides) const {
    cheat_set_t set = active();
    size_t n = set.count;
    if (besides && !in_set(set, *besides)) n++;
    return n;
}

emu_error_t Cheat_List::add(const std::string& name, const std::string& text, bool on) {
    if (entries_.size() >= max_entries) return err_cheat_list_full;
    cheat_entry_t e;
    if (emu_error_t err = parse_cheat_code(text, &e.code)) return err;
    if (on && codes_on(&e.code) > cheat_set_t::max_codes) return err_too_many_codes_on;
    e.text = trimmed(text);
    e.name = clean_name(name);
    e.on = on;
    entries_.push_back(e);
    return nullptr;
}

void Cheat_List::remove(size_t index) {
    if (index < entries_.size()) entries_.erase(entries_.begin() + long(index));
}

void Cheat_List::rename(size_t index, const std::string& name) {
    if (index < entries_.size()) entries_[index].name = clean_name(name);
}

emu_error_t Cheat_List::set_on(size_t index, bool on) {
    if (index >= entries_.size()) return nullptr;
    cheat_entry_t& e = entries_[index];
    if (on && !e.on && codes_on(&e.code) > cheat_set_t::max_codes) return err_too_many_codes_on;
    e.on = on;
    return nullptr;
}

cheat_set_t Cheat_List::active() const {
    cheat_set_t set = {};
    for (const cheat_entry_t& e : entries_) {
        if (!e.on || in_set(set, e.code)) continue;
        if (set.count == cheat_set_t::max_codes) break;
        set.codes[set.count++] = e.code;
    }
    return set;
}

void Cheat_List::follow(const cheat_set_t& codes) {
    const uint32_t count = std::min<uint32_t>(codes.count, cheat_set_t::max_codes);
    for (cheat_entry_t& e : entries_) e.on = in_set(codes, e.code);
    for (uint32_t i = 0; i < count; i++) {
        const cheat_code_t& c = codes.codes[i];
        const bool listed = std::any_of(entries_.begin(), entries_.end(),
                                        [&](const cheat_entry_t& e) { return e.code == c; });
        if (listed || !cheat_code_valid(c)) continue;
        // Past a full list, the code is still in force; it only has no line.
        if (entries_.size() >= max_entries) break;
        const std::string text = raw_cheat_text(c);
        entries_.push_back({text, text, c, true});
    }
}

// The file

emu_error_t Cheat_List::read(Data_Reader& in) {
    entries_.clear();
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < max_file_bytes) {
        const int32_t n = in.read_some(
            chunk, int32_t(std::min<size_t>(sizeof chunk, max_file_bytes - bytes.size())));
        if (n < 0) return err_read_error;
        if (n == 0) break;
        bytes.append(chunk, size_t(n));
    }
    size_t at = 0;
    while (at < bytes.size() && entries_.size() < max_entries) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = trimmed(bytes.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line = trimmed(line.substr(0, line.size() - 1));
        if (line.empty() || line[0] == '#') continue;

        const size_t code_end = std::min(line.find_first_of(" \t"), line.size());
        std::string rest = trimmed(line.substr(code_end));
        const size_t word_end = std::min(rest.find_first_of(" \t"), rest.size());
        const std::string word = rest.substr(0, word_end);
        bool on = true;
        if (same_word(word, "on") || same_word(word, "off")) {
            on = same_word(word, "on");
            rest = rest.substr(word_end);
        }
        const std::string code = line.substr(0, code_end);
        // A code the device has no room for loads switched off.
        if (add(rest, code, on) == err_too_many_codes_on) add(rest, code, false);
    }
    return nullptr;
}

std::string Cheat_List::text() const {
    std::string text = file_heading;
    for (const cheat_entry_t& e : entries_) {
        text += e.text + (e.on ? " on" : " off");
        if (!e.name.empty()) text += " " + e.name;
        text += "\n";
    }
    return text;
}

emu_error_t Cheat_List::write(Data_Writer& out) const {
    const std::string t = text();
    return out.write(t.data(), int32_t(t.size()));
}

std::string cheat_file_path(const std::string& config_folder, const std::string& game_name) {
    if (config_folder.empty() || game_name.empty()) return std::string();
    return config_folder + "cheats/" + game_name + ".cht";
}

Cheat_List load_cheat_file(const std::string& path) {
    Cheat_List list;
    if (path.empty()) return list;
    Std_File_Reader_u in;
    if (in.open(path)) return list;
    list.read(in);
    return list;
}

emu_error_t save_cheat_file(const std::string& path, const Cheat_List& list) {
    if (path.empty()) return nullptr;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !make_folder(path.substr(0, slash)))
        return err_open_write_error;
    return write_file_safely(path, false, [&](Data_Writer& out) { return list.write(out); });
}
