// The real main window for a test: started on a throw-away configuration
// folder, shown, and closed (which saves its settings) at the end or on
// restart().
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "frontend/platform/main_window_qt.h"
#include "tests/gui/gtest_qt_checks.h"

// Failures show the text, not its UTF-16 code units.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline std::string spine_cartridge() {
    return std::string(VANTAREX_CARTS_DIR) + "/spine.nes";
}

// Calls act on the next modal window of type T once it is the active one.
// It looks every 10 ms rather than at a fixed moment: a slow build (the
// sanitizers, a loaded machine) may open it late, and a missed dialog would
// wait for an answer for ever. After 30 s it fails and closes the window
// that is open, so that the test goes on.
template <class T> void when_modal(std::function<void(T*)> act) {
    auto* looks = new QTimer(QApplication::instance());
    looks->setInterval(10);
    QObject::connect(looks, &QTimer::timeout, [looks, act, waited = 0]() mutable {
        QWidget* open = QApplication::activeModalWidget();
        if (auto* w = qobject_cast<T*>(open)) {
            // Stopped first: the answer may itself run a dialog's loop.
            looks->stop();
            looks->deleteLater();
            act(w);
        } else if (++waited > 3000) {
            looks->stop();
            looks->deleteLater();
            ADD_FAILURE() << "the window to answer never opened";
            if (auto* d = qobject_cast<QDialog*>(open)) d->reject();
        }
    });
    looks->start();
}

// Answers the next file dialog with a path typed into its name box, once it
// is open. The dialog takes a file selected in its list over the name box,
// and selects the file it was opened on when its folder's listing arrives,
// which a slow build sees just before the answer: the selection is dropped
// first, as a player's typing would leave none.
inline void answer_file_dialog(const QString& path) {
    when_modal<QFileDialog>([path](QFileDialog* dialog) {
        for (auto* view : dialog->findChildren<QAbstractItemView*>())
            if (view->selectionModel()) view->selectionModel()->clear();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

class Main_Window_Rig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        open_window();
    }
    void TearDown() override { close_window(); }
    void open_window() {
        window = std::make_unique<main_window_qt>(devices);
        ASSERT_EQ(window->start(config.path().toStdString()), nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void close_window() {
        if (!window) return;
        window->close();
        window.reset();
    }
    void restart() {
        close_window();
        open_window();
    }
    Desktop& desktop() { return window->desktop(); }
    Session& session() { return window->session(); }
    // The frame on screen, inside the history.
    int32_t position() { return session().film().clamp(session().recorder().tell()); }
    void trigger(int id) {
        QAction* a = window->action(id);
        ASSERT_NE(a, nullptr) << id;
        ASSERT_TRUE(a->isEnabled()) << id;
        a->trigger();
    }
    // Runs a command whose modal dialog act answers once it is open.
    void run_modal(int id, const std::function<void(QDialog*)>& act) {
        bool seen = false;
        QTimer::singleShot(50, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(d);
        });
        trigger(id);
        EXPECT_TRUE(seen);
    }
    // Drags the files over the window and, if it takes them, drops them.
    bool drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << (p.contains("://") ? QUrl(p) : QUrl::fromLocalFile(p));
        data.setUrls(urls);
        const QPoint at = window->centralWidget()->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        return dropped.isAccepted();
    }
    // Lets the event loop run ticks until the history holds n frames.
    void run_until(int32_t frames) {
        QTRY_VERIFY_WITH_TIMEOUT(!session().film().empty() && session().film().end() >= frames,
                                 20000);
    }

    QTemporaryDir config;
    QTemporaryDir files;
    // What the window's platform objects are: SDL's (on its dummy driver) by
    // default.
    main_window_qt::devices_t devices;
    std::unique_ptr<main_window_qt> window;
};
