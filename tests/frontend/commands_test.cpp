// The command table's words as the menus show them: an ellipsis on exactly
// the items that open a dialog, one capitalisation, one word for films.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "frontend/commands.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

// The menu text before the shortcut, without its mnemonic.
std::string menu_words(const char* menu_text) {
    std::string out;
    for (const char* c = menu_text; *c && *c != '\t'; c++)
        if (*c != '&') out += *c;
    return out;
}

bool ends_with_ellipsis(const std::string& s) {
    return s.ends_with("…");
}

// Each item is run on a game with every dialog cancelled; what it opened
// decides whether its text must end with "…".
TEST(Command_Words, AnEllipsisOnExactlyTheItemsThatOpenADialog) {
    Temp_Folder dir;
    const std::string game = dir / "Quest.nes";
    write_bytes(game, spine_image(false));
    for (int i = 0; i < command_count; i++) {
        const command_info_t& c = command_table[i];
        if (!c.menu_text) continue;
        const std::string words = menu_words(c.menu_text);
        SCOPED_TRACE(words);
        Desktop_Rig rig;
        ASSERT_EQ(rig.start(dir / "config"), nullptr);
        rig.desktop.open_cartridge(game);
        ASSERT_TRUE(rig.desktop.game_loaded());
        rig.ticks(3);
        ASSERT_TRUE(rig.command(c.id));
        const bool opened = !rig.view.dialogs.empty() || rig.keys->configured > 0;
        EXPECT_EQ(ends_with_ellipsis(words), opened);
        EXPECT_EQ(words.find("..."), std::string::npos) << "one ellipsis character";
    }
}

TEST(Command_Words, SentenceCaseAndFilmsNotMovies) {
    auto check = [](const std::string& text) {
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find("ovie"), std::string::npos);
        // No word after the first starts with a capital ("Save Snapshot"),
        // unless it is written in capitals (NES, PNG).
        for (size_t i = 1; i < text.size(); i++) {
            if (text[i - 1] != ' ' || !std::isupper((unsigned char)text[i])) continue;
            size_t end = text.find_first_of(" \n", i);
            if (end == std::string::npos) end = text.size();
            for (size_t k = i; k < end; k++)
                EXPECT_FALSE(std::islower((unsigned char)text[k])) << "at " << i;
        }
    };
    for (int i = 0; i < command_count; i++) {
        const command_info_t& c = command_table[i];
        if (c.menu_text) check(menu_words(c.menu_text));
        if (c.prompt) check(c.prompt);
    }
    for (int m = 0; m < menu_count; m++) check(menu_words(menu_table[m].title));
    for (int m = 0; m < submenu_count; m++) check(menu_words(submenu_table[m].title));
}

// Alt and a letter must reach one item: no two items of a menu (or two
// menus of the bar) share their underlined letter.
TEST(Command_Words, EachMenuUnderlinesEveryLetterOnce) {
    auto mnemonic = [](const char* text) {
        const char* amp = std::strchr(text, '&');
        return amp && amp[1] ? char(std::tolower((unsigned char)amp[1])) : '\0';
    };
    auto check = [&](const menu_info_t& menu) {
        SCOPED_TRACE(menu.title);
        std::string seen;
        for (int i = 0; i < menu.count; i++) {
            const int item = menu.items[i];
            const char* text = nullptr;
            if (item < 0) {
                text = submenu_table[-1 - item].title;
            } else if (const command_info_t* c = find_command(item)) {
                text = c->menu_text;
            }
            if (!text) continue;
            const char m = mnemonic(text);
            if (!m) continue;
            EXPECT_EQ(seen.find(m), std::string::npos) << text;
            seen += m;
        }
    };
    std::string bar;
    for (int m = 0; m < menu_count; m++) {
        check(menu_table[m]);
        const char t = mnemonic(menu_table[m].title);
        EXPECT_EQ(bar.find(t), std::string::npos) << menu_table[m].title;
        bar += t;
    }
    for (int m = 0; m < submenu_count; m++) check(submenu_table[m]);
}

} // namespace
