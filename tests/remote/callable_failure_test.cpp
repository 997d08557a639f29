/*
 * Checks how a caught error is turned into a one-line summary, a callable code and a decision on
 * retrying. Errors are passed as std::exception_ptr, so callable failures, the program's own
 * errors, standard exceptions and a null pointer all go through the same functions. The retry
 * decision depends partly on the code and partly on the wording, and the last test checks the
 * wording matchers by themselves.
 */
#include "app/core/errors.h"
#include "app/remote/callable_failure.h"
#include "app/remote/orvane_callable_exception.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Packs the exception without throwing it, so a table row can hold it as a value.
std::exception_ptr callableFailure(const QString &code, const QString &message)
{
    return std::make_exception_ptr(OrvaneCallableException(code, message));
}
} // namespace

TEST(CallableFailureTest, SummaryAndCode)
{
    // A blank message adds nothing, not even a trailing space. Otherwise code and trimmed message
    // are joined by one space, as in "not-found gone".
    EXPECT_EQ(CallableFailure::summary(callableFailure("internal", "   ")), QStringLiteral("internal"));
    EXPECT_EQ(CallableFailure::summary(callableFailure("internal", "")), QStringLiteral("internal"));
    EXPECT_EQ(CallableFailure::summary(callableFailure("not-found", " gone ")), QStringLiteral("not-found gone"));
    // The limit in milliseconds is printed as hours, minutes, seconds and microseconds: 60000
    // becomes 0:01:00.000000.
    EXPECT_EQ(CallableFailure::summary(std::make_exception_ptr(timeoutError(60000))),
              QStringLiteral("TimeoutException: Future not completed after 0:01:00.000000"));
    EXPECT_EQ(CallableFailure::code(callableFailure("already-exists", "x")), QStringLiteral("already-exists"));

    // Asking an error of another type for its code is a caller's mistake, so it throws an argument
    // error that quotes the text of the error it was given.
    try {
        CallableFailure::code(std::make_exception_ptr(OrvaneError(QStringLiteral("workspace_http_503"))));
        ADD_FAILURE() << "a plain error had a callable code";
    } catch (const OrvaneError &e) {
        EXPECT_EQ(e.kind(), OrvaneError::Kind::Argument);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Not a callable failure"))) << e.text().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("workspace_http_503")));
    }
}

TEST(CallableFailureTest, TransientFailuresAreTheOnesWorthRetrying)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool transient;
    };
    // Several rows differ in one point only. Under "internal", the words "Service Unavailable"
    // make a failure transient, but the bare number in "Callable HTTP 503" does not. The code
    // "deadline-exceeded" is enough with an empty message, while a plain time-out is not
    // transient. A null pointer answers false.
    const std::vector<Case> cases{
        {"unavailable", callableFailure("unavailable", "try later"), true},
        {"deadline-exceeded", callableFailure("deadline-exceeded", ""), true},
        {"unknown mentioning the network", callableFailure("unknown", "Network error while sending"), true},
        {"unknown naming nothing", callableFailure("unknown", "Bad things happened"), false},
        {"internal mentioning TLS (text form)", callableFailure("internal", "TLS alert"), true},
        {"internal 503 page saying unavailable", callableFailure("internal", "Service Unavailable"), true},
        {"internal empty 503", callableFailure("internal", "Callable HTTP 503"), false},
        {"permission-denied plain", callableFailure("permission-denied", "Staff only"), false},
        {"socket error text", std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Socket, "Network is unreachable")),
         true},
        {"handshake error", std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Handshake, "Handshake error: x")),
         true},
        {"plain time-out", std::make_exception_ptr(timeoutError(60000)), false},
        {"certificate in any case", std::make_exception_ptr(std::runtime_error("CERTIFICATE_VERIFY_FAILED")), true},
        {"the device is offline", std::make_exception_ptr(std::runtime_error("device offline")), true},
        {"null", std::exception_ptr(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CallableFailure::isTransient(c.error), c.transient) << c.name;
}

TEST(CallableFailureTest, TextTests)
{
    EXPECT_FALSE(CallableFailure::looksLikeTransportFailure(std::nullopt));
    EXPECT_FALSE(CallableFailure::looksLikeTransportFailure(QString()));
    // TLS wording counts as a transport failure as well, whatever its case.
    EXPECT_TRUE(CallableFailure::looksLikeTransportFailure(QStringLiteral("A Secure Connection failed")));
    EXPECT_FALSE(CallableFailure::looksLikeTlsFailure(QString()));
    // Each text holds one of the recognised words, in mixed case and partly with other words
    // around it.
    for (const char *text : {"tls", "SSL error", "secure connection", "HANDSHAKE", "certificate"})
        EXPECT_TRUE(CallableFailure::looksLikeTlsFailure(QString::fromLatin1(text))) << text;
    // The reverse does not hold: a text about the network alone is no TLS failure.
    EXPECT_FALSE(CallableFailure::looksLikeTlsFailure(QStringLiteral("network down")));
}
