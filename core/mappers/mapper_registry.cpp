// The table from iNES mapper numbers (and NES 2.0 submappers) to the boards
// that serve them.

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

// Boards with IRQ counters and the licensed ASIC boards.
Nes_Mapper* new_mapper_mmc2();
Nes_Mapper* new_mapper_mmc4();
Nes_Mapper* new_mapper_vrc1();
Nes_Mapper* new_mapper_vrc4_21();
Nes_Mapper* new_mapper_vrc2_22();
Nes_Mapper* new_mapper_vrc4_23();
Nes_Mapper* new_mapper_vrc4_25();
Nes_Mapper* new_mapper_vrc3();
Nes_Mapper* new_mapper_bandai_16();
Nes_Mapper* new_mapper_bandai_153();
Nes_Mapper* new_mapper_bandai_157();
Nes_Mapper* new_mapper_bandai_159();
Nes_Mapper* new_mapper_rambo1();
Nes_Mapper* new_mapper_tengen_800037();
Nes_Mapper* new_mapper_irem_h3001();
Nes_Mapper* new_mapper_sunsoft3();
Nes_Mapper* new_mapper_sunsoft4();
Nes_Mapper* new_mapper_taito_tc0190();
Nes_Mapper* new_mapper_taito_tc0690();
Nes_Mapper* new_mapper_taito_x1005();
Nes_Mapper* new_mapper_taito_x1005_207();
Nes_Mapper* new_mapper_txsrom();
Nes_Mapper* new_mapper_tqrom();
Nes_Mapper* new_mapper_189();
Nes_Mapper* new_mapper_245();
Nes_Mapper* new_mapper_dxrom();
Nes_Mapper* new_mapper_76();
Nes_Mapper* new_mapper_88();
Nes_Mapper* new_mapper_154();
Nes_Mapper* new_mapper_namco175();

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

// Multicarts, licensed latch boards, Sachen, TXC, other unlicensed boards and
// the MMC3 clones (multicart_latches.cpp, multicart_registers.cpp,
// licensed_latches.cpp, sachen.cpp, txc.cpp, unlicensed.cpp,
// mmc3_clones.cpp; mapper 31 in homebrew.cpp).
Nes_Mapper* new_mapper_15();
Nes_Mapper* new_mapper_36();
Nes_Mapper* new_mapper_38();
Nes_Mapper* new_mapper_41();
Nes_Mapper* new_mapper_43();
Nes_Mapper* new_mapper_46();
Nes_Mapper* new_mapper_51();
Nes_Mapper* new_mapper_57();
Nes_Mapper* new_mapper_58();
Nes_Mapper* new_mapper_61();
Nes_Mapper* new_mapper_62();
Nes_Mapper* new_mapper_72();
Nes_Mapper* new_mapper_77();
Nes_Mapper* new_mapper_86();
Nes_Mapper* new_mapper_92();
Nes_Mapper* new_mapper_94();
Nes_Mapper* new_mapper_96();
Nes_Mapper* new_mapper_97();
Nes_Mapper* new_mapper_107();
Nes_Mapper* new_mapper_132();
Nes_Mapper* new_mapper_133();
Nes_Mapper* new_mapper_136();
Nes_Mapper* new_mapper_137();
Nes_Mapper* new_mapper_138();
Nes_Mapper* new_mapper_139();
Nes_Mapper* new_mapper_141();
Nes_Mapper* new_mapper_143();
Nes_Mapper* new_mapper_145();
Nes_Mapper* new_mapper_147();
Nes_Mapper* new_mapper_148();
Nes_Mapper* new_mapper_149();
Nes_Mapper* new_mapper_150();
Nes_Mapper* new_mapper_163();
Nes_Mapper* new_mapper_172();
Nes_Mapper* new_mapper_173();
Nes_Mapper* new_mapper_200();
Nes_Mapper* new_mapper_201();
Nes_Mapper* new_mapper_202();
Nes_Mapper* new_mapper_203();
Nes_Mapper* new_mapper_204();
Nes_Mapper* new_mapper_205();
Nes_Mapper* new_mapper_208();
Nes_Mapper* new_mapper_212();
Nes_Mapper* new_mapper_214();
Nes_Mapper* new_mapper_225();
Nes_Mapper* new_mapper_226();
Nes_Mapper* new_mapper_227();
Nes_Mapper* new_mapper_228();
Nes_Mapper* new_mapper_229();
Nes_Mapper* new_mapper_230();
Nes_Mapper* new_mapper_231();
Nes_Mapper* new_mapper_233();
Nes_Mapper* new_mapper_234();
Nes_Mapper* new_mapper_235();
Nes_Mapper* new_mapper_240();
Nes_Mapper* new_mapper_241();
Nes_Mapper* new_mapper_242();
Nes_Mapper* new_mapper_243();
Nes_Mapper* new_mapper_244();
Nes_Mapper* new_mapper_246();
Nes_Mapper* new_mapper_nsf_board();

