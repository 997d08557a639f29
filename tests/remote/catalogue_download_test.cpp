/*
 * Tests file downloads through APISModel, and for bad addresses also through Services, against
 * servers on this machine. The failures covered here are not thrown to the caller: the download
 * answers none, so the tests tell them apart by log lines and by reports to the error log. The
 * fixture replaces the error-log writer with one that collects reports, and points the
 * reachability probe at localhost. Both are settings of the whole process, which TearDown puts
 * back.
 */
#include "app/core/errors.h"
#include "app/platform/app_settings.h"
#include "app/platform/name_resolver.h"
#include "app/remote/apis_model.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// What the error-log writer was given, without its fourth argument, which these tests do not look
// at.
struct DownloadErrorReport {
    QString code;
    QString label;
    QString text;
};

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The probe runs before a download, and a host it cannot resolve stops the request, as the
        // offline test shows. localhost keeps these tests independent of an outside network.
        AppSettings::setOverride(QStringLiteral("reachabilityProbeHost"), QStringLiteral("localhost"));
        // The writer captures the fixture, so it must be removed before the fixture is destroyed.
        Services::instance().setErrorLogWriter(
            [this](QString code, QString label, QString text, QString) -> QCoro::Task<void> {
                // Lets a test make the error log itself fail.
                if (failWrites)
                    throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("store closed"));
                reports.append({code, label, text});
                co_return;
            });
    }
    void TearDown() override
    {
        // Without this the service would keep a writer that points to a destroyed fixture.
        Services::instance().setErrorLogWriter(nullptr);
        AppSettings::clearOverrides();
    }

    QString address(const QString &pathAndQuery) const
    {
        // Joins plain text to the server's scheme, host and port, so the tests control the exact
        // spelling of path and query. A QUrl built from the parts could change it.
        return m_server.url(QStringLiteral("/")).toString(QUrl::RemovePath) + pathAndQuery;
    }

    // Static, so that server handlers can call it without capturing the fixture.
    static FakeResponse reply(int status, const QByteArray &body, const QByteArray &type = "application/json")
    {
        FakeResponse response;
        response.status = status;
        response.body = body;
        response.contentType = type;
        return response;
    }

    QList<DownloadErrorReport> reports;
    bool failWrites = false;
    FakeHttpServer m_server;
};

} // namespace

