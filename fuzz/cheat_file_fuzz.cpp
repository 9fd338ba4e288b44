// A game's .cht file from untrusted bytes: the list it loads keeps every
// limit of the format (cheat_list.h), writes and reads back as the same list,
// and its codes switched on run on a console for a few frames, so that any
// code a file can hold reaches the cheat device: patched vectors and
// opcodes, RAM held, ROM and RAM compared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/nes_cartridge.h"
#include "frontend/cheat_codes.h"
#include "frontend/cheat_list.h"
#include "fuzz/fuzz_machine.h"
#include "io/data_reader.h"

namespace {

// NROM with 16 KB of PRG: a loop that counts in RAM and reads the cartridge
// through an indexed load, with NMI on, so that codes on the code, the
// vectors and the data all matter.
const Nes_Cartridge& cartridge() {
    static Nes_Cartridge cart;
    static bool made = false;
    if (!made) {
        std::vector<uint8_t> image(16 + 16384 + 8192, 0);
        const uint8_t header[] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0};
        std::copy(header, header + sizeof header, image.begin());
        const uint8_t program[] = {
            0xA9, 0x80, 0x8D, 0x00, 0x20,       // LDA #$80; STA $2000
            0xE6, 0x10, 0xA6, 0x10, 0xBD, 0x00, // INC $10; LDX $10; LDA $C000,X
            0xC0, 0x85, 0x11, 0x4C, 0x05, 0xC0, // STA $11; JMP $C005
            0xE6, 0x12, 0x40,                   // NMI: INC $12; RTI
        };
        std::copy(program, program + sizeof program, image.begin() + 16);
        const uint8_t vectors[] = {0x11, 0xC0, 0x00, 0xC0, 0x13, 0xC0};
        std::copy(vectors, vectors + sizeof vectors, image.begin() + 16 + 0x3FFA);
        Mem_File_Reader in(image.data(), int32_t(image.size()));
        if (cart.read_image(in)) std::abort();
        made = true;
    }
    return cart;
}

void check_limits(const Cheat_List& list) {
    const std::vector<cheat_entry_t>& e = list.entries();
    if (e.size() > size_t(Cheat_List::max_entries)) std::abort();
    for (const cheat_entry_t& entry : e) {
        if (entry.name.size() > size_t(Cheat_List::max_name_bytes)) std::abort();
        for (char c : entry.name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        cheat_code_t code;
        if (parse_cheat_code(entry.text, &code) || !(code == entry.code)) std::abort();
        if (!cheat_code_valid(entry.code)) std::abort();
    }
    const cheat_set_t on = list.active();
    if (on.count > uint32_t(cheat_set_t::max_codes)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    Cheat_List list;
    Mem_File_Reader in(data, int32_t(size));
    if (list.read(in)) std::abort();
    check_limits(list);

    Mem_File_Writer out;
    if (list.write(out)) std::abort();
    Cheat_List again;
    Mem_File_Reader back(out.data(), out.size());
    if (again.read(back)) std::abort();
    if (again.entries().size() != list.entries().size()) std::abort();
    for (size_t i = 0; i < list.entries().size(); i++) {
        const cheat_entry_t& a = list.entries()[i];
        const cheat_entry_t& b = again.entries()[i];
        if (a.name != b.name || a.text != b.text || a.on != b.on) std::abort();
    }

    static Fuzz_Machine machine;
    if (machine.emu.load_cartridge(&cartridge())) std::abort();
    machine.emu.machine().set_cheats(list.active());
    machine.run(3, 0);
    return 0;
}