// Board variants an NES 2.0 submapper names.
Nes_Mapper* new_mapper_nina001();
Nes_Mapper* new_mapper_mmc6();

// The J.Y. ASIC, Jaleco, Taito, Namco, NES-EVENT, MMC3 boards with CHR RAM
// beside the ROM, and more unlicensed register boards (jy_asic.cpp,
// jaleco_ss88006.cpp, taito_x1017.cpp, namco108.cpp, nes_event.cpp,
// mmc3_chr_ram.cpp, unlicensed_more.cpp).
Nes_Mapper* new_mapper_90();
Nes_Mapper* new_mapper_209();
Nes_Mapper* new_mapper_211();
Nes_Mapper* new_mapper_18();
Nes_Mapper* new_mapper_82();
Nes_Mapper* new_mapper_95();
Nes_Mapper* new_mapper_105();
Nes_Mapper* new_mapper_74();
Nes_Mapper* new_mapper_191();
Nes_Mapper* new_mapper_192();
Nes_Mapper* new_mapper_194();
Nes_Mapper* new_mapper_195();
Nes_Mapper* new_mapper_250();
Nes_Mapper* new_mapper_112();
Nes_Mapper* new_mapper_164();
Nes_Mapper* new_mapper_166();
Nes_Mapper* new_mapper_167();
Nes_Mapper* new_mapper_171();
Nes_Mapper* new_mapper_177();
Nes_Mapper* new_mapper_178();
Nes_Mapper* new_mapper_218();

namespace {

constexpr int any_submapper = Nes_Mapper::any_submapper;

struct mapper_type_t {
    int number;
    Nes_Mapper::creator_t creator;
    int submapper; // any_submapper, or the one variant the entry serves
};

// Searched in order; the boards every build knows come first.
mapper_type_t mapper_types[Nes_Mapper::max_mapper_types] = {
    {0, new_mapper_nrom, any_submapper},  {1, new_mapper_mmc1, any_submapper},
    {2, new_mapper_unrom, any_submapper}, {3, new_mapper_cnrom, any_submapper},
    {4, new_mapper_mmc3, any_submapper},  {7, new_mapper_aorom, any_submapper},
};
int mapper_type_count = 6;
bool extras_added = false;

// The entry for exactly this submapper, else the first for the number.
const mapper_type_t* find_type(int number, int submapper) {
    const mapper_type_t* found = nullptr;
    for (int i = 0; i < mapper_type_count; i++) {
        const mapper_type_t& t = mapper_types[i];
        if (t.number != number) continue;
        if (t.submapper == submapper) return &t;
        if (!found && t.submapper == any_submapper) found = &t;
    }
    return found;
}

} // namespace

