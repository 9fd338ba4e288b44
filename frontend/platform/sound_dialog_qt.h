// The "Sound configuration" dialog over a copy of the sound settings: the
// rate box, the effects switch, the three effect sliders, the latency, and
// the volume with its mute switch.
#pragma once

#include <QDialog>

#include "frontend/sound_settings.h"

class QCheckBox;
class QComboBox;
class QSlider;
class QSpinBox;

class sound_dialog_qt : public QDialog {
    Q_OBJECT
public:
    explicit sound_dialog_qt(const sound_settings_t& settings, QWidget* parent = nullptr);

    // The settings as OK left them (as given until then).
    const sound_settings_t& chosen() const { return settings; }

    void accept() override;

private:
    sound_settings_t settings;
    QComboBox* rate;
    QCheckBox* effects;
    QSlider* bass;
    QSlider* treble;
    QSlider* echo_depth;
    QSpinBox* latency;
    QSlider* volume;
    QCheckBox* mute;
};

// Shows the dialog; when OK closes it, its values become *settings and the
// result is true.
bool show_sound_dialog(QWidget* parent, sound_settings_t* settings);
