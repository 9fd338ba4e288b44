#include "frontend/cartridge_open.h"

#include <zlib.h>

#include "core/nes_cartridge.h"
#include "io/file_io.h"

namespace {

// Images with battery-backed save RAM whose headers do not say so.
constexpr uint32_t battery_crcs[] = {0x889129CB, 0xD054FFB0, 0x3FE272FB, 0xEAF7ED72, 0x7CAB2E9B,
                                     0x3EE43CDA, 0xE1383DEB, 0x3B3F88F0, 0x2545214C, 0xB17574F3,
                                     0x5DE61639, 0x25952141, 0x1335CB05, 0x8C5A784E, 0xA86A5318,
                                     0x506E259D, 0x45F03D2E, 0xCEBD2A31, 0xB8B88130, 0x466EFDC2,
                                     0xC9556B36, 0xD29DB3C7, 0x57E220D0, 0x7289042B, 0x33CE3FF0};

// Images with a wrong mapper number or mirroring in their header.
constexpr header_correction_t corrections[] = {
    {0xFCDACA80, 0, 0},    {0xE492D45A, 0, 0},    {0x32FA246F, 0, 0},    {0xC05A365B, 0, 0},
    {0xB3C30BEA, 0, 0},    {0xFEBF5DC1, 0, 1},    {0xE28F2596, 0, 1},    {0x48349B0B, 1, 8},
    {0xD09B74DC, 1, 8},    {0xE8BAA782, 1, 8},    {0x970BD9C2, 1, 8},    {0xCD7A2FD7, 1, 8},
    {0x63469396, 1, 8},    {0x291BCD7D, 1, 8},    {0x3F56A392, 1, 8},    {0x078CED30, 1, 8},
    {0x391AA1B8, 1, 8},    {0x61A852EA, 1, 8},    {0xFE364BE5, 1, 8},    {0xD8EE7669, 1, 8},
    {0xA5E8D2CD, 1, 8},    {0xF6FA4453, 1, 8},    {0x37BA3261, 1, 8},    {0xE94D5181, 1, 8},
    {0x7156CB4D, 1, 8},    {0x5B6CA654, 1, 8},    {0x57C12280, 1, 8},    {0x70F67AB7, 1, 8},
    {0xA9A4EA4C, 1, 8},    {0xCC3544B0, 1, 8},    {0x5B837E8D, 1, 8},    {0xF74DFC91, 1, -1},
    {0x934DB14A, 1, -1},   {0x6D65CAC6, 2, 0},    {0x9EA1DC76, 2, 0},    {0x1D0F4D6B, 2, 1},
    {0x804F898A, 2, 1},    {0xE1B260DA, 2, 1},    {0x28C11D24, 2, 1},    {0x02863604, 2, 1},
    {0x2BB6A0F8, 2, 1},    {0x55773880, 2, 1},    {0x419461D0, 2, 1},    {0x6E0EB43E, 2, 1},
    {0x266CE198, 2, 1},    {0xDBF90772, 3, 0},    {0xD858033D, 3, 0},    {0x1D41CC8C, 3, 1},
    {0xD8EFF0DF, 3, 1},    {0xCF322BB3, 3, 1},    {0x9BDE3267, 3, 1},    {0x02CC3973, 3, 1},
    {0xB5D28EA2, 3, 1},    {0xBC065FC3, 3, 1},    {0xC9EE15A7, 3, -1},   {0x404B2E8B, 4, 2},
    {0xA5E6BAF9, 4, 5},    {0xE40B4973, 4, 5},    {0xD97C31B0, 4, 5},    {0x1B71CCDB, 4, 8},
    {0x15141401, 4, 8},    {0x59280BEC, 4, 8},    {0x4CCCD878, 4, 8},    {0x9EEFB4B4, 4, 8},
    {0x5337F73C, 4, 8},    {0x7474AC92, 4, 8},    {0x21A653C7, 4, -1},   {0x9CBADC25, 5, 8},
    {0xF518DD58, 7, 8},    {0x84382231, 9, 0},    {0xBE939FCE, 9, 1},    {0x345D3A1A, 11, 1},
    {0x5E66EAEA, 13, 1},   {0x6E68E31A, 16, 8},   {0x283AD224, 32, 8},   {0x5555FCA3, 32, 8},
    {0x243A8735, 32, 20},  {0xC2730C30, 34, 0},   {0x932FF06E, 34, 1},   {0x4C7C1AF3, 34, 1},
    {0x7CCB12A3, 43, -1},  {0xAEBD6549, 48, 8},   {0x6CDC0CD9, 48, 8},   {0x40C0AD47, 48, 8},
    {0xA7B0536C, 48, 8},   {0x99C395F9, 48, 8},   {0x1500E835, 48, 8},   {0xA912B064, 0x833, 8},
    {0xB19A55DD, 64, 8},   {0xF92BE3EC, 64, -1},  {0x6BC65D7E, 66, 1},   {0xC2DF0A00, 66, 1},
    {0xBDE3AE9B, 66, 1},   {0xD26EFD78, 66, 1},   {0x811F06D9, 66, 1},   {0x3293AFEA, 66, 1},
    {0xE84274C5, 66, 1},   {0x9552E8DF, 66, 1},   {0xDD8ED0F7, 70, 1},   {0xBBA58BE5, 70, -1},
    {0x370CEB65, 70, -1},  {0x6B523BD7, 71, 1},   {0x892434DD, 71, 1},   {0xE62E3382, 71, -1},
    {0xBA51AC6F, 78, 2},   {0x3D1C3137, 78, 8},   {0xD4A76B07, 79, 0},   {0xA4FBB438, 79, 0},
    {0x3E1271D5, 79, 1},   {0x1EB4A920, 79, 1},   {0xD2699893, 88, 0},   {0xBB7C5F7A, 89, 8},
    {0x60BFEB0C, 90, -1},  {0x8EAB381C, 113, 1},  {0x90C773C1, 118, -1}, {0xB9B4D9E0, 118, -1},
    {0x78B657AC, 118, -1}, {0x37B62D04, 118, -1}, {0x07D92C31, 118, -1}, {0x5CAA3E61, 144, 1},
    {0x1BC686A8, 150, 8},  {0xBDA8F8E4, 152, 8},  {0x026C5FCA, 152, 8},  {0x0F141525, 152, 8},
    {0xB1A94B82, 152, 8},  {0x3F15D20D, 153, 8},  {0xD1691028, 154, 8},  {0x2F27CDEF, 155, 8},
    {0xCFD4A281, 155, 8},  {0xCCC03440, 156, -1}, {0x983D8175, 157, 8},  {0x894EFDBC, 157, 8},
    {0x19E81461, 157, 8},  {0xBE06853F, 157, 8},  {0x0BE0A328, 157, 8},  {0x5B457641, 157, 8},
    {0xF51A7F46, 157, 8},  {0xCBF4366F, 158, 8},  {0xC68363F6, 180, 0},  {0x96CE586E, 189, 8},
    {0x637134E8, 193, 1},  {0x276237B3, 206, 0},  {0x4E1C1E3C, 206, 0},  {0x7678F1D5, 207, 8},
    {0x07EB2C12, 208, -1}, {0xDD4D9A62, 209, -1}, {0x063B1151, 209, -1}, {0xDD8CED31, 209, -1},
    {0x0C47946D, 210, -1}, {0xBD523011, 210, -1}, {0xC247CC80, 210, -1}, {0x6EC51DE5, 210, -1},
    {0xADFFD64F, 210, -1}, {0x429103C9, 210, -1}, {0x81B7F1A8, 210, -1}, {0x2447E03B, 210, -1},
    {0x1DC0F740, 210, -1}, {0xD323B806, 210, -1}, {0x62EF6C79, 232, 8},  {0x2705EAEB, 234, -1},
    {0x6F12AFC5, 235, -1}, {0x345EE51A, 245, -1}, {0xAF5D7AA2, -1, 0},
};

} // namespace

