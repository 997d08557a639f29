#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

FakeResponse redirectReply(int status, const QByteArray &location)
{
    FakeResponse response;
    response.status = status;
    response.contentType = "text/plain";
    response.headers.append({"Location", location});
    return response;
}

FakeResponse okReply(const QByteArray &body)
{
    FakeResponse response;
    response.body = body;
    response.contentType = "text/plain";
    return response;
}

const int redirectStatuses[] = {301, 302, 303, 307, 308};

} // namespace

TEST(HttpClientRedirectTest, OnlyOptedInRequestsWithoutCredentialsFollow)
{
    struct Case {
        const char *label;
        const char *url;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool optIn;
        int status;
        QByteArray location;
        const char *target; // empty: not followed
    };
    const Case cases[] = {
        {"not opted in", "http://a.example/x", {}, false, 302, "/y", ""},
        {"relative", "http://a.example/d/x?q=1", {{"Accept", "*/*"}}, true, 302, "y", "http://a.example/d/y"},
        {"other host", "https://a.example/x", {}, true, 307, "https://b.example/z", "https://b.example/z"},
        {"scheme-relative", "http://a.example/x", {}, true, 308, "//b.example/z", "http://b.example/z"},
        {"up to https", "http://a.example/x", {}, true, 301, "https://a.example/x", "https://a.example/x"},
        {"down to http", "https://a.example/x", {}, true, 302, "http://a.example/x", ""},
        {"not a web address", "http://a.example/x", {}, true, 302, "ftp://a.example/x", ""},
        {"no location", "http://a.example/x", {}, true, 302, "", ""},
        {"not a redirect", "http://a.example/x", {}, true, 304, "/y", ""},
        {"success with a location", "http://a.example/x", {}, true, 201, "/y", ""},
        {"bearer token", "http://a.example/x", {{"Authorization", "Bearer t"}}, true, 302, "/y", ""},
        {"lower-case header", "http://a.example/x", {{"authorization", "Basic dTpw"}}, true, 307, "/y", ""},
        {"proxy credentials", "http://a.example/x", {{"Proxy-Authorization", "Basic dTpw"}}, true, 302, "/y", ""},
        {"cookie", "http://a.example/x", {{"Cookie", "sid=1"}}, true, 302, "/y", ""},
        {"key header", "http://a.example/x", {{"X-Api-Key", "k"}}, true, 302, "/y", ""},
        {"user in the address", "http://ann:pw@a.example/x", {}, true, 302, "/y", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        HttpRequest request;
        request.url = QUrl(QString::fromLatin1(c.url));
        request.headers = c.headers;
        request.followRedirects = c.optIn;
        HttpResponse response;
        response.status = c.status;
        if (!c.location.isEmpty())
            response.headers.append({"Location", c.location});
        const std::optional<QUrl> target = HttpClient::redirectTarget(request, response);
        EXPECT_EQ(target ? target->toString() : QString(), QString::fromLatin1(c.target));
    }
}

TEST(HttpClientRedirectTest, CredentialsNeverTravelOnARedirect)
{
    FakeHttpServer origin;
    FakeHttpServer elsewhere;
    elsewhere.setHandler([](const FakeRequest &) { return okReply("stolen"); });
    for (const int status : redirectStatuses) {
        for (const bool sameOrigin : {false, true}) {
            SCOPED_TRACE(testing::Message() << status << (sameOrigin ? " same origin" : " other origin"));
            const QByteArray location =
                sameOrigin ? QByteArray("/next") : elsewhere.url(QStringLiteral("/next")).toEncoded();
            origin.setHandler([&](const FakeRequest &request) {
                return request.path == QLatin1String("/next") ? okReply("stolen") : redirectReply(status, location);
            });
            // A back-end call as callers make it, and the same with an opt-in.
            for (const bool optIn : {false, true}) {
                HttpRequest request;
                request.method = "POST";
                request.url = origin.url(QStringLiteral("/fn"));
                request.header("Authorization", "Bearer tok-1").header("Content-Type", "application/json");
                request.body = R"({"data":{}})";
                request.followRedirects = optIn;
                const int before = origin.requestCount();
                const HttpResponse response = runTask(HttpClient::send(request));
                EXPECT_EQ(response.status, status);
                EXPECT_EQ(response.header("Location"), location);
                EXPECT_EQ(origin.requestCount(), before + 1);
            }
        }
    }
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST(HttpClientRedirectTest, OptedInRequestsWithoutCredentialsFollowWithTheRightMethod)
{
    FakeHttpServer origin;
    FakeHttpServer elsewhere;
    elsewhere.setHandler([](const FakeRequest &) { return okReply("there"); });
    struct Case {
        int status;
        QByteArray method;
        QByteArray body;
    };
    const Case cases[] = {
        {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", "form=1"}, {308, "POST", "form=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        origin.enqueue(redirectReply(c.status, elsewhere.url(QStringLiteral("/moved")).toEncoded()));
        HttpRequest request;
        request.method = "POST";
        request.url = origin.url(QStringLiteral("/form"));
        request.header("Content-Type", "application/x-www-form-urlencoded").header("Accept", "text/plain");
        request.body = "form=1";
        request.followRedirects = true;
        const HttpResponse response = runTask(HttpClient::send(request));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, QByteArray("there"));
        const FakeRequest arrived = elsewhere.requests().last();
        EXPECT_EQ(arrived.path, QStringLiteral("/moved"));
        EXPECT_EQ(arrived.method, c.method);
        EXPECT_EQ(arrived.body, c.body);
        EXPECT_EQ(arrived.headers.contains("content-type"), !c.body.isEmpty());
        EXPECT_EQ(arrived.headers.value("accept"), QByteArray("text/plain"));
    }
    EXPECT_EQ(elsewhere.requestCount(), 5);
}

TEST(HttpClientRedirectTest, ChainsEndAfterEightRedirectsWithTheLastReply)
{
    FakeHttpServer origin;
    origin.setHandler([](const FakeRequest &) { return redirectReply(302, "/again"); });
    HttpRequest request;
    request.url = origin.url(QStringLiteral("/start"));
    request.followRedirects = true;
    const HttpResponse response = runTask(HttpClient::send(request));
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(origin.requestCount(), 9);
}

TEST(HttpClientRedirectTest, TheTimeLimitCoversTheWholeChain)
{
    FakeClock clock;
    FakeHttpServer origin;
    origin.enqueue(redirectReply(302, "/slow"));
    FakeResponse held = okReply("late");
    held.hold = true;
    origin.enqueue(held);
    HttpRequest request;
    request.url = origin.url(QStringLiteral("/start"));
    request.followRedirects = true;
    request.timeoutMs = 5000;
    auto run = observe(HttpClient::send(request));
    ASSERT_TRUE(pumpUntil([&] { return origin.requestCount() == 2; }));
    clock.advance(4999);
    EXPECT_FALSE(run->done);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return run->done; }));
    origin.release();
    EXPECT_TRUE(isErrorKind(run->error, OrvaneError::Kind::Timeout)) << errorText(run->error).toStdString();
}

