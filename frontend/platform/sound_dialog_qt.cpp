#include "frontend/platform/sound_dialog_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The rates offered; any other from 6000 to 48000 can be typed.
constexpr int offered_rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

QSlider* make_slider(const char* name, int value) {
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(name);
    // The range goes first: a new slider stops at 99, so a value of 200 set before it would be
    // cut. The limit of 255 also keeps the uint8_t casts in accept lossless.
    s->setRange(0, 255);
    s->setValue(value);
    return s;
}

} // namespace

sound_dialog_qt::sound_dialog_qt(const sound_settings_t& s, QWidget* parent)
    : QDialog(parent), settings(s) {
    setWindowTitle("Sound configuration");

    rate = new QComboBox;
    rate->setObjectName("sample_rate");
    rate->setEditable(true);
    // What is typed is read on OK, never added to the list.
    rate->setInsertPolicy(QComboBox::NoInsert);
    for (int r : offered_rates) rate->addItem(QString::number(r));
    int index = rate->findText(QString::number(s.sample_rate));
    rate->setCurrentIndex(index);
    if (index < 0) rate->setEditText(QString::number(s.sample_rate));

    effects = new QCheckBox("Effects");
    effects->setObjectName("effects");
    effects->setChecked(s.effects != 0);
    bass = make_slider("bass", s.bass);
    treble = make_slider("treble", s.treble);
    echo_depth = make_slider("echo_depth", s.echo_depth);
    latency = new QSpinBox;
    latency->setObjectName("latency");
    latency->setRange(min_sound_latency_ms, max_sound_latency_ms);
    latency->setSuffix(" ms");
    latency->setValue(s.latency_ms);
    latency->setToolTip("How long each frame's sound waits before it is played: shorter follows "
                        "the picture more closely, longer holds on a busy machine");
    volume = make_slider("volume", s.volume);
    volume->setRange(int(volume_range.lowest), int(volume_range.highest));
    volume->setValue(s.volume);
    mute = new QCheckBox("Mute");
    mute->setObjectName("mute");
    mute->setChecked(s.mute != 0);

    auto* form = new QFormLayout;
    form->addRow("Sample rate:", rate);
    form->addRow(effects);
    form->addRow("Bass:", bass);
    form->addRow("Treble:", treble);
    form->addRow("Echo depth:", echo_depth);
    form->addRow("Latency:", latency);
    form->addRow("Volume:", volume);
    form->addRow(mute);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("ok");
    ok->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setFixedSize(sizeHint());
}

void sound_dialog_qt::accept() {
    settings.effects = effects->isChecked() ? 1 : 0;
    settings.bass = uint8_t(bass->value());
    settings.treble = uint8_t(treble->value());
    settings.echo_depth = uint8_t(echo_depth->value());
    settings.latency_ms = uint16_t(latency->value());
    settings.volume = uint8_t(volume->value());
    settings.mute = mute->isChecked() ? 1 : 0;
    rate_from_dialog_text(rate->currentText().toUtf8().constData(), &settings.sample_rate);
    QDialog::accept();
}

bool show_sound_dialog(QWidget* parent, sound_settings_t* settings) {
    sound_dialog_qt dialog(*settings, parent);
    // Cancel and Escape both end here, with *settings untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    *settings = dialog.chosen();
    return true;
}