TEST_F(DownloadTest, OnlyAbsoluteWebAddressesAreFetched)
{
    struct Case {
        QString address;
        bool loggedAsInvalid;
    };
    // A blank address counts as no file and is skipped silently. The others are logged as invalid:
    // one is relative, two have a scheme other than http or https, and the last has no host.
    const Case cases[] = {
        {"   ", false},
        {"img/avatar.png", true},
        {"file:///etc/passwd", true},
        {"ftp://host/file", true},
        {"https:///no-host", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        LogCapture logs;
        // Both entry points check the address, and each logs under its own name, so the log shows
        // which one refused it.
        EXPECT_EQ(runTask(APISModel::instance().downloadFile(c.address)), std::nullopt);
        EXPECT_EQ(logs.lines(), c.loggedAsInvalid ? QStringList{"APISModel.downloadFile: skip invalid URL"}
                                                   : QStringList());
        logs.clear();
        EXPECT_EQ(runTask(Services::instance().downloadFile(c.address)), std::nullopt);
        EXPECT_EQ(logs.lines(), c.loggedAsInvalid ? QStringList{"Services.downloadFile: skip invalid URL"}
                                                           : QStringList());
    }
    // Neither a request nor a report: a bad address is not treated as a failure of the server.
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DownloadTest, AcceptsOnlyCreatedAndOkBodiesAndLogsWhatTheServerSaid)
{
    struct Case {
        int status;
        QByteArray body;
        bool accepted;
        QStringList lines; // after the status and body lines
    };
    // Only 200 and 201 give bytes; even 204, a success in HTTP, answers none. For 422 the message
    // and the errors object each add a line if present. For 500 the message replaces the general
    // text "Error Occurred.". The body "missing" under 404 is no JSON, yet nothing is reported for
    // it.
    const Case cases[] = {
        {200, "PNGDATA", true, {}},
        {201, "PNGDATA", true, {}},
        {204, "", false, {"Other Error."}},
        {404, "missing", false, {"Other Error."}},
        {401, "who?", false, {"Unauthorized"}},
        {422, R"({"message": "bad size", "errors": {"w": "too wide"}})", false,
         {"Incorrect Fields.", "bad size", R"({"w":"too wide"})"}},
        {422, R"({"other": 1})", false, {"Incorrect Fields."}},
        {500, R"({"message": "boom"})", false, {"boom"}},
        {500, R"({"detail": "boom"})", false, {"Error Occurred."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        m_server.enqueue(reply(c.status, c.body));
        LogCapture logs;
        const auto bytes = runTask(APISModel::instance().downloadFile(address("/avatar.png")));
        EXPECT_EQ(bytes, c.accepted ? std::optional<QByteArray>(c.body) : std::nullopt);
        // Every answer logs the address, the status and the body first, even an accepted or an
        // empty one, and the lines for its status follow.
        EXPECT_EQ(logs.lines(), QStringList({address("/avatar.png"), QString::number(c.status),
                                             QString::fromUtf8(c.body)})
                                    + c.lines);
        EXPECT_EQ(m_server.requests().last().headers.value("accept"),
                  QByteArray("image/avif,image/webp,image/apng,image/*,*/*;q=0.8"));
    }
    // Failure statuses whose bodies can be read are only logged. Reports are for bodies that
    // cannot be decoded, as in the next test.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DownloadTest, FailuresGoToTheErrorLogWithTheirCodeAndWithoutTokens)
{
    struct Case {
        QByteArray body;
        QString code;
    };
    // Bodies that are not JSON: the decoder's failure is reported. Only the
    // back-end function failure codes earn the warning code.
    const Case cases[] = {
        {"<html>Internal error</html>", "44982"},
        {"firebase_functions/unavailable: try later", "44982-W"},
        {"firebase_functions/deadline-exceeded", "44982-W"},
        {"firebase_functions/already-exists", "44982-W"},
        {"firebase_functions/not-found", "44982-W"},
        {"firebase_functions/internal", "44982"},
        {"unavailable", "44982"},
    };
    // The token must reach the server unchanged but must not show up in a log line or a report.
    const QString secretAddress = address("/o/avatar.png?alt=media&token=tok-SECRET-77");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The list belongs to the fixture and would otherwise keep the report of the row before.
        reports.clear();
        m_server.enqueue(reply(500, c.body, "text/plain"));
        LogCapture logs;
        // The leading space is trimmed, so the reported address starts without it.
        EXPECT_EQ(runTask(APISModel::instance().downloadFile(QLatin1Char(' ') + secretAddress)), std::nullopt);
        ASSERT_EQ(reports.size(), 1);
        // The warning code needs both the prefix and one of the four listed failure names.
        // "firebase_functions/internal" has only the prefix and "unavailable" only the name, so
        // both keep the plain code.
        EXPECT_EQ(reports.first().code, c.code);
        EXPECT_EQ(reports.first().label, QStringLiteral("downloadFile: ") + address("/o/avatar.png?alt=media&token=REDACTED"));
        EXPECT_TRUE(reports.first().text.startsWith(QLatin1String("FormatException: "))) << reports.first().text.toStdString();
        // Redaction works on the text for the log, not on the address that is fetched.
        EXPECT_EQ(m_server.requests().last().query, QStringLiteral("alt=media&token=tok-SECRET-77"));
        for (const QString &line : logs.lines())
            EXPECT_FALSE(line.contains(QLatin1String("tok-SECRET-77"))) << line.toStdString();
        EXPECT_TRUE(logs.contains(address("/o/avatar.png?alt=media&token=REDACTED")));
    }

    // A failing error-log write is only logged.
    failWrites = true;
    // The writer now throws, and the download must still answer none instead of passing that error
    // on.
    m_server.enqueue(reply(500, "not json", "text/plain"));
    LogCapture logs;
    EXPECT_EQ(runTask(APISModel::instance().downloadFile(secretAddress)), std::nullopt);
    EXPECT_EQ(logs.count(QStringLiteral("Failed to log error to server: Bad state: store closed")), 1);
}

TEST_F(DownloadTest, NetworkFailuresAnswerNoneWithoutAReport)
{
    // Nothing listens on this port: a socket failure.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/a.png?token=tok-SECRET-1").arg(closedLoopbackPort());
    LogCapture logs;
    EXPECT_EQ(runTask(APISModel::instance().downloadFile(refused)), std::nullopt);
    // Two lines only; the second holds the failure.
    ASSERT_EQ(logs.lines().size(), 2);
    EXPECT_TRUE(logs.lines().at(1).startsWith(QLatin1String("Services.downloadFile socket: SocketException")))
        << logs.lines().at(1).toStdString();
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QLatin1String("tok-SECRET-1"))) << line.toStdString();

    // A reply slower than 30 s.
    FakeResponse held = reply(200, "late");
    held.hold = true;
    // Queued before the download starts, so that the request finds the held reply waiting.
    m_server.enqueue(held);
    logs.clear();
    // Created only now, so the refused connection above ran on real time.
    FakeClock clock;
    auto run = observe(APISModel::instance().downloadFile(address("/slow.png")));
    // The request has to be under way before time moves, so that the limit cuts off a reply and
    // not a connection attempt.
    ASSERT_TRUE(pumpUntil([&] { return m_server.requestCount() == 1; }));
    // One millisecond before the limit the download must still be open; the next step reaches it
    // exactly.
    clock.advance(Services::downloadTimeoutMs - 1);
    EXPECT_FALSE(run->done);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return run->done; }));
    m_server.release();
    // The outer value says that the task finished without an error, the inner one that it has no
    // bytes.
    EXPECT_EQ(*run->value, std::nullopt);
    EXPECT_EQ(logs.count(QStringLiteral("Services.downloadFile timeout: TimeoutException")), 1);
    // Neither the refused connection nor the time-out is worth a report to the error log.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DownloadTest, DownloadsFollowRedirectsWithoutCredentials)
{
    FakeHttpServer elsewhere;
    elsewhere.setHandler([](const FakeRequest &) { return reply(200, "FAR", "image/png"); });
    // The path tells the server what to do: "/302/away" answers status 302 and points to the other
    // server, "/302/same" points to /photo.png on this one. Only /photo.png itself is answered
    // with content.
    m_server.setHandler([&elsewhere](const FakeRequest &request) {
        if (request.path == QLatin1String("/photo.png"))
            return reply(200, "PNG", "image/png");
        FakeResponse moved = reply(request.path.mid(1, 3).toInt(), "", "text/plain");
        const bool away = request.path.endsWith(QLatin1String("/away"));
        moved.headers.append(
            {"Location", away ? elsewhere.url(QStringLiteral("/p.png")).toEncoded() : QByteArray("/photo.png")});
        return moved;
    });
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        // The server's request list grows through the whole loop, so the count taken here cuts out
        // the two requests of this round: the redirect and its target.
        const int before = m_server.requestCount();
        EXPECT_EQ(runTask(APISModel::instance().downloadFile(address(QStringLiteral("/%1/same").arg(status)))),
                  std::optional<QByteArray>("PNG"));
        const QList<FakeRequest> requests = m_server.requests().mid(before);
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[1].path, QStringLiteral("/photo.png"));
        EXPECT_EQ(requests[1].method, QByteArray("GET"));
        EXPECT_FALSE(requests[1].headers.contains("authorization"));
        // The image accept header has to survive the redirect.
        EXPECT_EQ(requests[1].headers.value("accept"),
                  QByteArray("image/avif,image/webp,image/apng,image/*,*/*;q=0.8"));

        // Nothing of the download is a credential, so another host may serve it.
        EXPECT_EQ(runTask(APISModel::instance().downloadFile(address(QStringLiteral("/%1/away").arg(status)))),
                  std::optional<QByteArray>("FAR"));
        EXPECT_FALSE(elsewhere.requests().last().headers.contains("authorization"));
    }
    // One download from the other server for each of the five statuses.
    EXPECT_EQ(elsewhere.requestCount(), 5);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DownloadTest, OfflineAnswersNoneWithoutRequest)
{
    // The empty parts between the dots make this no valid host name, so the probe cannot succeed
    // although the server is running.
    AppSettings::setOverride(QStringLiteral("reachabilityProbeHost"), QStringLiteral("not..a..host"));
    EXPECT_EQ(runTask(APISModel::instance().downloadFile(address("/a.png"))), std::nullopt);
    EXPECT_EQ(m_server.requestCount(), 0);
}

TEST(DownloadFailureTest, TransientNetworkFailures)
{
    struct Case {
        std::exception_ptr error;
        bool transient;
    };
    // The program's own errors are judged by kind, so time-out, socket, handshake and HTTP errors
    // count and a format error does not. A standard exception is judged by a name in its text. A
    // callable "unavailable" is not transient here, though CallableFailure::isTransient accepts
    // that code, so the two checks cannot stand in for each other.
    const Case cases[] = {
        {std::make_exception_ptr(timeoutError(30000)), true},
        {std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Socket, "Connection refused")), true},
        {std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Handshake, "bad cert")), true},
        {std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Http, "reset")), true},
        {std::make_exception_ptr(std::runtime_error("ClientException: closed")), true},
        {std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Format, "Unexpected character")), false},
        // Case as written: a lower-case mention is not enough.
        {std::make_exception_ptr(std::runtime_error("socketexception")), false},
        {std::make_exception_ptr(OrvaneCallableException("unavailable", "down")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(APISModel::isTransientNetworkFailure(c.error), c.transient) << errorText(c.error).toStdString();
}
