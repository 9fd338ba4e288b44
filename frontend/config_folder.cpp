#include "frontend/config_folder.h"

#include <sys/stat.h>

#include "frontend/user_files.h"
#include "io/file_io.h"

namespace {

const char text_saving_off[] = "; nothing will be saved this session";
const char text_settings_kept[] = "they will not be saved this session";

bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void Config_Folder::set_up(const std::string& config_base) {
    std::string problem;
    if (emu_error_t err = set_up_config_folder(config_base, &folder_, &problem)) {
        // Play goes on without saving; the player's settings still apply
        // when their folder is there.
        const std::string notice = std::string(err) + ": " + problem + text_saving_off;
        view.show_notice(notice.c_str());
        std::string base = config_base;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        if (is_folder(base + "/Vantarex")) read_folder_ = base + "/Vantarex/";
    } else {
        // The screenshots folder is where they went before the pictures
        // folder.
        for (const char* sub : {"", "sram", "snap", "screenshots"})
            remove_stale_temp_files(folder_ + sub);
        read_folder_ = folder_;
    }
}

bool Config_Folder::readable(const settings_file_t& file) {
    const std::string path = read_folder_ + file.name;
    const std::string reason = unreadable_reason(path.c_str());
    if (reason.empty()) return true;
    unreadable.insert(file.name);
    const char* what = &file == &input_cfg ? "the key bindings" : "the settings";
    view.show_notice(read_error_text(what, path, reason, text_settings_kept).c_str());
    return false;
}