TEST(HttpClientCancelTest, ACancelEndsTheExchangeAtOnceAndOneBeforeTheSendSendsNothing)
{
    FakeClock clock;
    FakeHttpServer origin;
    FakeResponse held = okReply("late");
    held.hold = true;
    origin.enqueue(held);
    HttpRequest request;
    request.url = origin.url(QStringLiteral("/poll"));
    request.cancel = std::make_shared<CancelSignal>();
    auto run = observe(HttpClient::send(request));
    ASSERT_TRUE(pumpUntil([&] { return origin.requestCount() == 1; }));
    request.cancel->cancel();
    // Ended without the clock moving and before the server answered.
    EXPECT_FALSE(run->done) << "ended inside the cancel's own call";
    ASSERT_TRUE(pumpUntil([&] { return run->done; }));
    EXPECT_EQ(errorText(run->error), HttpClient::cancelledCode);
    origin.release();

    // Already cancelled: no request leaves.
    auto again = observe(HttpClient::send(request));
    ASSERT_TRUE(pumpUntil([&] { return again->done; }));
    EXPECT_EQ(errorText(again->error), HttpClient::cancelledCode);
    EXPECT_EQ(origin.requestCount(), 1);
}

// A connection that ends before the announced body is a failure of the
// connection, however the peer ended it; replies that carry no body whatever
// their length says are whole. Qt passes about half of the connections
// closed a while after the headers as finished replies, so the stalled drop
// runs a number of times.
TEST(HttpClientShortBodyTest, ABodyShortOfItsLengthIsALostConnection)
{
    FakeHttpServer origin;
    struct Case {
        const char *name;
        FakeResponse reply;
        int runs;
    };
    FakeResponse dropped;
    dropped.dropConnection = true;
    FakeResponse stalled = dropped;
    stalled.dropAfterMs = 30;
    FakeResponse cut = okReply("{\"balanceAfter\":");
    cut.announcedLength = 400;
    const Case cases[] = {{"dropped", dropped, 1}, {"stalled, then dropped", stalled, 16}, {"cut", cut, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < c.runs; ++run) {
            origin.enqueue(c.reply);
            HttpRequest request;
            request.method = "POST";
            request.url = origin.url(QStringLiteral("/reportAiTurnUsage"));
            request.body = "{}";
            auto out = observe(HttpClient::send(request));
            ASSERT_TRUE(pumpUntil([&] { return out->done; }));
            EXPECT_EQ(errorText(out->error),
                      QStringLiteral("SocketException: Connection closed before full reply was received (host: 127.0.0.1)"));
        }
    }

    FakeResponse empty = okReply("");
    empty.status = 204;
    origin.enqueue(empty);
    origin.enqueue(okReply("whole"));
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("HEAD")}) {
        HttpRequest request;
        request.method = method;
        request.url = origin.url(QStringLiteral("/page"));
        const HttpResponse response = runTask(HttpClient::send(request));
        EXPECT_EQ(response.status, method == "GET" ? 204 : 200) << method.constData();
        EXPECT_EQ(response.body, QByteArray());
    }
}

