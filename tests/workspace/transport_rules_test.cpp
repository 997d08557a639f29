#include "app/core/errors.h"
#include "app/workspace/ai_cursor_stream_idle_watchdog.h"
#include "app/workspace/cursor_meta_generate_service.h"
#include "app/workspace/cursor_project_config_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/fixtures/gateway_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

CursorStreamEvent message(const char *type, QString text = QString(), std::optional<QString> status = std::nullopt)
{
    CursorStreamEvent event = CursorStreamEvent::make(CursorStreamEventKind::message);
    event.messageType = QString::fromLatin1(type);
    event.text = text;
    event.status = status;
    return event;
}

// A confirmation the test answers by hand.
struct PendingConfirmation {
    int calls = 0;
    std::optional<bool> answer;
    std::optional<QString> error;
    std::function<QCoro::Task<bool>()> callback()
    {
        return [this]() -> QCoro::Task<bool> {
            ++calls;
            while (!answer && !error)
                co_await Clock::delay(1000);
            if (error)
                throw OrvaneError(*error);
            co_return *answer;
        };
    }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(StreamIdleWatchdogTest, WarnsConfirmsAndFires)
{
    FakeClock clock;
    int warns = 0;
    int idles = 0;
    PendingConfirmation confirm;
    AiCursorStreamIdleWatchdog watchdog(480000, 0.6, [&] { ++idles; }, confirm.callback(), [&] { ++warns; });
    watchdog.noteEvent();
    clock.advance(287999);
    EXPECT_EQ(warns, 0);
    clock.advance(1);
    EXPECT_EQ(warns, 1);
    clock.advance(480000 - 288000);
    EXPECT_EQ(confirm.calls, 1);
    confirm.answer = false; // still alive: a new period with a new warning
    clock.advance(1000);
    EXPECT_EQ(idles, 0);
    confirm.answer.reset();
    clock.advance(288000);
    EXPECT_EQ(warns, 2);
    clock.advance(480000 - 288000 - 1000 + 1000);
    EXPECT_EQ(confirm.calls, 2);
    confirm.error = QStringLiteral("HandshakeException: Connection terminated during handshake");
    clock.advance(1000);
    EXPECT_EQ(idles, 1);
    EXPECT_TRUE(watchdog.fired());
    watchdog.noteEvent(); // inert once fired
    clock.advance(480000 * 2);
    EXPECT_EQ(idles, 1);
}

TEST(StreamIdleWatchdogTest, AnEventDuringConfirmationVoidsItsResult)
{
    FakeClock clock;
    int idles = 0;
    PendingConfirmation confirm;
    AiCursorStreamIdleWatchdog watchdog(480000, 0.6, [&] { ++idles; }, confirm.callback());
    watchdog.noteEvent();
    clock.advance(480000);
    ASSERT_EQ(confirm.calls, 1);
    watchdog.noteEvent();
    confirm.answer = true;
    clock.advance(1000);
    EXPECT_EQ(idles, 0);
    EXPECT_FALSE(watchdog.fired());
}

TEST(StreamIdleWatchdogTest, WarnFractionIsClampedAndSuppressible)
{
    FakeClock clock;
    EXPECT_EQ(AiCursorStreamIdleWatchdog(480000, 0.95, {}, {}).warnDelayMs(), 432000);
    EXPECT_EQ(AiCursorStreamIdleWatchdog(480000, 0.1, {}, {}).warnDelayMs(), 144000);
    int warns = 0;
    AiCursorStreamIdleWatchdog quiet(480000, 0.6, {}, [] { return []() -> QCoro::Task<bool> { co_return false; }(); },
                                     [&] { ++warns; }, [] { return true; });
    quiet.noteEvent();
    clock.advance(300000);
    EXPECT_EQ(warns, 0);
}

TEST(StreamIdleWatchdogTest, WhatCountsAsProgressAndAsADeadTransport)
{
    using W = AiCursorStreamIdleWatchdog;
    EXPECT_FALSE(W::eventCountsAsProgress(CursorStreamEvent::make(CursorStreamEventKind::agent)));
    EXPECT_TRUE(W::eventCountsAsProgress(CursorStreamEvent::make(CursorStreamEventKind::run)));
    EXPECT_TRUE(W::eventCountsAsProgress(message("assistant", "hi")));
    EXPECT_FALSE(W::eventCountsAsProgress(message("keepalive")));
    EXPECT_FALSE(W::eventCountsAsProgress(message("transport")));
    EXPECT_FALSE(W::eventCountsAsProgress(message("status", "waiting", QString(" QUEUED "))));
    EXPECT_TRUE(W::eventCountsAsProgress(message("status", "Compiling", QString("compiling"))));
    EXPECT_FALSE(W::eventCountsAsProgress(message("status", " ", QString("compiling"))));
    EXPECT_FALSE(W::eventCountsAsProgress(message("other", "x")));
    EXPECT_TRUE(W::confirmErrorIsDeadTransport(std::make_exception_ptr(OrvaneError("HandshakeException: x"))));
    EXPECT_FALSE(W::confirmErrorIsDeadTransport(std::make_exception_ptr(OrvaneError("SocketException: reset"))));
}

TEST(MetaGenerateTest, NeedsAKeyOrTokenAndKeepsUsageWhenItTimesOut)
{
    FakeClock clock;
    LogCapture logs;
    int started = 0;
    QStringList cancelled;
    std::shared_ptr<CursorEventSink> sink;
    CursorMetaGenerateService service(
        [&](CursorTurnRequest request) {
            ++started;
            EXPECT_FALSE(request.orvaneTools);
            EXPECT_EQ(request.message, "Summarise.\n\n---\n\nthe chat");
            return CursorEventStream([&](std::shared_ptr<CursorEventSink> s) -> QCoro::Task<void> {
                sink = s;
                co_return;
            });
        },
        [&](QString runId) -> QCoro::Task<bool> {
            cancelled << runId;
            co_return true;
        });

    auto none = runTask(service.generate("ask", "m1", "/p", "Summarise.", std::nullopt, "the chat", QString(" "),
                                         std::nullopt, std::nullopt, 20000));
    EXPECT_FALSE(none.text.has_value());
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(logs.contains("CursorMetaGenerateService.generate: missing_run_token"));

    auto outcome = observe(service.generate("ask", "m1", "/p", " Summarise. ", std::nullopt, " the chat ",
                                            std::nullopt, std::nullopt, QString("rt-1"), 20000));
    ASSERT_TRUE(pumpUntil([&] { return sink != nullptr; }));
    CursorStreamEvent run = CursorStreamEvent::make(CursorStreamEventKind::run);
    run.runId = QString(" run-9 ");
    run.usage = AiCursorUsage{100, 20, 30, 0, 0};
    sink->emitEvent(run);
    sink->emitEvent(message("assistant", "partial"));
    clock.advance(20000);
    ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->value->text.has_value());
    ASSERT_TRUE(outcome->value->usage.has_value());
    EXPECT_EQ(outcome->value->usage->inputTokens, 70);
    EXPECT_TRUE(pumpUntil([&] { return cancelled == QStringList{"run-9"}; }));
    EXPECT_TRUE(logs.contains("Cursor meta generate exceeded 20s"));
}

