// Qt's test macros report a failure by returning from the function, which
// GoogleTest never hears of: a wait that timed out would pass in silence.
// These keep their names and check through GoogleTest instead.
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#undef QVERIFY
#undef QCOMPARE
#undef QTRY_VERIFY
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_COMPARE
#undef QTRY_COMPARE_WITH_TIMEOUT

#define QVERIFY(expr) EXPECT_TRUE(expr)
#define QCOMPARE(actual, expected) EXPECT_EQ(actual, expected)
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                    \
    EXPECT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, timeout)) << #expr
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                       \
    do {                                                                                           \
        static_cast<void>(QTest::qWaitFor([&]() { return (actual) == (expected); }, timeout));     \
        EXPECT_EQ(actual, expected);                                                               \
    } while (0)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
