// Drives an open input dialog as a user would: presses key, waits until the
// dialog shows it as shown, binds it to the action at child of the group-th
// root of the action tree, and ends the dialog with end_button ("ok" or
// "cancel"; null leaves it open).
#pragma once

#include <functional>
#include <utility>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

inline void bind_in_dialog(QDialog* d, Qt::Key key, const char* shown, int group, int child,
                           const char* end_button) {
    auto* box = d->findChild<QLineEdit*>(QStringLiteral("event"));
    auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("actions"));
    ASSERT_TRUE(box && tree);
    QTest::keyClick(box, key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->text() == QString::fromUtf8(shown); }, 2000));
    tree->setCurrentItem(tree->topLevelItem(group)->child(child));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("add")), Qt::LeftButton);
    if (end_button)
        QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(end_button)),
                          Qt::LeftButton);
}

// The ways to end the dialog other than "OK", each of which keeps nothing.
inline const std::pair<const char*, std::function<void(QDialog*)>> endings_without_ok[] = {
    {"Cancel",
     [](QDialog* d) {
         QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
     }},
    {"Esc",
     [](QDialog* d) {
         QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("event")), Qt::Key_Escape);
     }},
    {"the close button", [](QDialog* d) { d->close(); }},
};

// Edits the bindings in an open dialog and leaves it open: the first row
// removed, Q bound to pad 2 Start.
inline void edit_in_dialog(QDialog* d) {
    auto* rows = d->findChild<QTreeWidget*>(QStringLiteral("bindings"));
    ASSERT_NE(rows, nullptr);
    const int before = rows->topLevelItemCount();
    rows->setCurrentItem(rows->topLevelItem(0));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("remove")), Qt::LeftButton);
    bind_in_dialog(d, Qt::Key_Q, "Q", 1, 3, nullptr);
    EXPECT_EQ(rows->topLevelItemCount(), before);
}