TEST(MetaGenerateTest, StreamedTextWinsOverTheResultAndErrorsGiveNoText)
{
    auto serviceWith = [](QList<CursorStreamEvent> events) {
        return CursorMetaGenerateService([events](CursorTurnRequest) { return CursorEventStream::of(events); },
                                         [](QString) -> QCoro::Task<bool> { co_return false; });
    };
    CursorStreamEvent done = CursorStreamEvent::make(CursorStreamEventKind::done);
    done.result = QString(" final ");
    auto streamed = serviceWith({message("assistant", "Hello "), message("assistant", "there"), done});
    EXPECT_EQ(runTask(streamed.generate("ask", "m", "/p", "", std::nullopt, "q", QString("k"))).text, QString("Hello there"));
    auto resultOnly = serviceWith({done});
    EXPECT_EQ(runTask(resultOnly.generate("ask", "m", "/p", "", std::nullopt, "q", QString("k"))).text, QString("final"));
    LogCapture logs;
    auto failing = serviceWith({CursorStreamEvent::make(CursorStreamEventKind::error)});
    EXPECT_FALSE(runTask(failing.generate("ask", "m", "/p", "", std::nullopt, "q", QString("k"))).text.has_value());
    EXPECT_TRUE(logs.contains("CursorMetaGenerateService.generate failed: meta generate failed"));
}

