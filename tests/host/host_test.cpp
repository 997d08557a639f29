/*
 * Tests the start-up, window, plug-in and child process handling of the host. Most cases fill a
 * HostEntry with recording callbacks and pass it to HostMain::runWith on the test's own
 * QApplication, then compare the order in which the steps ran. What only a whole process can show
 * is tested by starting this same program again with an environment variable set; a static
 * initialiser notices it and runs the child's part in place of the tests. The process checks read
 * /proc, so they depend on Linux.
 */
#include "app/platform/app_version.h"
#include "app/platform/brand_logo.h"
#include "app/platform/window_manager.h"
#include "app/shell/app_entry.h"
#include "app/platform/method_channel_registry.h"
#include "app/platform/platform_task_runner.h"
#include "app/platform/safe_process_helper.h"
#include "host/first_frame_canvas.h"
#include "host/host_main.h"
#include "host/host_window.h"
#include "host/linked_plugins.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMimeData>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <signal.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Child modes: the test program starts copies of itself to watch what only
// a whole process shows (exit code, standard error, children after a kill).
constexpr const char *kNoRootMode = "ORVANE_HOST_TEST_NO_ROOT";
// Unlike the other two modes, the value matters here: it is the path of the file that receives the
// pid.
constexpr const char *kKillProbeMode = "ORVANE_HOST_TEST_KILL_PROBE";
constexpr const char *kLogoMode = "ORVANE_HOST_TEST_LOGO";

int noRootChild()
{
    // Has to be set before the application object exists, because Qt picks its platform plug-in
    // while constructing it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    HostEntry entry;
    entry.createRootView = [] { return static_cast<QWidget *>(nullptr); };
    bool windowConfigured = false;
    entry.configureWindow = [&](QMainWindow &) { windowConfigured = true; };
    // Qt keeps references to argc and argv, so they are locals that live as long as the call, with
    // writable text and a closing null.
    int argc = 1;
    char name[] = "host";
    char *argv[] = {name, nullptr};
    // A correct run gives 1 here. 90 takes its place if a window was configured, so the parent's
    // single check for 1 covers both points.
    const int code = HostMain::run(argc, argv, entry);
    // A window would have been configured before the loop.
    return windowConfigured ? 90 : code;
}

// Starts a long sleep through the process helper, writes its pid to the
// file named by the variable, then waits to be killed.
int killProbeChild(const QByteArray &pidFile)
{
    int argc = 1;
    char name[] = "probe";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto process = runTask(SafeProcessHelper::start(QStringLiteral("sleep"), {QStringLiteral("300")}));
    // Written under a temporary name and then renamed. The parent waits for the final name to
    // exist and so cannot read a half-written number.
    QFile out(QString::fromUtf8(pidFile) + QStringLiteral(".tmp"));
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    out.write(QByteArray::number(process->pid()));
    out.close();
    out.rename(QString::fromUtf8(pidFile));
    // pause returns after any handled signal, hence the loop. This function does not return once
    // it gets here, and the parent ends it with SIGKILL.
    for (;;)
        ::pause();
}

// Linux lists each thread of a process as a directory under /proc/self/task.
qsizetype threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Makes the logo as the first screen does, in a process where nothing made
// it before. 0 when that began no thread (nothing left to race the making of
// the application object or its end) and gave the whole logo.
int logoChild()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "host";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Counted after the application object is made, so threads that Qt starts for itself are in
    // both counts.
    const qsizetype threadsBefore = threadsOfThisProcess();
    // Both pictures are brought to the same format, so that the comparison is about pixels and not
    // about how each was stored.
    const QImage logo = brandLogo().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (threadsOfThisProcess() != threadsBefore)
        return 91;
    const QImage expected =
        QImage(QStringLiteral(":/assets/logo/splash_logo.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Without the null test, a missing resource could pass as two empty images that are equal.
    return !expected.isNull() && logo == expected ? 0 : 92;
}

// Runs during static initialisation, before the test main, so a child never gets as far as running
// tests. std::_Exit ends it at once, without static destructors or exit handlers. In a normal run
// the three variables are unset and the result is just false.
const bool childModeRan = [] {
    if (!qgetenv(kNoRootMode).isEmpty())
        std::_Exit(noRootChild());
    if (const QByteArray file = qgetenv(kKillProbeMode); !file.isEmpty())
        std::_Exit(killProbeChild(file));
    if (!qgetenv(kLogoMode).isEmpty())
        std::_Exit(logoChild());
    return false;
}();

// Starts a copy of this test program in the child mode `mode`.
void startChildMode(QProcess &child, const char *mode)
{
    // setProcessEnvironment replaces the inherited environment, so the child gets a full copy with
    // one variable added.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(mode), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
}

bool processGone(qint64 pid)
{
    // Signal 0 delivers nothing and only reports whether the pid can be signalled.
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    // A zombie waiting for its new parent to reap it runs no more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process may end between the two checks, and a missing stat file then means it is gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or a closing one, so the
    // last one is searched for. In "123 (sleep) Z 1" it is at index 10, and the state letter is
    // two further on.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// Whether any process of the group still runs (zombies do not count).
bool groupHasLiveMembers(qint64 group)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        // /proc also holds entries that are not processes; only names that are whole numbers are
        // pids.
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // A process that ended after the listing was taken has no stat file any more and is passed
        // over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        // After the name come the state, the parent and the process group. "812 (sh) S 700 812"
        // splits into S, 700, 812, so fields[2] is the group.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group)
            return true;
    }
    return false;
}