namespace {

QByteArray downloadBody(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char('a' + i % 26);
    return body;
}

QByteArray readDownloaded(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(HttpClientDownloadTest, StreamsTheBodyToTheFileWithOrWithoutALength)
{
    const QByteArray body = downloadBody(300000);
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        QTemporaryDir dir;
        FakeHttpServer origin;
        origin.enqueue(redirectReply(302, "/file"));
        FakeResponse reply = okReply(body);
        reply.chunked = chunked;
        origin.enqueue(reply);
        HttpRequest request;
        request.url = origin.url(QStringLiteral("/start"));
        request.followRedirects = true;
        QList<QPair<qint64, qint64>> reports;
        const QString path = dir.filePath(QStringLiteral("out.bin"));
        const HttpDownloadResult result = runTask(HttpClient::download(
            request, path, HttpDownloadLimits{},
            [&](qint64 received, std::optional<qint64> total) { reports.append({received, total.value_or(-1)}); }));
        EXPECT_EQ(result.response.status, 200);
        EXPECT_EQ(result.received, body.size());
        EXPECT_EQ(result.contentLength, chunked ? std::nullopt : std::optional<qint64>(body.size()));
        EXPECT_EQ(readDownloaded(path), body);
        ASSERT_GE(reports.size(), 2);
        EXPECT_EQ(reports.first(), qMakePair(qint64(0), chunked ? qint64(-1) : qint64(body.size())));
        EXPECT_EQ(reports.last().first, body.size());
        EXPECT_EQ(origin.requestCount(), 2);
    }
}

TEST(HttpClientDownloadTest, OtherStatusesAndCutBodiesComeBackAsTheyAre)
{
    QTemporaryDir dir;
    FakeHttpServer origin;
    FakeResponse missing = okReply("nope");
    missing.status = 404;
    origin.enqueue(missing);
    FakeResponse cut = okReply(downloadBody(1000));
    cut.announcedLength = 5000;
    origin.enqueue(cut);
    HttpRequest request;
    request.url = origin.url(QStringLiteral("/file"));
    const QString path = dir.filePath(QStringLiteral("out.bin"));

    const HttpDownloadResult notFound = runTask(HttpClient::download(request, path, HttpDownloadLimits{}));
    EXPECT_EQ(notFound.response.status, 404);
    EXPECT_FALSE(QFileInfo::exists(path));

    const HttpDownloadResult shortBody = runTask(HttpClient::download(request, path, HttpDownloadLimits{}));
    EXPECT_EQ(shortBody.response.status, 200);
    EXPECT_EQ(shortBody.contentLength, std::optional<qint64>(5000));
    EXPECT_EQ(shortBody.received, 1000);
}

TEST(HttpClientDownloadTest, RedirectsStopAfterEightOrAtAnInsecureHop)
{
    QTemporaryDir dir;
    FakeHttpServer origin;
    origin.setHandler([](const FakeRequest &request) {
        if (request.path == QLatin1String("/away"))
            return redirectReply(302, "http://updates.example.invalid/file");
        return redirectReply(302, "/again");
    });
    HttpRequest request;
    request.url = origin.url(QStringLiteral("/start"));
    request.followRedirects = true;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    EXPECT_EQ(runTask(HttpClient::download(request, path, HttpDownloadLimits{})).response.status, 302);
    EXPECT_EQ(origin.requestCount(), 9);

    HttpDownloadLimits secure;
    secure.secureHopsOnly = true;
    request.url = origin.url(QStringLiteral("/away"));
    const HttpDownloadResult refused = runTask(HttpClient::download(request, path, secure));
    EXPECT_EQ(refused.response.status, 302);
    EXPECT_EQ(refused.response.header("Location"), QByteArray("http://updates.example.invalid/file"));
}

TEST(HttpClientDownloadTest, EachLimitEndsTheDownloadOnTheClock)
{
    struct Case {
        const char *label;
        bool holdHeaders;
        HttpDownloadLimits limits;
        qint64 firesAfterMs;
        HttpDownloadTimeout::Limit limit;
    };
    const Case cases[] = {
        {"no reply", true, {1000, 5000, 9000, false}, 1000, HttpDownloadTimeout::Limit::Connect},
        {"silent body", false, {1000, 5000, 9000, false}, 5000, HttpDownloadTimeout::Limit::Idle},
        {"slow whole", false, {1000, 5000, 3000, false}, 3000, HttpDownloadTimeout::Limit::Total},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        FakeClock clock;
        QTemporaryDir dir;
        auto origin = std::make_unique<FakeHttpServer>();
        FakeResponse reply = okReply(downloadBody(1000));
        reply.hold = c.holdHeaders;
        reply.stallAfterBody = !c.holdHeaders;
        origin->enqueue(reply);
        HttpRequest request;
        request.url = origin->url(QStringLiteral("/file"));
        qint64 received = 0;
        auto run = observe(HttpClient::download(request, dir.filePath(QStringLiteral("out.bin")), c.limits,
                                                [&](qint64 n, std::optional<qint64>) { received = n; }));
        if (c.holdHeaders)
            ASSERT_TRUE(pumpUntil([&] { return origin->requestCount() == 1; }));
        else
            ASSERT_TRUE(pumpUntil([&] { return received == 1000; }));
        clock.advance(c.firesAfterMs - 1);
        processEvents();
        EXPECT_FALSE(run->done);
        clock.advance(1);
        ASSERT_TRUE(pumpUntil([&] { return run->done; }));
        origin->release();
        try {
            std::rethrow_exception(run->error);
        } catch (const HttpDownloadTimeout &timeout) {
            EXPECT_EQ(timeout.limit(), c.limit);
            EXPECT_TRUE(isErrorKind(run->error, OrvaneError::Kind::Timeout));
        } catch (...) {
            ADD_FAILURE() << errorText(std::current_exception()).toStdString();
        }
    }
}
