#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ide/session/controller_ide_session.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

bool assistantCopyTestWrite(const QString &file, const QString &text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) >= 0;
}

QCoro::Task<bool> assistantCopyTestWriter(QString file, QString text)
{
    co_return assistantCopyTestWrite(file, text);
}

FileModel assistantCopyTestRecord(const QString &path, const QString &content)
{
    FileModel file;
    file.uid = FileModel::uidForPath(path);
    file.projectId = AssistantFixture::kProjectId;
    file.path = path;
    file.content = content;
    return file;
}

// A local project the session saves and reloads while the assistant holds
// its own copies of the files.
class IdeSessionAssistantCopyTest : public AssistantFixture {
public:
    IdeSessionAssistantCopyTest()
    {
        for (const char *name : {"lib/a.dart", "lib/b.dart", "tool/x.dart"})
            assistantCopyTestWrite(project.filePath(QString::fromLatin1(name)), QStringLiteral("one"));
        files()._files = {assistantCopyTestRecord(QStringLiteral("lib/a.dart"), QStringLiteral("one")),
                          assistantCopyTestRecord(QStringLiteral("lib/b.dart"), QStringLiteral("one")),
                          assistantCopyTestRecord(QStringLiteral("lib/gone.dart"), QStringLiteral("old")),
                          assistantCopyTestRecord(QStringLiteral("tool/x.dart"), QStringLiteral("one"))};
        session.openLocalProjectRoot(project.path());
        session.setAssistant([this]() -> ControllerAiAssistant & { return assistant(); });
        QObject::connect(&assistant(), &ChangeNotifier::changed, &listener, [this] { ++notifications; });
    }

    AiAssistantProjectFiles &files() { return assistant().projectFiles(); }
    ControllerIdeSession::DiskWriter writerFor(const QString &relative)
    {
        const QString file = project.filePath(relative);
        return [file](QString text) { return assistantCopyTestWriter(file, std::move(text)); };
    }

    QTemporaryDir project;
    ControllerIdeSession session;
    int notifications = 0;
    QObject listener;
};

TEST_F(IdeSessionAssistantCopyTest, SavesAndReloadsReachEveryCopyTheAssistantHoldsQuietly)
{
    session.scheduleDiskSave(QStringLiteral("lib/a.dart"), QStringLiteral("saved"), false,
                             writerFor(QStringLiteral("lib/a.dart")));
    // Outside the followed folders a save gives the assistant no copy of a
    // file it never held, but one it holds (the agent wrote it) follows the
    // save: left behind, it would be the next turn's text from before.
    session.scheduleDiskSave(QStringLiteral("tool/x.dart"), QStringLiteral("tool edit"), false,
                             writerFor(QStringLiteral("tool/x.dart")));
    session.scheduleDiskSave(QStringLiteral("login.css"), QStringLiteral(".login {}"), false,
                             writerFor(QStringLiteral("login.css")));
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("saved"));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("tool/x.dart")), QStringLiteral("tool edit"));
    EXPECT_FALSE(assistant().hasSessionContentForPath(QStringLiteral("login.css")));

    // Another program changed b; lib/gone.dart is not on disk at all.
    assistantCopyTestWrite(project.filePath(QStringLiteral("lib/b.dart")), QStringLiteral("outside"));
    session.reloadPathsFromDisk({QStringLiteral("lib\\b.dart"), QStringLiteral("lib/gone.dart")});
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/b.dart")), QStringLiteral("outside"));
    EXPECT_FALSE(assistant().hasSessionContentForPath(QStringLiteral("lib/gone.dart")));
    EXPECT_EQ(files()._files.size(), 3);
    EXPECT_EQ(session.syncedCleanContentForPath(QStringLiteral("lib/gone.dart")), std::nullopt);

    // Only forgetting a file is news to the assistant's views; taking a
    // saved text is not.
    pumpFrames(3);
    const int afterForget = notifications;
    EXPECT_GE(afterForget, 1);
    session.markPathWrittenToDisk(QStringLiteral("lib/a.dart"), QStringLiteral("again"));
    pumpFrames(3);
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("again"));
    EXPECT_EQ(notifications, afterForget);

    // Files outside the project never reach the assistant.
    session.markPathWrittenToDisk(QStringLiteral("@external:/tmp/lib/a.dart"), QStringLiteral("outside text"));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("again"));
}

} // namespace