TEST(ProjectAgentConfigTest, RootFileWinsAndBadFilesAreSkipped)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(".cursor/mcp.json"), R"({"mcpServers":{"a":{"command":"one"},"b":{"command":"b"}}})");
    writeFile(dir.filePath("mcp.json"), R"({"mcpServers":{"a":{"command":"two"},"c":{}}})");
    const CursorProjectConfig config = CursorProjectConfigHelper::loadSync(" " + dir.path() + " ");
    EXPECT_EQ(config.mcpServers.keys(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(config.mcpServers.value("a").toMap().value("command").toString(), "two");

    writeFile(dir.filePath("mcp.json"), R"({"mcpServers":[1,2]})");
    writeFile(dir.filePath(".cursor/mcp.json"), "{not json");
    EXPECT_TRUE(CursorProjectConfigHelper::loadSync(dir.path()).mcpServers.isEmpty());
    EXPECT_TRUE(CursorProjectConfigHelper::loadSync("").mcpServers.isEmpty());
}

namespace {
using WebBuildTest = GatewayFixture;
}

TEST_F(WebBuildTest, LogPositionFollowsTheTextWhenTheLengthIsMissing)
{
    QStringList afters;
    QStringList lines;
    int logPolls = 0;
    server.setHandler([&](const FakeRequest &request) {
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        if (path == "/v1/build-web")
            return json(200, R"({"buildId":" b-1 "})");
        afters << QString::fromUtf8(path.mid(path.indexOf('=') + 1));
        ++logPolls;
        if (logPolls == 1)
            return json(200, R"({"log":"step one\r\n\nstep two  \n","logLength":100,"status":"building"})");
        if (logPolls == 2)
            return json(200, R"({"log":"0123456789012345678901234567890123456789","status":"building"})");
        return json(200, R"({"log":"","logLength":"150","status":"ready","previewUrl":" https://p.example/x "})");
    });
    WebBuildOptions options;
    QString started;
    options.onBuildStarted = [&](const QString &id) { started = id; };
    options.onLog = [&](const QString &line) { lines << line; };
    auto out = observe(client.buildWeb(std::nullopt, "p1", options));
    drain(out, 1000);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_EQ(*out->value, QString("https://p.example/x"));
    EXPECT_EQ(started, "b-1");
    EXPECT_EQ(lines, QStringList({"step one", "step two", "0123456789012345678901234567890123456789"}));
    EXPECT_EQ(afters, QStringList({"0", "100", "140"}));
}

TEST_F(WebBuildTest, BuildErrorsAndNotFoundStarts)
{
    server.enqueue(json(404, R"({"error":"not_found"})"));
    auto notFound = observe(client.buildWeb(std::nullopt, "p1"));
    drain(notFound, 1000);
    EXPECT_TRUE(failureOf(notFound).contains("workspace_http_404")) << failureOf(notFound).toStdString();

    server.enqueue(json(200, R"({"buildId":"b-2"})"));
    server.enqueue(json(200, R"({"status":"error","error":" out of disk "})"));
    auto failed = observe(client.buildWeb(QString("chat-1"), "p1"));
    drain(failed, 1000);
    EXPECT_EQ(failureOf(failed), "Bad state: workspace_web_build:out of disk");
}
