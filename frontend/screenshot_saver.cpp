#include "frontend/screenshot_saver.h"

#include <ctime>

#include "frontend/file_kind.h"
#include "frontend/notices.h"
#include "frontend/screenshot.h"
#include "frontend/settings.h"
#include "frontend/user_files.h"

emu_error_t Screenshot_Saver::save(const std::string& path, bool integer_scaling) {
    if (!session.game_loaded()) return nullptr;
    int w = 0, h = 0;
    view.picture_area(&w, &h);
    if (emu_error_t err = session.picture().save_png(path, session.shown_machine().frame(), w, h,
                                                     integer_scaling)) {
        notify(view, save_error_text("the screenshot", path, err));
        return err;
    }
    last_ = path;
    const std::string notice = text_screenshot_saved + path;
    view.show_notice(notice.c_str());
    view.show_message(text_screenshot_over);
    return nullptr;
}

emu_error_t Screenshot_Saver::quick(const std::string& game, bool integer_scaling) {
    if (!session.game_loaded()) return nullptr;
    if (folder_.empty()) {
        notify(view, err_open_write_error);
        return err_open_write_error;
    }
    if (!make_folder(folder_)) {
        notify(view, "Couldn't save the screenshot: " + why_not_a_folder(folder_));
        return err_open_write_error;
    }
    const std::time_t now = std::time(nullptr);
    std::string path;
    for (int n = 1; n <= max_screenshot_suffix; n++) {
        path = folder_ + "/" + screenshot_file_name(game, now, n);
        if (!path_exists(path)) break;
        if (n == max_screenshot_suffix) {
            notify(view, err_open_write_error);
            return err_open_write_error;
        }
    }
    return save(path, integer_scaling);
}
