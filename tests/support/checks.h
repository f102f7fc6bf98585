#pragma once
// Checks in test helpers. QVERIFY and QCOMPARE return from the function they stand in, so in a
// helper they end the helper, not the test: a helper that returns a value checks with these,
// and its caller ends the test after it with RETURN_IF_FAILED().

#include <QTest>

// Fails the test and returns ret from the helper when cond does not hold.
#define VERIFY_OR_RETURN(cond, ret)                                                                \
    do {                                                                                           \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__))              \
            return ret;                                                                            \
    } while (false)

#define VERIFY2_OR_RETURN(cond, message, ret)                                                      \
    do {                                                                                           \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, (message), __FILE__, __LINE__))        \
            return ret;                                                                            \
    } while (false)

#define COMPARE_OR_RETURN(actual, expected, ret)                                                   \
    do {                                                                                           \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__))            \
            return ret;                                                                            \
    } while (false)

// Ends the test when a helper it called has failed it.
#define RETURN_IF_FAILED()                                                                         \
    do {                                                                                           \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)
