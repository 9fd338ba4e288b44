// The GUI tests' main: one QApplication for every test, on the offscreen
// platform with SDL's dummy audio driver unless the caller chose others, and a
// throw-away configuration and pictures folder so that no test reads or
// writes the user's.
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QTemporaryDir data_home;
    setenv("XDG_DATA_HOME", data_home.path().toUtf8().constData(), 1);
    // Quick screenshots too go nowhere near the user's own pictures.
    setenv("XDG_PICTURES_DIR", (data_home.path() + "/Pictures").toUtf8().constData(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