Nes_Mapper* Nes_Mapper::create(const Nes_Cartridge* cart, Nes_Machine* machine,
                               emu_error_t* error) {
    const mapper_type_t* type = find_type(cart->mapper_number(), cart->submapper());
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

void Nes_Mapper::add_mapper_type(int number, creator_t creator, int submapper) {
    if (mapper_type_count >= max_mapper_types) return;
    mapper_types[mapper_type_count++] = {number, creator, submapper};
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

    // Boards with IRQ counters and the licensed ASIC boards.
    add_mapper_type(9, new_mapper_mmc2);
    add_mapper_type(10, new_mapper_mmc4);
    add_mapper_type(75, new_mapper_vrc1);
    add_mapper_type(21, new_mapper_vrc4_21);
    add_mapper_type(22, new_mapper_vrc2_22);
    add_mapper_type(23, new_mapper_vrc4_23);
    add_mapper_type(25, new_mapper_vrc4_25);
    add_mapper_type(73, new_mapper_vrc3);
    add_mapper_type(16, new_mapper_bandai_16);
    add_mapper_type(153, new_mapper_bandai_153);
    add_mapper_type(157, new_mapper_bandai_157);
    add_mapper_type(159, new_mapper_bandai_159);
    add_mapper_type(64, new_mapper_rambo1);
    add_mapper_type(158, new_mapper_tengen_800037);
    add_mapper_type(65, new_mapper_irem_h3001);
    add_mapper_type(67, new_mapper_sunsoft3);
    add_mapper_type(68, new_mapper_sunsoft4);
    add_mapper_type(33, new_mapper_taito_tc0190);
    add_mapper_type(48, new_mapper_taito_tc0690);
    add_mapper_type(80, new_mapper_taito_x1005);
    add_mapper_type(207, new_mapper_taito_x1005_207);
    add_mapper_type(118, new_mapper_txsrom);
    add_mapper_type(119, new_mapper_tqrom);
    add_mapper_type(189, new_mapper_189);
    add_mapper_type(245, new_mapper_245);
    // MMC1A: its save RAM is never disabled, which the MMC1 here already does.
    add_mapper_type(155, new_mapper_mmc1);
    add_mapper_type(206, new_mapper_dxrom);
    add_mapper_type(76, new_mapper_76);
    add_mapper_type(88, new_mapper_88);
    add_mapper_type(154, new_mapper_154);
    add_mapper_type(210, new_mapper_namco175);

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

    // Multicarts, licensed latch boards, Sachen, TXC, other unlicensed boards
    // and the MMC3 clones. 146 (Sachen 3015) is NINA-03/06, 213 a second
    // number of 58's board.
    add_mapper_type(15, new_mapper_15);
    add_mapper_type(31, new_mapper_nsf_board);
    add_mapper_type(36, new_mapper_36);
    add_mapper_type(38, new_mapper_38);
    add_mapper_type(41, new_mapper_41);
    add_mapper_type(43, new_mapper_43);
    add_mapper_type(46, new_mapper_46);
    add_mapper_type(51, new_mapper_51);
    add_mapper_type(57, new_mapper_57);
    add_mapper_type(58, new_mapper_58);
    add_mapper_type(61, new_mapper_61);
    add_mapper_type(62, new_mapper_62);
    add_mapper_type(72, new_mapper_72);
    add_mapper_type(77, new_mapper_77);
    add_mapper_type(86, new_mapper_86);
    add_mapper_type(92, new_mapper_92);
    add_mapper_type(94, new_mapper_94);
    add_mapper_type(96, new_mapper_96);
    add_mapper_type(97, new_mapper_97);
    add_mapper_type(107, new_mapper_107);
    add_mapper_type(132, new_mapper_132);
    add_mapper_type(133, new_mapper_133);
    add_mapper_type(136, new_mapper_136);
    add_mapper_type(137, new_mapper_137);
    add_mapper_type(138, new_mapper_138);
    add_mapper_type(139, new_mapper_139);
    add_mapper_type(141, new_mapper_141);
    add_mapper_type(143, new_mapper_143);
    add_mapper_type(145, new_mapper_145);
    add_mapper_type(146, new_mapper_79);
    add_mapper_type(147, new_mapper_147);
    add_mapper_type(148, new_mapper_148);
    add_mapper_type(149, new_mapper_149);
    add_mapper_type(150, new_mapper_150);
    add_mapper_type(163, new_mapper_163);
    add_mapper_type(172, new_mapper_172);
    add_mapper_type(173, new_mapper_173);
    add_mapper_type(200, new_mapper_200);
    add_mapper_type(201, new_mapper_201);
    add_mapper_type(202, new_mapper_202);
    add_mapper_type(203, new_mapper_203);
    add_mapper_type(204, new_mapper_204);
    add_mapper_type(205, new_mapper_205);
    add_mapper_type(208, new_mapper_208);
    add_mapper_type(212, new_mapper_212);
    add_mapper_type(213, new_mapper_58);
    add_mapper_type(214, new_mapper_214);
    add_mapper_type(225, new_mapper_225);
    add_mapper_type(226, new_mapper_226);
    add_mapper_type(227, new_mapper_227);
    add_mapper_type(228, new_mapper_228);
    add_mapper_type(229, new_mapper_229);
    add_mapper_type(230, new_mapper_230);
    add_mapper_type(231, new_mapper_231);
    add_mapper_type(233, new_mapper_233);
    add_mapper_type(234, new_mapper_234);
    add_mapper_type(235, new_mapper_235);
    add_mapper_type(240, new_mapper_240);
    add_mapper_type(241, new_mapper_241);
    add_mapper_type(242, new_mapper_242);
    add_mapper_type(243, new_mapper_243);
    add_mapper_type(244, new_mapper_244);
    add_mapper_type(246, new_mapper_246);

    // Variants only an NES 2.0 header names.
    add_mapper_type(34, new_mapper_nina001, 1);
    add_mapper_type(4, new_mapper_mmc6, 1);

    // The J.Y. ASIC, Jaleco, Taito, Namco, NES-EVENT, MMC3 boards with CHR
    // RAM beside the ROM, and more unlicensed register boards.
    add_mapper_type(90, new_mapper_90);
    add_mapper_type(209, new_mapper_209);
    add_mapper_type(211, new_mapper_211);
    add_mapper_type(18, new_mapper_18);
    add_mapper_type(82, new_mapper_82);
    add_mapper_type(95, new_mapper_95);
    add_mapper_type(105, new_mapper_105);
    add_mapper_type(74, new_mapper_74);
    add_mapper_type(191, new_mapper_191);
    add_mapper_type(192, new_mapper_192);
    add_mapper_type(194, new_mapper_194);
    add_mapper_type(195, new_mapper_195);
    add_mapper_type(250, new_mapper_250);
    add_mapper_type(112, new_mapper_112);
    add_mapper_type(164, new_mapper_164);
    add_mapper_type(166, new_mapper_166);
    add_mapper_type(167, new_mapper_167);
    add_mapper_type(171, new_mapper_171);
    add_mapper_type(177, new_mapper_177);
    add_mapper_type(178, new_mapper_178);
    add_mapper_type(218, new_mapper_218);
}

bool Nes_Mapper::is_supported(int number) {
    return find_type(number, any_submapper) != nullptr;
}
