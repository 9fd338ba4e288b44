#include "frontend/platform/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <SDL.h>

#ifndef VANTAREX_VERSION
// Applies only when the build defines no version of its own; a replacement must also be a narrow
// string, since it goes through fromLatin1.
#define VANTAREX_VERSION "0.1"
#endif

namespace {

// Where the three credit lines lead. They open only when clicked, in the
// user's browser.
constexpr const char* core_url = "https://vantarex.example.org/";
constexpr const char* qt_url = "https://www.qt.io/";
constexpr const char* sdl_url = "https://www.libsdl.org/";

QLabel* link_line(const QString& text, const char* url, const char* name, QWidget* parent) {
    // Only the text is escaped, so url must already be fit for an HTML attribute. Passing both
    // values to one arg call fills them in a single pass, so a percent sign in the url is not
    // taken for a placeholder.
    auto* label = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromLatin1(url), text.toHtmlEscaped()),
        parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Makes the label open the link itself instead of emitting linkActivated, which nothing here
    // connects to.
    label->setOpenExternalLinks(true);
    return label;
}

QLabel* centred_line(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QString build_stamp_text() {
#ifdef VANTAREX_BUILD_STAMP
    return QStringLiteral("Built: ") + QString::fromLatin1(VANTAREX_BUILD_STAMP);
#else
    // The compiler's date reads "Mmm dd yyyy"; shown as yyyy-mm-dd.
    const QString date = QString::fromLatin1(__DATE__).simplified();
    // Kept in calendar order, since the index plus one is the month number. The compiler pads a
    // one-digit day with a second space, which simplified() has collapsed; otherwise the split
    // would give four parts. "Mar  7 2024" becomes Mar, 7, 2024 and is shown as 2024-03-07.
    const QStringList months = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const QStringList parts = date.split(QLatin1Char(' '));
    // Stays as the fallback if the date does not have the expected form.
    QString shown = date;
    if (parts.size() == 3 && months.contains(parts[0]))
        shown = QStringLiteral("%1-%2-%3")
                    .arg(parts[2])
                    .arg(months.indexOf(parts[0]) + 1, 2, 10, QLatin1Char('0'))
                    .arg(parts[1].toInt(), 2, 10, QLatin1Char('0'));
    // Both macros are set when this source is compiled, so rebuilding other sources alone leaves
    // the stamp unchanged.
    return QStringLiteral("Built: ") + shown + QLatin1Char(' ') + QString::fromLatin1(__TIME__);
#endif
}

about_dialog::about_dialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    auto* box = new QGroupBox(this);
    auto* lines = new QVBoxLayout(box);

    QIcon icon = parent ? parent->windowIcon() : QApplication::windowIcon();
    if (!icon.isNull()) {
        auto* picture = new QLabel(box);
        picture->setPixmap(icon.pixmap(32, 32));
        picture->setAlignment(Qt::AlignCenter);
        lines->addWidget(picture);
    }
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    lines->addWidget(link_line(
        QStringLiteral("Vantarex %1 emulator core").arg(QString::fromLatin1(VANTAREX_VERSION)),
        core_url, "core", box));
    lines->addWidget(
        centred_line(QStringLiteral("A NES and Famicom emulator built around real-time\n"
                                    "rewind, replay and films of play."),
                     "purpose", box));
    lines->addWidget(
        link_line(QStringLiteral("Window and dialogs: Qt %1").arg(QString::fromLatin1(qVersion())),
                  qt_url, "qt", box));
    lines->addWidget(link_line(QStringLiteral("Sound and joysticks: SDL %1.%2.%3")
                                   .arg(sdl.major)
                                   .arg(sdl.minor)
                                   .arg(sdl.patch),
                               sdl_url, "sdl", box));
    lines->addWidget(centred_line(build_stamp_text(), "built", box));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);
}

void show_about_dialog(QWidget* parent) {
    about_dialog dialog(parent);
    // Blocks in its own event loop until the dialog closes, so the stack object outlives its use;
    // its child widgets are destroyed with it.
    dialog.exec();
}
