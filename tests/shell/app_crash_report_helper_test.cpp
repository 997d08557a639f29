/*
 * Follows uncaught errors from spawned tasks, timers and event handlers to a crash reporter, which
 * drops them, logs a line or writes an error record. The fixture swaps the reporter's hooks for
 * ones that fill a vector and counters, and sends zone errors to it. The reporter and zone handler
 * are static, so both are put back after each test. The text filter is also tested alone, with a
 * table.
 */
#include "app/core/errors.h"
#include "app/core/guarded_zone.h"
#include "app/core/spawn.h"
#include "app/platform/app_crash_report_helper.h"
#include "app/shell/guarded_application.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

struct Written {
    QString code, label, text, stack;
};

// A QCoro task starts running when it is called, and this one doesn't suspend, so the record is
// stored before the call returns. Tests can therefore read `written` right after reporting,
// without pumping events. `out` must outlive the call.
QCoro::Task<void> recordWrite(std::vector<Written> *out, Written w)
{
    out->push_back(std::move(w));
    co_return;
}

class CrashReportTest : public ::testing::Test {
protected:
    std::vector<Written> written;
    bool backendReady = false;
    int diskNotices = 0;
    int oomHandled = 0;

    void SetUp() override
    {
        AppCrashReportHelper::resetForTest();
        AppCrashReportHelper::Hooks hooks;
        // Reads the member at call time, so a test can set backendReady after SetUp has run.
        hooks.isBackendInitialized = [this] { return backendReady; };
        hooks.writeErrorLog = [this](QString code, QString label, QString text, QString stack) {
            return recordWrite(&written, Written{code, label, text, stack});
        };
        // The two predicates look only at the text and are case-sensitive: a disk error needs
        // "errno = 28" and a memory error "Out of Memory".
        hooks.isDiskFull = [](const QString &t) { return t.contains("errno = 28"); };
        hooks.notifyDiskFull = [this] { ++diskNotices; };
        hooks.isOutOfMemory = [](const QString &t) { return t.contains("Out of Memory"); };
        hooks.handleOutOfMemory = [this](const QString &) { ++oomHandled; };
        AppCrashReportHelper::setHooks(hooks);
        // Without this handler, errors from spawned tasks and timers wouldn't reach the reporter
        // under test. Its second argument is not passed on.
        GuardedZone::setHandler([](std::exception_ptr e, const QString &) {
            AppCrashReportHelper::reportZoneError(e);
        });
    }
    void TearDown() override
    {
        // The installed hooks capture `this`, so they must be gone before the fixture is
        // destroyed.
        GuardedZone::resetHandler();
        AppCrashReportHelper::resetForTest();
    }
};

// `text` is taken by value because it is used after the suspension, when a caller's temporary
// would no longer exist.
QCoro::Task<void> throwsAfter(qint64 ms, QString text)
{
    co_await Clock::delay(ms);
    throw OrvaneError(text);
}

} // namespace

TEST_F(CrashReportTest, BeforeTheBackendIsReadyAZoneErrorOnlyLogsItsLine)
{
    LogCapture logs;
    AppCrashReportHelper::reportZoneError(std::make_exception_ptr(OrvaneError("state_broken")), "at frame 1");
    ASSERT_EQ(logs.lines().size(), 1);
    // While the backend isn't ready the code, label, message and stack end up in one log entry,
    // with the stack after a line break, and writeErrorLog is not used.
    EXPECT_EQ(logs.lines().first(),
              "[44991] " + AppCrashReportHelper::kZoneLabel + " (Firebase not ready): state_broken\nat frame 1");
    EXPECT_TRUE(written.empty());
}

TEST_F(CrashReportTest, ErrorsFromSpawnedTasksAndTimersReachTheZoneWithCode44991)
{
    FakeClock clock;
    backendReady = true;
    spawn(throwsAfter(10, "task_failed"), "test task");
    clock.singleShot(20, [] { throw OrvaneError("timer_failed"); });
    // Passes both deadlines, 10 ms for the task and 20 ms for the timer, so the records arrive in
    // that order.
    clock.advance(30);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].code, "44991");
    EXPECT_EQ(written[0].text, "task_failed");
    EXPECT_EQ(written[1].text, "timer_failed");
}

TEST_F(CrashReportTest, HarmlessErrorsProduceNothingAndDiskAndMemoryReact)
{
    LogCapture logs;
    backendReady = true;
    // A broken pipe is filtered out before logging, so neither a record nor a log line may appear
    // even though the backend is ready.
    AppCrashReportHelper::reportZoneError(
        std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Socket, "Write failed: Broken pipe")));
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(logs.lines().isEmpty());
    EXPECT_EQ(diskNotices, 0);

    // The user notice doesn't replace the record: a full disk raises one notice and is still
    // written with the zone's code.
    AppCrashReportHelper::reportZoneError(std::make_exception_ptr(
        OrvaneError(OrvaneError::Kind::FileSystem, "Cannot write file (OS Error: No space left, errno = 28)")));
    EXPECT_EQ(diskNotices, 1);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].code, "44991");

    AppCrashReportHelper::reportZoneError(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(oomHandled, 1);
}

TEST(CrashReportFilterTest, IgnorableTextTable)
{
    struct Case {
        const char *text;
        const char *stack;
        bool ignorable;
    };
    const Case cases[] = {
        {"", nullptr, false},
        {"FileSystemException: Exists failed, path = 'cloud://p1/a.txt'", nullptr, true},
        {"FileSystemException: Exists failed, path = '/home/a.txt'", nullptr, false},
        {"LSP connection closed", nullptr, true},
        {"No response for request 12", nullptr, true},
        {"SocketException: Write failed (OS Error: x)", nullptr, true},
        {"The pipe is being closed.", nullptr, true},
        {"UndoRedoController was used after being disposed.", nullptr, true},
        {"HTTP/2 error: Connection error: closed", nullptr, true},
        {"ProcessException: No such file or directory Command: wmic process", nullptr, true},
        {"ProcessException: No such file or directory Command: git status", nullptr, false},
        {"[firebase_storage/object-not-found] No object", nullptr, true},
        {"RenderBox was not laid out: x", "#0 selection_container.dart", true},
        {"RenderBox was not laid out: x", "#0 list_view.dart", false},
        {"RenderBox was not laid out: x", nullptr, false},
    };
    for (const auto &c : cases) {
        // A null entry stays an absent stack instead of becoming an empty string.
        std::optional<QString> stack;
        if (c.stack)
            stack = QString::fromUtf8(c.stack);
        EXPECT_EQ(AppCrashReportHelper::isIgnorableExceptionText(QString::fromUtf8(c.text), stack), c.ignorable)
            << c.text;
    }
}

TEST_F(CrashReportTest, EventHandlerExceptionIsCaughtByTheApplicationAndReported)
{
    backendReady = true;
    AppCrashReportHelper::install();
    class Throwing : public QObject {
    public:
        // Qt doesn't support exceptions that pass through its event delivery, so the application
        // object has to catch this one. Other event types go to QObject as usual.
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                throw OrvaneError("handler_failed");
            return QObject::event(e);
        }
    } target;
    QEvent event(QEvent::User);
    // sendEvent delivers at once and doesn't take ownership, so a stack event is fine and the
    // record exists on return. The caught exception makes it return false.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
    ASSERT_EQ(written.size(), 1u);
    // This route has its own code, 44990, where zone errors use 44991. Only the start of the text
    // is compared, so details may follow the message.
    EXPECT_EQ(written[0].code, "44990");
    EXPECT_TRUE(written[0].text.startsWith("handler_failed"));
}
