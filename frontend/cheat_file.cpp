#include "frontend/cheat_file.h"

#include "frontend/file_kind.h"
#include "frontend/settings.h"
#include "frontend/user_files.h"
#include "frontend/view.h"
#include "io/file_io.h"

namespace {

const char text_codes_kept[] = "the game's codes will not be saved this session";
const char what[] = "the cheat codes";

} // namespace

Cheat_List Cheat_File::open(const std::string& read_folder, const std::string& write_folder,
                            const std::string& game_name) {
    close();
    const std::string from = cheat_file_path(read_folder, game_name);
    if (from.empty()) return Cheat_List();
    path_ = cheat_file_path(write_folder, game_name);
    const std::string reason = unreadable_reason(from.c_str());
    if (!reason.empty()) {
        view.show_notice(read_error_text(what, from, reason, text_codes_kept).c_str());
        return Cheat_List();
    }
    writable_ = !path_.empty();
    Cheat_List list = load_cheat_file(from);
    saved = list.text();
    return list;
}

void Cheat_File::close() {
    path_.clear();
    writable_ = false;
    saved.clear();
}

emu_error_t Cheat_File::save(const Cheat_List& list) {
    if (!writable_ || (list.empty() && !is_regular_file(path_))) return nullptr;
    const std::string text = list.text();
    if (text == saved) return nullptr;
    // The folder is made on the first save; what stands in its way is the
    // cause.
    const std::string folder = path_.substr(0, path_.rfind('/'));
    if (!make_folder(folder)) {
        error = save_error_text(what, path_, why_not_a_folder(folder));
        return error.c_str();
    }
    if (emu_error_t err = save_cheat_file(path_, list)) {
        error = save_error_text(what, path_, err);
        return error.c_str();
    }
    saved = text;
    return nullptr;
}