// Every show and hide of a window, with whether it was frameless then.
class ShowRecorder : public QObject {
public:
    QStringList events;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast is unchecked, so this filter may be installed on widgets only.
        const auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show)
            events << (window->windowFlags().testFlag(Qt::FramelessWindowHint) ? QStringLiteral("show frameless")
                                                                                 : QStringLiteral("show framed"));
        else if (event->type() == QEvent::Hide)
            events << QStringLiteral("hide");
        // Returning false lets the event go on to the window, so recording does not change what
        // happens.
        return false;
    }
};

// Counts paint events, which lets a test tell whether the view had rendered before the window was
// shown.
class PaintCountingView : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

TEST(HostArguments, ReachTheEntryInOrderWithEmptyAndInvalidOnesAsEmptyText)
{
    // The program name is dropped. An argument that is not valid UTF-8, such as "bad\xff", becomes
    // empty text and is not left out, so "z" keeps its position; "caf\xc3\xa9" is valid and
    // decodes to café.
    const struct {
        std::vector<const char *> argv;
        QStringList expected;
    } cases[] = {
        {{"orvane_rezerer", "a", "", "b"}, {"a", "", "b"}},
        {{"orvane_rezerer"}, {}},
        {{"orvane_rezerer", "caf\xc3\xa9", "bad\xff", "z"}, {QStringLiteral("café"), "", "z"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HostMain::collectEntrypointArguments(int(c.argv.size()), c.argv.data()), c.expected);
}

TEST(HostVersion, IsTheProjectVersionWithItsBuildNumber)
{
    // The text is fixed here, so it has to be changed together with the project's version or build
    // number.
    EXPECT_EQ(AppVersion::buildVersion(), QStringLiteral("2.1.2+18"));
}

TEST(HostStartUp, WithoutARootViewPrintsTheFailureShowsNoWindowAndExitsWithOne)
{
    QProcess child;
    startChildMode(child, kNoRootMode);
    ASSERT_TRUE(child.waitForFinished(60000));
    // A crash would also end the child, so a normal exit is checked before the code is given any
    // meaning.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 1);
    EXPECT_TRUE(child.readAllStandardError().contains("Failed to create view controller.\n"));
}

TEST(HostStartUp, TheLogoIsTheWholeLogoFileMadeWithoutAThread)
{
    // A worker that decoded the logo beside the start raced the making of
    // the application object inside Qt's image plugin loader.
    QProcess child;
    startChildMode(child, kLogoMode);
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "91: making the logo began a thread; 92: not the whole logo";
}

TEST(HostStartUp, ShowsTheWindowMaximisedOnlyAfterTheRootViewRenderedItsFirstFrame)
{
    // Handed to the host by createRootView. Its count is read only inside windowShown, while the
    // window is up, and the checks after the run use the copy in paintsWhenShown.
    auto *view = new PaintCountingView;
    QMainWindow *seen = nullptr;
    bool visibleWhenConfigured = true;
    int paintsWhenShown = 0;
    bool shown = false;
    QStringList order;

    HostEntry entry;
    entry.prepare = [&](QApplication &, const QStringList &arguments) {
        order << QStringLiteral("prepare");
        EXPECT_EQ(arguments, (QStringList{"a", "", "b"}));
    };
    entry.createRootView = [&] {
        order << QStringLiteral("root");
        return static_cast<QWidget *>(view);
    };
    // By this step the title, the place and size and the icon are already set, but the window must
    // still be hidden. That is noted in visibleWhenConfigured and checked after the run.
    entry.configureWindow = [&](QMainWindow &window) {
        order << QStringLiteral("window manager");
        seen = &window;
        visibleWhenConfigured = window.isVisible();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("orvane_rezerer"));
        EXPECT_EQ(window.geometry(), QRect(QPoint(10, 10), QSize(1280, 720)));
        EXPECT_FALSE(window.windowIcon().isNull());
    };
    // The paint count is taken at the moment of showing. At least 1 proves that the view rendered
    // while the window was still hidden.
    entry.windowShown = [&](QMainWindow &window) {
        order << QStringLiteral("shown");
        paintsWhenShown = view->paints;
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
        shown = true;
    };
    // Stands in for the event loop: it pumps events until the window has been shown and then
    // returns, so the test does not wait for a user to quit. The 7 makes it visible that the
    // loop's own result is not passed on, since runWith gives 0.
    entry.exec = [&](QApplication &) {
        EXPECT_TRUE(pumpUntil([&] { return shown; }));
        return 7;
    };

    // Qt allows one application object per process, so the tests inside this program use runWith
    // on the existing one, and only a child process goes through HostMain::run.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(HostMain::runWith(*app, {"a", "", "b"}, entry), 0);
    EXPECT_EQ(order, (QStringList{"prepare", "root", "window manager", "shown"}));
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(visibleWhenConfigured);
    EXPECT_GE(paintsWhenShown, 1);
    // A start also has to leave both task runners attached and the clipboard channel registered.
    EXPECT_TRUE(PlatformTaskRunner::plugins().isAttached());
    EXPECT_TRUE(PlatformTaskRunner::store().isAttached());
    EXPECT_TRUE(MethodChannelRegistry::instance().hasHandler(LinkedPlugins::kClipboardChannel));
}

TEST(HostStartUp, TheWindowIsShownOnceWithTheFrameItKeeps)
{
    // A window hidden and re-flagged just after it was mapped can end up
    // withdrawn under a reparenting window manager: the program then runs
    // with no window at all.
    const struct {
        // The first case uses the application's own show step and expects one frameless show. In
        // the second the step does nothing, so the host must show the window itself, with its
        // frame. An extra show or any hide would lengthen the list and fail the comparison.
        const char *name;
        std::function<void(QMainWindow &)> show;
        QStringList expected;
    } cases[] = {
        {"the application's start-up", &AppEntry::showWindow, {"show frameless"}},
        {"a step that leaves it hidden", [](QMainWindow &) {}, {"show framed"}},
    };
    for (const auto &c : cases) {
        ShowRecorder recorder;
        bool hiddenBeforeShowStep = false;
        bool shown = false;
        bool maximisedWhenShown = false;
        QStringList eventsWhileRunning;
        HostEntry entry;
        entry.createRootView = [] { return new QWidget; };
        entry.configureWindow = [&](QMainWindow &window) {
            // Installed before the application's own configuring, so a show or hide caused by that
            // step would be recorded too.
            window.installEventFilter(&recorder);
            AppEntry::configureWindow(window);
        };
        entry.showWindow = [&](QMainWindow &window) {
            hiddenBeforeShowStep = !window.isVisible();
            c.show(window);
        };
        entry.windowShown = [&](QMainWindow &window) {
            maximisedWhenShown = window.windowState().testFlag(Qt::WindowMaximized);
            shown = true;
        };
        entry.exec = [&](QApplication &) {
            EXPECT_TRUE(pumpUntil([&] { return shown; })) << c.name;
            // One more round of events after the window is shown, so that a late hide or second
            // show still reaches the recorder.
            QCoreApplication::processEvents();
            // Leaves no current window manager behind for the next case, which makes a new window.
            WindowManager::setCurrent(nullptr);
            // Copied while the loop is still running, because taking the window down afterwards
            // can add a hide that is not part of this check.
            eventsWhileRunning = recorder.events;
            return 0;
        };
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(HostMain::runWith(*app, {}, entry), 0) << c.name;
        EXPECT_TRUE(hiddenBeforeShowStep) << c.name;
        EXPECT_TRUE(maximisedWhenShown) << c.name;
        EXPECT_EQ(eventsWhileRunning, c.expected) << c.name;
    }
}

TEST(HostFirstFrameCanvas, HandsOutATransparentPictureOfTheAskedSizeWhetherPreparedOrNot)
{
    // The picture the first frame paints into: the prepared one only when it
    // fits, and once; any other ask gets a new one of its own size.
    const struct {
        // Sizes are in logical units and the picture has size times ratio pixels: 640 by 360 at
        // 1.5 gives 960 by 540, and at 2 gives 1280 by 720. A prepared picture fits only when both
        // size and ratio agree.
        const char *name;
        std::optional<std::pair<QSize, qreal>> prepared;
        QSize size;
        qreal ratio;
        int takes;
    } cases[] = {
        {"prepared and fitting", std::pair{QSize(1280, 720), 1.0}, {1280, 720}, 1.0, 1},
        {"prepared at a ratio of two", std::pair{QSize(640, 360), 2.0}, {640, 360}, 2.0, 1},
        {"prepared for another size", std::pair{QSize(1280, 720), 1.0}, {800, 600}, 1.0, 1},
        {"prepared for another ratio", std::pair{QSize(640, 360), 1.0}, {640, 360}, 1.5, 1},
        {"taken again after the prepared one", std::pair{QSize(320, 200), 1.0}, {320, 200}, 1.0, 2},
        {"never prepared", std::nullopt, {320, 200}, 1.0, 1},
    };
    for (const auto &c : cases) {
        FirstFrameCanvas canvas;
        if (c.prepared)
            canvas.prepare(c.prepared->first, c.prepared->second);
        // Painting into a picture taken before must not reach the next one.
        for (int i = 1; i < c.takes; ++i)
            canvas.take(c.size, c.ratio).fill(Qt::red);
        // With takes at 2, the loop above has run once and painted the prepared picture red, so
        // this take must be a different, clean one. With takes at 1 the loop does not run.
        const QImage picture = canvas.take(c.size, c.ratio);
        EXPECT_EQ(picture.size(), (QSizeF(c.size) * c.ratio).toSize()) << c.name;
        EXPECT_EQ(picture.devicePixelRatio(), c.ratio) << c.name;
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        bool transparent = true;
        for (int y = 0; y < picture.height() && transparent; ++y) {
            // The format has 32 bits a pixel, so a row can be read as QRgb. A value of 0 means
            // that alpha and all colours are zero. The outer loop stops at the first row that has
            // anything else.
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            transparent = std::all_of(line, line + picture.width(), [](QRgb px) { return px == 0; });
        }
        EXPECT_TRUE(transparent) << c.name;
    }
}

TEST(HostPlugins, InstallInTheirFixedRowOrderSkippingLayersThisBuildLacks)
{
    QStringList calls;
    // The table takes the window manager's installer as a callback. It is run by the last row, so
    // calls shows whether that row was really carried out.
    const QList<LinkedPlugin> rows = LinkedPlugins::table([&] { calls << QStringLiteral("window manager"); });
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows.first().registrarName, QStringLiteral("CloudFirestorePluginCApi"));
    EXPECT_EQ(rows.last().registrarName, QStringLiteral("WindowManagerPlugin"));
    // Returns the names of the rows that were installed, in table order: five of the thirteen
    // here.
    const QStringList installed = LinkedPlugins::registerAll(rows);
    EXPECT_EQ(installed, (QStringList{"CloudFirestorePluginCApi", "FirebaseAuthPluginCApi",
                                      "FirebaseRemoteConfigPluginCApi", "FirebaseStoragePluginCApi",
                                      "WindowManagerPlugin"}));
    EXPECT_EQ(calls, QStringList{"window manager"});
}

