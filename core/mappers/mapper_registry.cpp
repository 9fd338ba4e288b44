// The table from iNES mapper numbers to the boards that serve them.

#include "core/mappers/nes_mapper.h"

#include "core/nes_cartridge.h"

// Creators, one per board, defined beside each board's class.
Nes_Mapper* new_mapper_nrom();
Nes_Mapper* new_mapper_mmc1();
Nes_Mapper* new_mapper_unrom();
Nes_Mapper* new_mapper_cnrom();
Nes_Mapper* new_mapper_mmc3();
Nes_Mapper* new_mapper_aorom();
Nes_Mapper* new_mapper_color_dreams();
Nes_Mapper* new_mapper_nina1();
Nes_Mapper* new_mapper_gnrom();
Nes_Mapper* new_mapper_camerica();
Nes_Mapper* new_mapper_87();
Nes_Mapper* new_mapper_quattro();
Nes_Mapper* new_mapper_vrc6_24();
Nes_Mapper* new_mapper_vrc6_26();
Nes_Mapper* new_mapper_mmc5();
Nes_Mapper* new_mapper_fme7();
Nes_Mapper* new_mapper_namco106();
Nes_Mapper* new_mapper_vrc7();
Nes_Mapper* new_mapper_156();

// Discrete-logic, simple ASIC and homebrew boards (discrete_more.cpp,
// irem_g101.cpp, homebrew.cpp).
Nes_Mapper* new_mapper_cprom();
Nes_Mapper* new_mapper_action53();
Nes_Mapper* new_mapper_unrom512();
Nes_Mapper* new_mapper_g101();
Nes_Mapper* new_mapper_70();
Nes_Mapper* new_mapper_78();
Nes_Mapper* new_mapper_79();
Nes_Mapper* new_mapper_89();
Nes_Mapper* new_mapper_93();
Nes_Mapper* new_mapper_gtrom();
Nes_Mapper* new_mapper_113();
Nes_Mapper* new_mapper_140();
Nes_Mapper* new_mapper_144();
Nes_Mapper* new_mapper_152();
Nes_Mapper* new_mapper_180();
Nes_Mapper* new_mapper_184();
Nes_Mapper* new_mapper_185();
Nes_Mapper* new_mapper_193();

namespace {

struct mapper_type_t {
    int number;
    Nes_Mapper::creator_t creator;
};

// Searched in order; the boards every build knows come first.
mapper_type_t mapper_types[Nes_Mapper::max_mapper_types] = {
    {0, new_mapper_nrom},  {1, new_mapper_mmc1}, {2, new_mapper_unrom},
    {3, new_mapper_cnrom}, {4, new_mapper_mmc3}, {7, new_mapper_aorom},
};
int mapper_type_count = 6;
bool extras_added = false;

const mapper_type_t* find_type(int number) {
    for (int i = 0; i < mapper_type_count; i++)
        if (mapper_types[i].number == number) return &mapper_types[i];
    return nullptr;
}

} // namespace

Nes_Mapper* Nes_Mapper::create(const Nes_Cartridge* cart, Nes_Machine* machine,
                               emu_error_t* error) {
    const mapper_type_t* type = find_type(cart->mapper_number());
    if (!type) {
        if (error) *error = err_unsupported_mapper;
        return nullptr;
    }
    Nes_Mapper* mapper = type->creator();
    if (!mapper) {
        if (error) *error = err_out_of_memory;
        return nullptr;
    }
    mapper->cartridge = cart;
    mapper->machine = machine;
    return mapper;
}

void Nes_Mapper::add_mapper_type(int number, creator_t creator) {
    if (mapper_type_count >= max_mapper_types) return;
    mapper_types[mapper_type_count++] = {number, creator};
}

void Nes_Mapper::add_extra_mapper_types() {
    if (extras_added) return;
    extras_added = true;
    add_mapper_type(11, new_mapper_color_dreams);
    add_mapper_type(34, new_mapper_nina1);
    add_mapper_type(66, new_mapper_gnrom);
    add_mapper_type(71, new_mapper_camerica);
    add_mapper_type(87, new_mapper_87);
    add_mapper_type(232, new_mapper_quattro);
    add_mapper_type(24, new_mapper_vrc6_24);
    add_mapper_type(26, new_mapper_vrc6_26);
    add_mapper_type(5, new_mapper_mmc5);
    add_mapper_type(69, new_mapper_fme7);
    add_mapper_type(19, new_mapper_namco106);
    add_mapper_type(85, new_mapper_vrc7);
    add_mapper_type(156, new_mapper_156);

    // Discrete-logic, simple ASIC and homebrew boards.
    add_mapper_type(13, new_mapper_cprom);
    add_mapper_type(28, new_mapper_action53);
    add_mapper_type(30, new_mapper_unrom512);
    add_mapper_type(32, new_mapper_g101);
    add_mapper_type(70, new_mapper_70);
    add_mapper_type(78, new_mapper_78);
    add_mapper_type(79, new_mapper_79);
    add_mapper_type(89, new_mapper_89);
    add_mapper_type(93, new_mapper_93);
    add_mapper_type(111, new_mapper_gtrom);
    add_mapper_type(113, new_mapper_113);
    add_mapper_type(140, new_mapper_140);
    add_mapper_type(144, new_mapper_144);
    add_mapper_type(152, new_mapper_152);
    add_mapper_type(180, new_mapper_180);
    add_mapper_type(184, new_mapper_184);
    add_mapper_type(185, new_mapper_185);
    add_mapper_type(193, new_mapper_193);
}

bool Nes_Mapper::is_supported(int number) {
    return find_type(number) != nullptr;
}