// "roms/a.b.nes" gives the folder "roms/" and the name "a.b". The folder keeps its slash so that a
// file name can be appended directly, and is empty for a path without one.
void split_game_path(const std::string& path, std::string* name, std::string* folder) {
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Searched in the file part alone, so a dot in a folder name cuts nothing. Only the last
    // extension goes.
    size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.erase(dot);
    *name = file;
}

// One running checksum over PRG and then CHR, the same as over the two joined. The mapper and
// mirroring flags are not in it, so an image with a wrong header still finds its row.
uint32_t cartridge_crc(const Nes_Cartridge& cart) {
    uLong crc = crc32(0, nullptr, 0);
    if (cart.prg_size() > 0) crc = crc32(crc, cart.prg(), uInt(cart.prg_size()));
    // The size test matters: zlib's crc32 returns its starting value for a null buffer, which
    // would throw away the PRG sum if an image without CHR had a null pointer here.
    if (cart.chr_size() > 0) crc = crc32(crc, cart.chr(), uInt(cart.chr_size()));
    return uint32_t(crc);
}

bool battery_listed(uint32_t crc) {
    for (uint32_t c : battery_crcs)
        if (c == crc) return true;
    return false;
}

// The row belongs to the static table and stays valid; null means the header is left as it is.
const header_correction_t* find_header_correction(uint32_t crc) {
    for (const header_correction_t& row : corrections)
        if (row.crc == crc) return &row;
    return nullptr;
}

