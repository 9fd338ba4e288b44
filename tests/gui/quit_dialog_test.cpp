// Quitting the real window while saves fail: the question lists every
// failed save by its file and cause and offers Retry and Quit anyway; a
// signal that comes while it is open answers it with Quit anyway.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include "tests/gui/main_window_rig.h"
#include "tests/support/file_bytes.h"
#include "tests/support/write_faults.h"

namespace {

class Quit_Dialog : public Main_Window_Rig {
protected:
    std::string folder() const { return config.path().toStdString() + "/Vantarex"; }
    void lock_folder(bool locked) { chmod(folder().c_str(), locked ? 0500 : 0700); }
    // Answers the question once it is open: what it said, then answer().
    void when_asked(std::function<void(QMessageBox*)> answer) {
        when_modal<QMessageBox>([this, answer](QMessageBox* box) {
            asked++;
            question = box->text().toStdString();
            for (QAbstractButton* b : box->buttons()) buttons.push_back(b->text().toStdString());
            answer(box);
        });
    }

    int asked = 0;
    std::string question;
    std::vector<std::string> buttons;
};

TEST_F(Quit_Dialog, RetryWritesWhatFailedOnceTheCauseIsMended) {
    Obey_File_Permissions obey;
    if (!obey.active()) GTEST_SKIP() << "file permissions cannot be made to hold here";
    trigger(cmd_status_bar);
    lock_folder(true);
    when_asked([this](QMessageBox* box) {
        lock_folder(false);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) != QMessageBox::DestructiveRole) b->click();
    });
    window->close();
    lock_folder(false);
    EXPECT_EQ(asked, 1);
    for (const char* file : {"input.cfg", "core.cfg", "sound.cfg", "view.cfg"}) {
        EXPECT_NE(question.find(folder() + "/" + file + ": Permission denied"), std::string::npos)
            << file << " in: " << question;
        EXPECT_TRUE(file_exists(folder() + "/" + file)) << file;
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"Retry", "Quit anyway"}));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Quit_Dialog, SignalWhileAskingQuitsAnyway) {
    Obey_File_Permissions obey;
    if (!obey.active()) GTEST_SKIP() << "file permissions cannot be made to hold here";
    restart(); // the files of a first session
    const std::vector<uint8_t> before = read_bytes(folder() + "/core.cfg");
    ASSERT_FALSE(before.empty());
    trigger(cmd_status_bar);
    lock_folder(true);
    when_asked([this](QMessageBox*) { window->quit_on_signal(SIGTERM); });
    window->close();
    lock_folder(false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read_bytes(folder() + "/core.cfg"), before);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
