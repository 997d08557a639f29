/*
 * Checks that the current UTC time comes from the Date header of the first source that supplies
 * one, and from the device clock when none does. The nowUtc tests give the helper an ordered list
 * of URLs, pump events until it is done, and compare the time and the requests the local servers
 * received. A source is asked with HEAD first and with GET if that reply had no date; a source
 * that fails or times out passes the turn to the next.
 */
#include "app/platform/network_time_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The two dates differ, so the resulting time shows which reply it was read from.
const QByteArray kHeadDate = "Sun, 06 Nov 1994 08:49:37 GMT";
const QByteArray kGetDate = "Tue, 15 Apr 2025 10:20:30 GMT";

FakeResponse withDate(const QByteArray &date)
{
    FakeResponse r;
    r.contentType = "text/html";
    // Without keep-alive the server stops at once when the test ends.
    r.headers.append({QByteArray("Connection"), QByteArray("close")});
    // An empty date means a reply without the header, not a header with an empty value.
    if (!date.isEmpty())
        r.headers.append({"Date", date});
    return r;
}

// Plain http gets as far as a connection attempt here because the host is loopback; for a remote
// host it is refused beforehand.
QString closedSource()
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(closedLoopbackPort());
}

QDateTime runNowUtc(NetworkTimeHelper &helper)
{
    auto result = observe(helper.nowUtc());
    EXPECT_TRUE(pumpUntil([&] { return result->done; }));
    EXPECT_FALSE(result->error);
    // A missing value becomes an invalid QDateTime, which equals none of the expected times.
    return result->value.value_or(QDateTime());
}

QByteArrayList methodsOf(const FakeHttpServer &server)
{
    QByteArrayList methods;
    for (const auto &r : server.requests())
        methods << r.method;
    return methods;
}

} // namespace

TEST(NetworkTimeHelperTest, FirstSourceHeadDateWins)
{
    FakeClock clock;
    FakeHttpServer first;
    FakeHttpServer second;
    first.enqueue(withDate(kHeadDate));
    NetworkTimeHelper helper(QStringList{first.url().toString(), second.url().toString()});

    const QDateTime now = runNowUtc(helper);

    EXPECT_EQ(now, QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC));
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    EXPECT_EQ(methodsOf(first), QByteArrayList{"HEAD"});
    // No request at all shows that the sources are asked one after another and not side by side.
    EXPECT_EQ(second.requestCount(), 0);
}

TEST(NetworkTimeHelperTest, UnreachableSourceThenHeadWithoutDateFallsBackToGet)
{
    FakeClock clock;
    FakeHttpServer second;
    FakeHttpServer third;
    // The queued replies are used in order: the one without a date answers HEAD, the dated one
    // answers GET.
    second.enqueue(withDate(QByteArray()));
    second.enqueue(withDate(kGetDate));
    LogCapture logs;
    NetworkTimeHelper helper(QStringList{closedSource(), second.url().toString(), third.url().toString()});

    const QDateTime now = runNowUtc(helper);

    EXPECT_EQ(now, QDateTime(QDate(2025, 4, 15), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(methodsOf(second), (QByteArrayList{"HEAD", "GET"}));
    EXPECT_EQ(third.requestCount(), 0);
    // A source that fails leaves no log line as long as a later one supplies the time.
    EXPECT_EQ(logs.count("NetworkTimeHelper"), 0);
}

TEST(NetworkTimeHelperTest, HeadTimeOutFailsTheSourceWithoutGet)
{
    FakeClock clock;
    FakeHttpServer slow;
    FakeHttpServer next;
    FakeResponse held = withDate(kHeadDate);
    // The reply is held back until release, so only the clock can end this HEAD.
    held.hold = true;
    slow.enqueue(held);
    next.enqueue(withDate(kGetDate));
    NetworkTimeHelper helper(QStringList{slow.url().toString(), next.url().toString()});

    auto result = observe(helper.nowUtc());
    // Waits until the request has arrived, so that the limit ends a HEAD already in flight and the
    // server has an entry to show at the end.
    ASSERT_TRUE(pumpUntil([&] { return slow.requestCount() == 1; }));
    // The limit is 3000 ms: at 2999 the second source is still untouched, and the last millisecond
    // hands the turn to it.
    clock.advance(2999);
    EXPECT_FALSE(result->done);
    EXPECT_EQ(next.requestCount(), 0);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return result->done; }));
    slow.release();

    EXPECT_EQ(*result->value, QDateTime(QDate(2025, 4, 15), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(methodsOf(slow), QByteArrayList{"HEAD"});
}

TEST(NetworkTimeHelperTest, NoUsableSourceGivesTheDeviceClockWithOneLogLine)
{
    FakeClock clock;
    FakeHttpServer dateless;
    dateless.setHandler([](const FakeRequest &) { return withDate(QByteArray()); });
    LogCapture logs;
    const QString datelessUrl = dateless.url().toString();

    // lastError is the text of the last source's failure. In the second row the first source is
    // refused, yet the log line names only the missing header of the second.
    struct Case {
        QStringList sources;
        QString lastError;
    };
    const Case cases[] = {
        {{closedSource(), closedSource(), closedSource()}, "SocketException: Connection refused"},
        {{closedSource(), datelessUrl}, "Missing Date header from " + datelessUrl},
        // Plain http is refused for a remote host before anything is sent.
        {{closedSource(), "http://time.example.com/"}, "ArgumentError: Time source must be an https address: http://time.example.com/"},
    };
    for (const auto &c : cases) {
        logs.clear();
        // Shifts the device time by a second for each row, so a time left over from an earlier row
        // would fail the comparison.
        clock.setNowMs(clock.nowMs() + 1000);
        NetworkTimeHelper helper(c.sources);

        const QDateTime now = runNowUtc(helper);

        EXPECT_EQ(now, clock.now());
        EXPECT_EQ(now.timeSpec(), Qt::UTC);
        // An assertion and not an expectation, because constFirst below must not be called on an
        // empty list.
        ASSERT_EQ(logs.count("NetworkTimeHelper"), 1) << logs.lines().join('\n').toStdString();
        const QString line = logs.lines().constFirst();
        EXPECT_TRUE(line.startsWith("NetworkTimeHelper: using device clock — Could not read HTTP Date header: "
                                    + c.lastError))
            << line.toStdString();
    }
    // Over all three rows the dateless server got one HEAD and one GET, both from the second row.
    EXPECT_EQ(methodsOf(dateless), (QByteArrayList{"HEAD", "GET"}));
}

TEST(NetworkTimeHelperTest, ParsesTheThreeHttpDateForms)
{
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    EXPECT_EQ(NetworkTimeHelper::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    // The two-digit year 94 has to be read as 1994.
    EXPECT_EQ(NetworkTimeHelper::parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
    // This form pads a one-digit day with a second space and names no zone; it is read as UTC.
    EXPECT_EQ(NetworkTimeHelper::parseHttpDate("Sun Nov  6 08:49:37 1994"), expected);
    // An hour that some local zones skip for daylight saving is still a UTC time.
    EXPECT_EQ(NetworkTimeHelper::parseHttpDate("Sun, 29 Mar 2026 02:30:00 GMT"),
              QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC));
    // After the empty and the wordy entry, each string spoils one field: the month Foo, day 32,
    // hour 25, a zone other than GMT. The answer is an invalid QDateTime, so day 32 must not roll
    // over into December.
    for (const char *bad : {"", "yesterday", "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 32 Nov 1994 08:49:37 GMT",
                            "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 CET"})
        EXPECT_FALSE(NetworkTimeHelper::parseHttpDate(bad).isValid()) << bad;
}