std::span<const header_correction_t> header_corrections() {
    return corrections;
}

void apply_header_correction(const header_correction_t& row, Nes_Cartridge* cart) {
    if (row.mapper >= 0) {
        // The corrected number is the whole number, without a submapper.
        cart->set_mapper(row.mapper & 0xFF, 0);
        if ((row.mapper & 0x800) && cart->chr_size() > 0) cart->grow_chr(0);
    }
    uint32_t flags = cart->flags();
    if (row.mirroring == 8) {
        if (flags & Nes_Cartridge::flag_four_screen)
            flags &=
                ~uint32_t(Nes_Cartridge::flag_four_screen | Nes_Cartridge::flag_vertical_mirroring);
    } else if (row.mirroring >= 0) {
        flags &=
            ~uint32_t(Nes_Cartridge::flag_four_screen | Nes_Cartridge::flag_vertical_mirroring);
        if (row.mirroring & 1) flags |= Nes_Cartridge::flag_vertical_mirroring;
        if (row.mirroring & 2) flags |= Nes_Cartridge::flag_four_screen;
    }
    cart->set_flags(flags);
}

std::string cartridge_error_text(emu_error_t err, const Nes_Cartridge& cart) {
    if (!err) return std::string();
    std::string text = err;
    if (err != err_unsupported_mapper) return text;
    text += " " + std::to_string(cart.mapper_number());
    if (cart.submapper()) text += " (submapper " + std::to_string(cart.submapper()) + ")";
    return text;
}

emu_error_t open_cartridge_file(const std::string& path, Nes_Cartridge* cart, opened_game_t* game) {
    // Cleared before anything can fail, so an image that does not open leaves an empty cartridge
    // and not the previous game.
    cart->clear();
    Gzip_File_Reader_u rom;
    if (emu_error_t err = rom.open(path)) return err;
    split_game_path(path, &game->name, &game->folder);

    // The patch is optional: if it does not open, for whatever reason, the image is read alone.
    // For "roms/a.nes" it is "roms/a.ips", which needs the name and folder split off above.
    Gzip_File_Reader_u patch;
    emu_error_t err = patch.open(game->folder + game->name + ".ips")
                          ? cart->read_image(rom)
                          : cart->read_patched_image(rom, patch);
    if (err) {
        cart->clear(); // not the part of an image read before the error
        return err;
    }

    // Covers the patched contents, so a patched image is looked up by its own checksum and not by
    // that of the image it was made from.
    game->crc = cartridge_crc(*cart);
    if (battery_listed(game->crc)) cart->set_flags(cart->flags() | Nes_Cartridge::flag_battery);
    // Follows the battery step and starts from the cartridge's current flags, so both changes add
    // up.
    if (const header_correction_t* row = find_header_correction(game->crc))
        apply_header_correction(*row, cart);
    return nullptr;
}

emu_error_t load_cartridge_file(const char* path, Nes_Cartridge* cart) {
    opened_game_t game;
    return open_cartridge_file(path, cart, &game);
}
