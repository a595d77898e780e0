#pragma once

// Waiting in GUI tests for something the event loop brings about. Qt's QTRY_
// macros report a failure to QTest's own log, which a gtest program never
// reads: the test would return early and pass. These wait the same way (the
// event loop runs until the condition holds or the time is up) and then check
// with gtest.
#include <gtest/gtest.h>
#include <QTest>

namespace varnel::test {

// Long enough for a loaded machine; a condition that holds ends the wait.
constexpr int kEventuallyMs = 10000;

}  // namespace varnel::test

#define VARNEL_WAIT_UNTIL(condition) \
    (void)QTest::qWaitFor([&] { return bool(condition); }, varnel::test::kEventuallyMs)

#define EXPECT_EVENTUALLY_TRUE(condition)     \
    do {                                      \
        VARNEL_WAIT_UNTIL(condition);         \
        EXPECT_TRUE(condition) << #condition; \
    } while (false)

#define ASSERT_EVENTUALLY_TRUE(condition)     \
    do {                                      \
        VARNEL_WAIT_UNTIL(condition);         \
        ASSERT_TRUE(condition) << #condition; \
    } while (false)

#define EXPECT_EVENTUALLY_EQ(actual, expected)     \
    do {                                           \
        VARNEL_WAIT_UNTIL((actual) == (expected)); \
        EXPECT_EQ(actual, expected);               \
    } while (false)

#define ASSERT_EVENTUALLY_EQ(actual, expected)     \
    do {                                           \
        VARNEL_WAIT_UNTIL((actual) == (expected)); \
        ASSERT_EQ(actual, expected);               \
    } while (false)
