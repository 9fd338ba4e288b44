#include "frontend/battery_ram.h"

#include "core/nes_emu.h"
#include "io/file_io.h"

std::string battery_ram_path(const std::string& config_folder, const std::string& game_name) {
    if (config_folder.empty() || game_name.empty()) return std::string();
    // No slash is put after config_folder, so it must end in one.
    return config_folder + "sram/" + game_name + ".sav";
}

bool load_battery_ram(Nes_Emu& emu, const std::string& path) {
    if (path.empty()) return false;
    Gzip_File_Reader_u in;
    if (in.open(path)) return false;
    emu.restore_save_ram(in);
    return true;
}

emu_error_t save_battery_ram(const Nes_Emu& emu, bool battery_backed, const std::string& path) {
    // A board without cartridge RAM has nothing to keep.
    if (!battery_backed || path.empty() || emu.machine().save_ram_size() == 0) return nullptr;
    return write_file_safely(path, true, [&](Data_Writer& out) { return emu.store_save_ram(out); });
}
