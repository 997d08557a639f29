/*
 * Checks both forms of the assertion macro in both of its modes: throwing std::logic_error, or
 * logging the failure and carrying on. Two small helpers use the form that leaves the function,
 * one with a return value and one without, and a table runs them with a valid and a null pointer.
 * AssertMode selects the mode for a scope and LogCapture collects what was logged, so each case
 * can tell a thrown report from a logged one.
 */
#include "app/core/orvane_assert.h"
#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// The shape the bail-out form exists for: a pointer checked, then read.
qsizetype lengthOf(const QString *text)
{
    // The check must come before the read: when asserts do not throw, this return is all that
    // keeps a null pointer from being dereferenced. A size is never negative, so -1 cannot pass
    // for a length.
    ORVANE_ASSERT_OR_RETURN(text != nullptr, -1);
    return text->size();
}

void appendLength(const QString *text, QList<qsizetype> &lengths)
{
    // With no second argument the macro leaves a void function, and the list stays as it was.
    ORVANE_ASSERT_OR_RETURN(text != nullptr);
    lengths.append(text->size());
}

// Tests run with throwing asserts; a case that wants the program's behaviour
// switches it off for its own duration.
class AssertMode {
public:
    // The old mode is saved by the initialiser before the body changes it. The destructor puts it
    // back however the scope is left, so a failed ASSERT cannot leak the mode into later tests.
    explicit AssertMode(bool throws) : m_before(assertThrows()) { setAssertThrows(throws); }
    ~AssertMode() { setAssertThrows(m_before); }

private:
    bool m_before;
};

} // namespace

TEST(OrvaneAssertTest, BailOutFormReportsThenLeavesWithItsValue)
{
    const QString text = QStringLiteral("four");
    const struct {
        const char *name;
        const QString *input;
        bool throws;
        qsizetype length;    // what lengthOf returns when nothing is thrown
        int appended;        // entries appendLength adds
        bool reported;       // an assertion failure is logged or thrown
    } cases[] = {
        {"holds, program", &text, false, 4, 1, false},
        {"holds, tests", &text, true, 4, 1, false},
        {"broken, program", nullptr, false, -1, 0, true},
        {"broken, tests", nullptr, true, -1, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AssertMode mode(c.throws);
        LogCapture logs;
        QList<qsizetype> lengths;
        // Only a broken condition in throwing mode takes this branch; the other three rows return
        // normally and are judged by result and log.
        if (c.throws && c.reported) {
            try {
                lengthOf(c.input);
                // Reached only if the broken assertion let lengthOf return.
                ADD_FAILURE() << "no throw";
            } catch (const std::logic_error &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                    QStringLiteral("Assertion failed: text != nullptr (")))
                    << e.what();
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("orvane_assert_test.cpp:")));
            }
            EXPECT_THROW(appendLength(c.input, lengths), std::logic_error);
            // A thrown failure is not logged as well.
            EXPECT_TRUE(logs.lines().isEmpty());
        } else {
            EXPECT_EQ(lengthOf(c.input), c.length);
            appendLength(c.input, lengths);
            // Two entries, because lengthOf and appendLength each report the same expression once.
            EXPECT_EQ(logs.count(QStringLiteral("Assertion failed: text != nullptr (")), c.reported ? 2 : 0)
                << logs.lines().join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(lengths.size(), c.appended);
    }
}

TEST(OrvaneAssertTest, PlainFormReportsTheSameWayAndGoesOn)
{
    bool wentOn = false;
    {
        AssertMode mode(false);
        LogCapture logs;
        ORVANE_ASSERT(1 + 1 == 3);
        wentOn = true;
        // A fatal check, since first() below needs a list that is not empty.
        ASSERT_EQ(logs.lines().size(), 1);
        EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("Assertion failed: 1 + 1 == 3 (")));
    }
    EXPECT_TRUE(wentOn);
    AssertMode mode(true);
    EXPECT_THROW(ORVANE_ASSERT(1 + 1 == 3), std::logic_error);
    EXPECT_NO_THROW(ORVANE_ASSERT(1 + 1 == 2));
}
