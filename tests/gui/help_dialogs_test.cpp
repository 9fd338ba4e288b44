/*
 * Builds the two help dialogs without showing them and reads their texts back from the child
 * widgets. Widgets are found by object name, so those names are part of what the dialogs must
 * keep. The list of bindings is checked against the input object that the dialog was given, and
 * the build stamp against the function that makes it.
 */
#include <QLabel>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "frontend/input_i.h"
#include "frontend/platform/about_dialog.h"
#include "frontend/platform/controls_dialog.h"

namespace {

TEST(ControlsDialog, StandardKeysBesideTheBindings) {
    input_i in(std::make_unique<dinput_i_null>());
    ASSERT_EQ(in.init(), nullptr);
    in.set_default_bindings();
    controls_dialog d(nullptr, &in);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Controls"));
    // The two columns are separate labels, each compared as one text. Both have nine lines with
    // the blank ones in the same places, which keeps each key beside its command.
    QStringList texts;
    for (QLabel* l : d.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Pause:\nReset:\nQuit:\n\nLoad movie:\nSave Movie:\n\n"
                                      "Quick load snapshot:\nQuick save snapshot:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ctrl-P\nCtrl-R\nCtrl-Q and Escape\n\nCtrl-M\n"
                                              "Shift Ctrl-M\n\nF1-F10\nShift F1-F10")));
    auto* list = d.findChild<QTreeWidget*>(QStringLiteral("bindings"));
    ASSERT_NE(list, nullptr);
    std::vector<binding_text_t> rows = in.binding_texts();
    // Fatal on a mismatch, since topLevelItem gives null for a row that does not exist and the
    // lines below use its result directly.
    ASSERT_EQ(list->topLevelItemCount(), int(rows.size()));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("X"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Pad 1 A"));
    EXPECT_EQ(list->topLevelItem(8)->text(0), QStringLiteral("Backspace"));
    EXPECT_EQ(list->topLevelItem(8)->text(1), QStringLiteral("Rewind (hold)"));

    // With no input object the dialog must still open, with an empty list.
    controls_dialog without(nullptr, nullptr);
    EXPECT_EQ(without.findChild<QTreeWidget*>(QStringLiteral("bindings"))->topLevelItemCount(), 0);
}

TEST(AboutDialog, FixedTextsLinksAndStamp) {
    about_dialog d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("purpose"))->text(),
              QStringLiteral("Proof of concept of NES emulator with real-time\n"
                             "rewind and replay functionality."));
    for (const char* name : {"core", "qt", "sdl"}) {
        SCOPED_TRACE(name);
        auto* link = d.findChild<QLabel*>(QString::fromLatin1(name));
        // Stops before the pointer is used if a link has been renamed or removed.
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->openExternalLinks());
        EXPECT_TRUE(link->text().startsWith(QStringLiteral("<a href=\"https://")));
    }
    EXPECT_TRUE(
        d.findChild<QLabel*>(QStringLiteral("sdl"))->text().contains(QStringLiteral("SDL 2.")));
    const QString built = d.findChild<QLabel*>(QStringLiteral("built"))->text();
    EXPECT_EQ(built, build_stamp_text());
    // The comparison above would accept whatever the function returns, so the shape of the date
    // and time is checked separately.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Built: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"))
            .match(built)
            .hasMatch())
        << built.toStdString();
}

} // namespace
