#include "frontend/platform/start_screen_qt.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/command_ids.h"
#include "frontend/desktop.h"
#include "frontend/file_kind.h"
#include "frontend/platform/menus_qt.h"

start_screen_qt::start_screen_qt(const Desktop& d, std::function<void(int id)> r, QWidget* parent)
    : QWidget(parent), desktop(d), run(std::move(r)) {
    setObjectName(QStringLiteral("start_screen"));
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(24, 24, 32));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    setPalette(dark);
    // The recent cartridges read as links on the dark ground.
    setStyleSheet(QStringLiteral(
        "QLabel { color: #e6e6e6; }"
        "QPushButton { color: #8cc8ff; background: transparent; border: none; padding: 2px 8px; }"
        "QPushButton:hover { color: #ffffff; text-decoration: underline; }"
        "QPushButton:disabled { color: #6a6a78; }"));

    auto* title = new QLabel(QStringLiteral("Vantarex"), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    auto* how = new QLabel(QStringLiteral("To begin, open a cartridge: File > Open… (Ctrl+O),\n"
                                          "or drop a cartridge, film or snapshot here."),
                           this);
    how->setObjectName(QStringLiteral("how_to_begin"));
    how->setAlignment(Qt::AlignCenter);

    message_line = new QLabel(this);
    message_line->setObjectName(QStringLiteral("message"));
    message_line->setAlignment(Qt::AlignCenter);
    message_line->setStyleSheet(QStringLiteral("color: #ffb070;"));
    message_line->hide();

    recent_title = new QLabel(QStringLiteral("Recent cartridges"), this);
    recent_title->setAlignment(Qt::AlignCenter);
    QFont bold = recent_title->font();
    bold.setBold(true);
    recent_title->setFont(bold);
    recent_list = new QVBoxLayout;
    recent_list->setSpacing(4);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(2);
    layout->addWidget(title);
    layout->addSpacing(12);
    layout->addWidget(how);
    layout->addSpacing(8);
    layout->addWidget(message_line);
    layout->addSpacing(10);
    layout->addWidget(recent_title);
    layout->addLayout(recent_list);
    layout->addStretch(3);
}

void start_screen_qt::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void start_screen_qt::refresh() {
    for (QPushButton* b : buttons) delete b;
    buttons.clear();
    const std::vector<std::string>& list = desktop.recent().entries();
    recent_title->setVisible(!list.empty());
    for (size_t i = 0; i < list.size(); i++) {
        auto* b = new QPushButton(recent_cartridge_label(i, list[i]), this);
        b->setToolTip(QString::fromStdString(list[i]));
        b->setEnabled(is_regular_file(list[i]));
        b->setFocusPolicy(Qt::NoFocus);
        const int id = cmd_recent_0 + int(i);
        connect(b, &QPushButton::clicked, this, [this, id]() { run(id); });
        recent_list->addWidget(b, 0, Qt::AlignHCenter);
        buttons.push_back(b);
    }
}

void start_screen_qt::show_message(const QString& text) {
    message_line->setText(text);
    message_line->setVisible(!text.isEmpty());
}

QString start_screen_qt::message() const {
    return message_line->isVisible() ? message_line->text() : QString();
}
