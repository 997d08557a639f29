/*
 * Checks how switching auto-save off and on acts on edits that are waiting to be written. The
 * helper is given no session: it works on the one in the app container, and the fixture reads that
 * same one. Edits go in through type, a fake clock runs the save timers, and the real file in a
 * temporary folder shows what was written.
 */
#include "app/core/app_container.h"
#include "app/ide/ide_cloud_auto_save_helper.h"
#include "app/ide/session/controller_ide_session.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The file name and text are copies owned by the coroutine, so a write that runs later does not
// depend on the caller's strings.
QCoro::Task<bool> autoSaveTestWrite(QString file, QString text)
{
    QFile out(file);
    co_return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) >= 0;
}

const QString kAutoSaveReadme = QStringLiteral("README.md");

// The switch reaches the session the program holds.
class IdeCloudAutoSaveHelperTest : public ::testing::Test {
protected:
    // The container is reset before the session is first read, so each test gets one without old
    // edits. The file is written before its folder is opened as the project.
    void SetUp() override
    {
        appContainer().resetForTest();
        ASSERT_TRUE(autoSaveWriteNow(QStringLiteral("one")));
        session().openLocalProjectRoot(dir.path());
    }
    // Runs before the fixture's members are destroyed, so the clock and the folder still stand
    // during the reset.
    void TearDown() override { appContainer().resetForTest(); }

    static ControllerIdeSession &session() { return appContainer().read<ControllerIdeSession>(); }
    bool autoSaveWriteNow(const QString &text)
    {
        QFile out(dir.filePath(kAutoSaveReadme));
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) >= 0;
    }
    QString read() const
    {
        QFile in(dir.filePath(kAutoSaveReadme));
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }
    // Captures the path by value and not the fixture, because the session keeps the writer with
    // the waiting edit.
    ControllerIdeSession::DiskWriter writer() const
    {
        const QString file = dir.filePath(kAutoSaveReadme);
        return [file](QString text) { return autoSaveTestWrite(file, std::move(text)); };
    }
    // What the editor does on a key: the switch is the debounce flag.
    void type(const QString &text, bool autoSave) { session().scheduleDiskSave(kAutoSaveReadme, text, autoSave, writer()); }

    FakeClock clock;
    QTemporaryDir dir;
};

// The file's content tells the steps apart: "one" from the setup, "three" from the explicit save,
// "four" from the resumed timer. "two" must never arrive.
TEST_F(IdeCloudAutoSaveHelperTest, WithAutoSaveOffOnlyTheSaveWritesAndSwitchingItOnStartsTheTimers)
{
    type(QStringLiteral("two"), true);
    IdeCloudAutoSaveHelper::cancelPendingEditorDebounce(); // switched off while a timer ran
    type(QStringLiteral("three"), false);
    // Five full pauses pass, so a timer that survived the cancel, or one started by the second
    // edit, would have written by now.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs * 5);
    EXPECT_EQ(read(), QStringLiteral("one"));
    EXPECT_TRUE(session().isPathDirty(kAutoSaveReadme));

    // The save intent writes the waiting edit.
    runTask(session().flushPendingDiskSaveForPath(kAutoSaveReadme, true));
    EXPECT_EQ(read(), QStringLiteral("three"));
    EXPECT_FALSE(session().isPathDirty(kAutoSaveReadme));

    type(QStringLiteral("four"), false);
    // The edit was scheduled without a timer; resuming gives it one, and a full pause counts from
    // here.
    IdeCloudAutoSaveHelper::resumePendingEditorDebounce();
    EXPECT_TRUE(session().hasDiskSaveTimer(kAutoSaveReadme));
    clock.advance(ControllerIdeSession::diskSaveDebounceMs - 1);
    EXPECT_EQ(read(), QStringLiteral("three"));
    clock.advance(1);
    EXPECT_EQ(read(), QStringLiteral("four"));
    EXPECT_FALSE(session().hasPendingDiskSaves());
}

} // namespace
