#include "frontend/handed_files.h"

#include <optional>

#include "core/nes_cartridge.h"
#include "frontend/cartridge_open.h"
#include "frontend/file_kind.h"
#include "frontend/texts.h"
#include "io/file_io.h"
#include "record/film_file.h"

emu_error_t handed_file_refusal(const std::string& path) {
    if (file_kind_of(path) == file_other) return err_not_game_file;
    if (!is_regular_file(path)) return err_not_regular_file;
    return nullptr;
}

std::string recent_cartridge_with_crc(const Recent_Files& recent, uint32_t crc) {
    for (const std::string& path : recent.entries()) {
        if (!is_regular_file(path)) continue;
        Nes_Cartridge cart;
        opened_game_t game;
        if (!open_cartridge_file(path, &cart, &game) && game.crc == crc) return path;
    }
    return std::string();
}

std::string cartridge_for(const std::string& film_path, const Recent_Files& recent, uint32_t* crc,
                          std::string* why) {
    std::optional<uint32_t> made_with;
    {
        Gzip_File_Reader_u in;
        emu_error_t err = in.open(film_path);
        if (!err) err = read_film_cartridge_crc(in, &made_with);
        if (err) {
            *why = file_error_text(err, film_path);
            return std::string();
        }
    }
    if (!made_with) {
        *why = file_error_text(text_needs_cartridge, film_path);
        return std::string();
    }
    *crc = *made_with;
    const std::string cartridge = recent_cartridge_with_crc(recent, *made_with);
    if (cartridge.empty())
        *why = file_error_text(
            needs_cartridge_text(*made_with, file_kind_of(film_path) == file_film).c_str(),
            film_path);
    return cartridge;
}
