// Drives an open input dialog as a user would: presses key, waits until the
// dialog shows it as shown, binds it to the action at child of the group-th
// root of the action tree, and ends the dialog with end_button ("ok" or
// "cancel"; null leaves it open).
#pragma once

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
