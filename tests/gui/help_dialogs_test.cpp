#include <map>

#include <QLabel>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "frontend/input_i.h"
#include "frontend/platform/about_dialog.h"
#include "frontend/platform/controls_dialog.h"

namespace {

TEST(ControlsDialog, WindowShortcutsBesideTheBindings) {
    input_i in(std::make_unique<dinput_i_null>());
    ASSERT_EQ(in.init(), nullptr);
    in.set_default_bindings();
    controls_dialog d(nullptr, &in);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Controls"));
    auto* keys = d.findChild<QTreeWidget*>(QStringLiteral("shortcuts"));
    ASSERT_NE(keys, nullptr);
    std::map<QString, QString> shown;
    for (int i = 0; i < keys->topLevelItemCount(); i++)
        shown[keys->topLevelItem(i)->text(0)] = keys->topLevelItem(i)->text(1);
    const std::pair<const char*, const char*> expected[] = {
        {"Open", "Ctrl+O"},
        {"Play film", "Ctrl+M"},
        {"Save film", "Ctrl+Shift+M"},
        {"Exit", "Ctrl+Q"},
        {"Leave full screen", "Esc"},
        {"Previous frame", "Ctrl+Shift+N"},
        {"Mute", "Ctrl+U"},
        {"Volume up", "Ctrl+=, Ctrl++"},
        {"Quick load", "F1 to F10"},
        {"Quick save", "Shift+F1 to Shift+F10"},
    };
    for (const auto& [action, key] : expected) {
        SCOPED_TRACE(action);
        EXPECT_EQ(shown[QString::fromLatin1(action)], QString::fromLatin1(key));
    }
    auto* list = d.findChild<QTreeWidget*>(QStringLiteral("bindings"));
    ASSERT_NE(list, nullptr);
    std::vector<binding_text_t> rows = in.binding_texts();
    ASSERT_EQ(list->topLevelItemCount(), int(rows.size()));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("X"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Pad 1 A"));
    EXPECT_EQ(list->topLevelItem(8)->text(0), QStringLiteral("Backspace"));
    EXPECT_EQ(list->topLevelItem(8)->text(1), QStringLiteral("Rewind (hold)"));

    controls_dialog without(nullptr, nullptr);
    EXPECT_EQ(without.findChild<QTreeWidget*>(QStringLiteral("bindings"))->topLevelItemCount(), 0);
}

TEST(AboutDialog, FixedTextsLinksAndStamp) {
    about_dialog d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("About"));
    const QString purpose = d.findChild<QLabel*>(QStringLiteral("purpose"))->text();
    EXPECT_FALSE(purpose.contains(QStringLiteral("Proof of concept")));
    EXPECT_TRUE(purpose.contains(QStringLiteral("rewind")));
    for (const char* name : {"core", "qt", "sdl"}) {
        SCOPED_TRACE(name);
        auto* link = d.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->openExternalLinks());
        EXPECT_TRUE(link->text().startsWith(QStringLiteral("<a href=\"https://")));
    }
    EXPECT_TRUE(
        d.findChild<QLabel*>(QStringLiteral("sdl"))->text().contains(QStringLiteral("SDL 2.")));
    const QString built = d.findChild<QLabel*>(QStringLiteral("built"))->text();
    EXPECT_EQ(built, build_stamp_text());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Built: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"))
            .match(built)
            .hasMatch())
        << built.toStdString();
}

} // namespace