TEST(HostClipboardChannel, AnswersPathsForItsOneMethodAndNotImplementedOtherwise)
{
    LinkedPlugins::registerClipboardChannel();
    auto &registry = MethodChannelRegistry::instance();
    // Text alone gives no attachments, so the answer below is a map whose "paths" is an empty
    // list, which differs from not being implemented.
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));

    const MethodResult read = registry.invoke(LinkedPlugins::kClipboardChannel, QStringLiteral("readAttachmentPaths"));
    ASSERT_EQ(read.kind, MethodResult::Kind::value);
    EXPECT_EQ(read.value.toMap(), (QVariantMap{{QStringLiteral("paths"), QStringList()}}));

    // Method names are matched with their case, so a capital R is already an unknown method. A
    // channel without a handler gives the same kind of answer.
    EXPECT_EQ(registry.invoke(LinkedPlugins::kClipboardChannel, QStringLiteral("ReadAttachmentPaths")).kind,
              MethodResult::Kind::notImplemented);
    EXPECT_EQ(registry.invoke(QStringLiteral("orvane_rezerer/pointer_capture"), QStringLiteral("x")).kind,
              MethodResult::Kind::notImplemented);
}

TEST(HostKillOnClose, ChildrenStartedThroughTheProcessHelperDieWithTheHost)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set by hand and not through startChildMode, which would pass "1" where the probe needs the
    // path of its pid file.
    environment.insert(QString::fromLatin1(kKillProbeMode), pidFile);
    host.setProcessEnvironment(environment);
    host.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(host.waitForStarted(30000));
    // The probe renames the file into place once it is whole.
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(pidFile); }, 60000));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 childPid = file.readAll().toLongLong();
    // Text that is not a number converts to 0, and kill with pid 0 would address the test's own
    // process group, so the test stops here in that case.
    ASSERT_GT(childPid, 0);
    // The sleeping child has to be alive before the host is killed, otherwise finding it gone
    // later would prove nothing.
    EXPECT_FALSE(processGone(childPid));

    ::kill(pid_t(host.processId()), SIGKILL);
    // SIGKILL cannot be caught, so no clean-up code runs in the host. The child's end has to come
    // from something arranged before the kill.
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_TRUE(pumpUntil([&] { return processGone(childPid); }, 30000));
}

