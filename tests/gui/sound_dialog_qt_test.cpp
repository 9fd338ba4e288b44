// The sound configuration dialog, driven by keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "frontend/platform/sound_dialog_qt.h"

namespace {

// Finds a control by type and object name, anywhere below the dialog. A missing one is reported by
// EXPECT with its name, since ASSERT cannot be used in a function that returns a value.
template <class T> T* control(QWidget* dialog, const char* name) {
    T* c = dialog->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Replaces the rate box's text as a user would.
void type_rate(QWidget* dialog, const char* text) {
    // A combo box has a line edit only while it is editable, so this depends on the rate box
    // accepting typed text.
    QLineEdit* edit = control<QComboBox>(dialog, "sample_rate")->lineEdit();
    // Without the selection Delete would take at most one character and the new digits would join
    // the old ones. Key events also pass through any validator on the edit, which setText would
    // bypass.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// A click on the box itself, at its left end: the middle of a wide check box
// can lie past its text.
void toggle(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

// With no position given the click lands in the middle of the button.
void click(QWidget* dialog, const char* button) {
    QTest::mouseClick(control<QPushButton>(dialog, button), Qt::LeftButton);
}

} // namespace

TEST(SoundDialog, ShowsTheSettings) {
    sound_settings_t s;
    s.sample_rate = 22050;
    s.effects = 5; // any value but 0 is on
    s.bass = 10;
    s.treble = 200;
    s.echo_depth = 255;
    s.latency_ms = 48;
    sound_dialog_qt dialog(s);
    EXPECT_EQ(dialog.windowTitle(), "Sound configuration");
    auto* rate = control<QComboBox>(&dialog, "sample_rate");
    ASSERT_EQ(rate->count(), 7);
    EXPECT_EQ(rate->itemText(0), "8000");
    EXPECT_EQ(rate->itemText(6), "48000");
    EXPECT_EQ(rate->currentText(), "22050");
    EXPECT_EQ(rate->currentIndex(), 3);
    EXPECT_TRUE(control<QCheckBox>(&dialog, "effects")->isChecked());
    EXPECT_EQ(control<QSlider>(&dialog, "bass")->value(), 10);
    EXPECT_EQ(control<QSlider>(&dialog, "treble")->value(), 200);
    EXPECT_EQ(control<QSlider>(&dialog, "echo_depth")->value(), 255);
    EXPECT_EQ(control<QSlider>(&dialog, "echo_depth")->maximum(), 255);
    EXPECT_EQ(control<QSlider>(&dialog, "bass")->minimum(), 0);
    auto* latency = control<QSpinBox>(&dialog, "latency");
    EXPECT_EQ(latency->value(), 48);
    EXPECT_EQ(latency->minimum(), 16);
    EXPECT_EQ(latency->maximum(), 200);
    EXPECT_EQ(control<QPushButton>(&dialog, "ok")->text(), "OK");
    EXPECT_EQ(control<QPushButton>(&dialog, "cancel")->text(), "Cancel");

    // A rate the list does not offer stands in the box's text.
    s.sample_rate = 7000;
    sound_dialog_qt typed(s);
    EXPECT_EQ(control<QComboBox>(&typed, "sample_rate")->currentText(), "7000");
    EXPECT_EQ(control<QComboBox>(&typed, "sample_rate")->count(), 7);
}

TEST(SoundDialog, TypedRates) {
    struct Case {
        const char* typed;
        uint16_t rate;
    } cases[] = {{"7000", 7000},   {"800", 44100},   {"120000", 44100},
                 {"99999", 48000}, {"32000", 32000}, {"abcd", 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sound_dialog_qt dialog{sound_settings_t{}};
        type_rate(&dialog, c.typed);
        click(&dialog, "ok");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // 99999 cut to 16 bits would be 34463; expecting 48000 checks that the number is limited
        // before it is narrowed. The texts 800, 120000 and abcd all give 44100 instead of the
        // nearest limit.
        EXPECT_EQ(dialog.chosen().sample_rate, c.rate);
    }
}

TEST(SoundDialog, OkTakesTheControls) {
    sound_settings_t s;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        shown = true;
        toggle(control<QCheckBox>(dialog, "effects"));
        control<QSlider>(dialog, "bass")->setValue(0);
        auto* treble = control<QSlider>(dialog, "treble");
        treble->setFocus();
        QTest::keyClick(treble, Qt::Key_End);
        control<QSlider>(dialog, "echo_depth")->setValue(77);
        QLineEdit* latency = control<QSpinBox>(dialog, "latency")->findChild<QLineEdit*>();
        latency->selectAll();
        QTest::keyClicks(latency, "75");
        // The list's own entries are picked, not typed.
        control<QComboBox>(dialog, "sample_rate")->setCurrentIndex(0);
        click(dialog, "ok");
    });
    EXPECT_TRUE(show_sound_dialog(nullptr, &s));
    EXPECT_TRUE(shown);
    EXPECT_EQ(s.effects, 1);
    EXPECT_EQ(s.bass, 0);
    EXPECT_EQ(s.treble, 255);
    EXPECT_EQ(s.echo_depth, 77);
    EXPECT_EQ(s.sample_rate, 8000);
    EXPECT_EQ(s.latency_ms, 75);
}

TEST(SoundDialog, EnterInTheRateBoxIsOk) {
    sound_settings_t s;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        type_rate(dialog, "12345");
        QTest::keyClick(control<QComboBox>(dialog, "sample_rate")->lineEdit(), Qt::Key_Return);
        // A dialog still open here is closed, and the test fails on the result.
        if (QApplication::activeModalWidget() == dialog) click(dialog, "cancel");
    });
    EXPECT_TRUE(show_sound_dialog(nullptr, &s));
    EXPECT_EQ(s.sample_rate, 12345);
}

TEST(SoundDialog, CancelChangesNothing) {
    sound_settings_t s;
    // OK stores a checked box as 1, so a 3 that survives shows that nothing was written back, not
    // even an equivalent value.
    s.effects = 3;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        toggle(control<QCheckBox>(dialog, "effects"));
        control<QSlider>(dialog, "bass")->setValue(1);
        type_rate(dialog, "9000");
        click(dialog, "cancel");
    });
    EXPECT_FALSE(show_sound_dialog(nullptr, &s));
    // Apart from effects, s began with default values, so a fresh object supplies what must still
    // be there.
    sound_settings_t defaults;
    EXPECT_EQ(s.sample_rate, defaults.sample_rate);
    EXPECT_EQ(s.effects, 3);
    EXPECT_EQ(s.bass, defaults.bass);
}
