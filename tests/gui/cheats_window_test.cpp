// The Cheats and Search history windows of the real main window, driven by
// clicks and keys while our probe cartridge (carts/cheat_probe.s) runs: it
// takes a life at $40 every frame, and its NMI starts with DEC $40 at $F000.
#include <gtest/gtest.h>

#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "frontend/cheat_codes.h"
#include "frontend/platform/cheats_dialog_qt.h"
#include "frontend/platform/history_search_dialog_qt.h"
#include "tests/gui/main_window_rig.h"
#include "tests/support/file_bytes.h"

namespace {

template <class T> T* control(QWidget* dialog, const char* name) {
    T* c = dialog->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(QWidget* dialog, const char* name) {
    QTest::mouseClick(control<QPushButton>(dialog, name), Qt::LeftButton);
}

void type(QWidget* dialog, const char* name, const char* text) {
    QLineEdit* edit = control<QLineEdit>(dialog, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

class Cheats_Window : public Main_Window_Rig {
protected:
    void open_probe() {
        window->open_file(
            QString::fromStdString(std::string(VANTAREX_CARTS_DIR) + "/cheat_probe.nes"));
        ASSERT_TRUE(desktop().game_loaded());
        run_until(20);
    }
    int lives() { return session().recorder().machine().peek(0x40); }
    // Paused, and the tick no longer running.
    void pause() {
        trigger(cmd_pause);
        QTRY_COMPARE(session().run_state(), Session::paused);
    }
    void play_a_little() {
        trigger(cmd_pause);
        const int32_t end = session().film().end();
        QTRY_VERIFY_WITH_TIMEOUT(session().film().end() > end + 5, 10000);
        pause();
    }
    std::string cht() {
        return config.path().toStdString() + "/Vantarex/cheats/" + desktop().game_name() + ".cht";
    }
};

} // namespace

TEST_F(Cheats_Window, CodesAreAddedSwitchedRenamedAndRemoved) {
    open_probe();
    ASSERT_TRUE(window->action(cmd_cheats)->isEnabled());
    trigger(cmd_cheats);
    cheats_dialog_qt* d = window->cheats_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Cheats");
    EXPECT_TRUE(window->tick_timer()->isActive()) << "the game runs beside it";
    auto* codes = control<QTableWidget>(d, "codes");
    EXPECT_EQ(codes->rowCount(), 0);

    // A code the console cannot apply is refused with its reason.
    type(d, "code", "2000:00");
    click(d, "add");
    EXPECT_EQ(control<QLabel>(d, "message")->text(), err_cheat_not_memory);
    EXPECT_EQ(codes->rowCount(), 0);

    type(d, "code", "F000?C6:A5");
    type(d, "name", "Infinite lives");
    click(d, "add");
    ASSERT_EQ(codes->rowCount(), 1);
    EXPECT_EQ(codes->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(codes->item(0, 1)->text(), "F000?C6:A5");
    EXPECT_EQ(codes->item(0, 2)->text(), "Infinite lives");
    EXPECT_TRUE(control<QLabel>(d, "message")->text().isEmpty());
    EXPECT_EQ(read_text(cht()), "# Cheat codes: the code, \"on\" or \"off\", then its name.\n"
                                "F000?C6:A5 on Infinite lives\n");
    const int held = lives();
    QTest::qWait(200);
    EXPECT_EQ(lives(), held) << "no life is taken";

    // Switched off by its box, then renamed in place.
    codes->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(desktop().cheats().entries()[0].on);
    QTRY_VERIFY(lives() != held);
    codes->item(0, 2)->setText("Lives");
    EXPECT_EQ(desktop().cheats().entries()[0].name, "Lives");
    EXPECT_EQ(read_text(cht()), "# Cheat codes: the code, \"on\" or \"off\", then its name.\n"
                                "F000?C6:A5 off Lives\n");

    codes->setCurrentCell(0, 1);
    click(d, "remove");
    EXPECT_EQ(codes->rowCount(), 0);
    EXPECT_TRUE(desktop().cheats().empty());
    click(d, "close");
    EXPECT_FALSE(d->isVisible());
}

TEST_F(Cheats_Window, RamSearchFindsTheLivesAndMakesACode) {
    open_probe();
    trigger(cmd_cheats);
    cheats_dialog_qt* d = window->cheats_dialog();
    control<QTabWidget>(d, "tabs")->setCurrentIndex(1);
    pause();
    click(d, "start");
    auto* results = control<QTableWidget>(d, "results");
    EXPECT_EQ(results->rowCount(), int(cheats_dialog_qt::shown_results));
    EXPECT_EQ(control<QLabel>(d, "count")->text(), "10240 bytes, the first 1000 shown");

    auto* compare = control<QComboBox>(d, "compare");
    compare->setCurrentIndex(compare->findText("decreased"));
    for (int i = 0; i < 2; i++) {
        play_a_little();
        click(d, "narrow");
    }
    compare->setCurrentIndex(compare->findText("equal to"));
    type(d, "value", QString::number(lives()).toUtf8().constData());
    click(d, "narrow");
    ASSERT_EQ(results->rowCount(), 1);
    EXPECT_EQ(results->item(0, 0)->text(), "$0040");
    EXPECT_EQ(control<QLabel>(d, "count")->text(), "1 bytes");

    // A value that is no byte is refused, and the results stay.
    type(d, "value", "300");
    click(d, "narrow");
    EXPECT_EQ(results->rowCount(), 1);

    results->setCurrentCell(0, 0);
    const int held = lives();
    click(d, "make_code");
    auto* codes = control<QTableWidget>(d, "codes");
    ASSERT_EQ(codes->rowCount(), 1);
    char text[8];
    std::snprintf(text, sizeof text, "0040:%02X", held);
    EXPECT_EQ(codes->item(0, 1)->text(), text);
    trigger(cmd_pause);
    QTest::qWait(200);
    EXPECT_EQ(lives(), held - 1) << "held before each frame, one taken by its NMI";
}

TEST_F(Cheats_Window, SearchHistoryShowsTheMatchesAndStepsWithTheKeys) {
    open_probe();
    run_until(700);
    trigger(cmd_search_history);
    history_search_dialog_qt* d = window->history_search_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Search history");

    type(d, "address0", "zz");
    click(d, "search");
    EXPECT_EQ(control<QLabel>(d, "status")->text(),
              "Row 1: an address is hexadecimal, $0000 to $FFFF");

    type(d, "address0", "$40");
    auto* compare = control<QComboBox>(d, "compare0");
    compare->setCurrentIndex(compare->findText("equal to"));
    type(d, "value0", "50");
    click(d, "search");
    auto* matches = control<QListWidget>(d, "matches");
    QTRY_VERIFY_WITH_TIMEOUT(!desktop().history_search().running(), 20000);
    QTRY_VERIFY(control<QLabel>(d, "status")->text().endsWith("matching frames"));
    const std::vector<int32_t> found = desktop().history_search().matches();
    ASSERT_GE(found.size(), 2u);
    ASSERT_EQ(matches->count(), int(found.size()));
    EXPECT_TRUE(matches->item(0)->text().startsWith(QString("Frame %1 (").arg(found[0])));
    EXPECT_EQ(session().shown_frame(), found[0]) << "the first match is shown";
    EXPECT_EQ(session().run_state(), Session::paused);
    EXPECT_EQ(lives(), 50);

    // The main window's keys step through the matches, as the dialog's
    // buttons do.
    QApplication::setActiveWindow(window.get());
    QTRY_VERIFY(window->isActiveWindow());
    QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(session().shown_frame(), found[1]);
    QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session().shown_frame(), found[0]);
    click(d, "next");
    EXPECT_EQ(session().shown_frame(), found[1]);
    const QPoint first = matches->visualItemRect(matches->item(0)).center();
    QTest::mouseClick(matches->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(matches->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(session().shown_frame(), found[0]);

    // The picture on screen, found where it is.
    QTest::mouseClick(control<QRadioButton>(d, "by_picture"), Qt::LeftButton, {}, QPoint(4, 4));
    click(d, "search");
    QTRY_VERIFY_WITH_TIMEOUT(!desktop().history_search().running(), 20000);
    const std::vector<int32_t>& pictures = desktop().history_search().matches();
    EXPECT_NE(std::find(pictures.begin(), pictures.end(), found[0]), pictures.end());
}