TEST(HostKillOnClose, AtANormalExitTheChildGroupsStillRunningAreKilled)
{
    // The shell's own child shares its group, so it goes too.
    auto process = runTask(SafeProcessHelper::start(QStringLiteral("/bin/sh"),
                                                    {QStringLiteral("-c"), QStringLiteral("sleep 300 & wait")}));
    // The shell's pid also serves as the id of its process group, which is why it is looked up
    // among the live groups and passed to groupHasLiveMembers.
    const qint64 pid = process->pid();
    ASSERT_TRUE(SafeProcessHelper::liveChildGroups().contains(pid));
    SafeProcessHelper::killChildGroups();
    EXPECT_TRUE(SafeProcessHelper::liveChildGroups().isEmpty());
    // The shell would wait 300 seconds and then end with 0, so another code shows that it was cut
    // short.
    EXPECT_NE(runTask(process->exitCode()), 0);
    // Polled, because the background sleep is not a direct child of this process and may take a
    // moment to disappear.
    EXPECT_TRUE(pumpUntil([&] { return !groupHasLiveMembers(pid); }, 30000));
}

TEST(HostStartUp, AnInstalledStagedUpdateEndsTheStartBeforeAnyView)
{
    QStringList order;
    HostEntry entry;
    entry.prepare = [&](QApplication &, const QStringList &) { order << QStringLiteral("prepare"); };
    // Returning true means that an update was installed. The start then ends with 0 and does not
    // ask for a root view; had it done so, "root" would appear in the order and the null view
    // would count as a failure.
    entry.applyStagedUpdate = [&] {
        order << QStringLiteral("update");
        return true;
    };
    entry.createRootView = [&] {
        order << QStringLiteral("root");
        return static_cast<QWidget *>(nullptr);
    };

    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(HostMain::runWith(*app, {}, entry), 0);
    EXPECT_EQ(order, (QStringList{"prepare", "update"}));
}

TEST(HostStartUp, AStartTheRunningProgramAnswersForEndsBeforeAnythingElseWithItsCode)
{
    for (const int code : {0, 1}) {
        QStringList order;
        HostEntry entry;
        // A value means that the running program has answered for this start, and it becomes the
        // exit code as it is. Code 1 is also what a missing root view gives, so the recorded order
        // is what proves that the start ended here, before prepare.
        entry.joinRunningInstance = [&]() -> std::optional<int> {
            order << QStringLiteral("join");
            return code;
        };
        entry.prepare = [&](QApplication &, const QStringList &) { order << QStringLiteral("prepare"); };
        entry.createRootView = [&] {
            order << QStringLiteral("root");
            return static_cast<QWidget *>(nullptr);
        };
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(HostMain::runWith(*app, {}, entry), code);
        EXPECT_EQ(order, QStringList{"join"});
    }
}
