#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/sessions/ai_conversation_edited_files_store.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/key_value_box.h"
#include "app/project/project_disk_read_cache.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFilesChat = QStringLiteral("c1");

// A file that cannot be opened gives a marker text instead of an empty string, so a comparison can
// tell a deleted file from an empty one.
QString readProjectText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// Creates the parent folders first, since opening a file for writing does not. The file is closed,
// and so flushed, when the function returns.
void writeProjectText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// While it lives, the shared display cache parses on the UI loop and
// counts each parse it is asked for; the worker is back afterwards.
QCoro::Task<AiStreamDisplayParseResult> parseCounted(int *parses, AiStreamDisplayParseRequest request)
{
    // The counter's address and the request are parameters, so the coroutine keeps its own copies
    // of them and does not depend on the lambda that called it.
    ++*parses;
    co_return parseAiChatDisplayForStream(request);
}

class CountedDisplayParses {
public:
    CountedDisplayParses()
    {
        // The runner captures this object's address and is held by a shared singleton. That is why
        // copying is deleted below and why the destructor must take the runner out again.
        AiMessageDisplayCache::instance().setParseRunner(
            [this](AiStreamDisplayParseRequest request) { return parseCounted(&count, std::move(request)); });
    }
    ~CountedDisplayParses() { AiMessageDisplayCache::instance().setParseRunner({}); }
    CountedDisplayParses(const CountedDisplayParses &) = delete;
    CountedDisplayParses &operator=(const CountedDisplayParses &) = delete;

    int count = 0;
};

class ProjectFilesTest : public AssistantFixture {
public:
    ProjectFilesTest()
    {
        // notifyListener is the context of the connection, so destroying it ends the counting.
        // Without it the lambda could still run during teardown and write to a member that no
        // longer exists.
        QObject::connect(&assistant(), &ChangeNotifier::changed, &notifyListener, [this] { ++notifications; });
        // The disk read cache is static and outlives a test. It is reset before and after, so that
        // no listing passes from one test to another.
        ProjectDiskReadCache::reset();
    }
    ~ProjectFilesTest() override { ProjectDiskReadCache::reset(); }

    AiAssistantProjectFiles &files() { return assistant().projectFiles(); }
    AiAssistantEditedFiles &edited() { return assistant().editedFiles(); }

    // A local project folder that holds the truth, with these files.
    void openLocalProject(const QList<std::pair<QString, QString>> &onDisk)
    {
        for (const auto &[path, text] : onDisk)
            writeProjectText(project.filePath(path), text);
        world.ide.root = project.path();
        world.ide.localDisk = true;
        ++world.ide.revision;
    }

    // The turn of the chat applied these paths, before-edit texts given.
    TurnSession &turnThatApplied(const QMap<QString, QString> &baselines, const QStringList &applied)
    {
        // Replaces the turn's baselines and marks the paths as applied. A path applied without a
        // baseline counts as created by the turn, so a revert deletes it instead of restoring
        // text. The session belongs to the core, and the returned reference is good while the core
        // keeps it.
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kFilesChat);
        turn->resetStreamBaselines(baselines);
        for (const QString &path : applied)
            turn->markFilesApplied({path});
        return *turn;
    }

    // Runs the revert inside a turn scope, as _revertStreamingFilePaths needs one, and waits for
    // its end. paths is copied into the lambda because the task may still be running after this
    // call's arguments are gone.
    QStringList revert(const QStringList &paths)
    {
        AiAssistantProjectFiles &send = files();
        auto out = observe(assistant().core()._runWithTurn<QStringList>(
            kFilesChat, [&send, paths](TurnScope scope) { return send._revertStreamingFilePaths(scope, paths); }));
        EXPECT_TRUE(pumpUntil([&out] { return out->done; }));
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        // Several tests expect an empty list, so a revert that never finished must not return one;
        // the marker makes such a comparison fail.
        return out->value.value_or(QStringList{QStringLiteral("<not finished>")});
    }

    QStringList storedEditedPaths(const QString &chatId)
    {
        // Loads through a store object made on the spot, so the result comes from local storage
        // and not from a list the assistant holds in memory.
        return AiConversationEditedFilesStore(localStorage).load(chatId);
    }

    QTemporaryDir project;
    QTemporaryDir outside;
    int notifications = 0;
    // Ends the counting before the fixture's own teardown notifies.
    QObject notifyListener;
};

// ---- Edited files of a chat ------------------------------------------------------------------

TEST_F(ProjectFilesTest, RecordedPathsAreKeptOnceProjectRelativeAndInternalPathsNever)
{
    // The recorded paths are fed in one at a time; expected is both the list in memory and the
    // list in storage afterwards.
    struct Case {
        const char *name;
        QStringList recorded;
        QStringList expected;
        int notificationsExpected;
    };
    // Both spellings in the first row become lib/main.dart, so the second adds nothing and one
    // notification is due. The last row records b, a, b: two paths are kept, in the order of their
    // first edit, with two notifications.
    const QList<Case> cases{
        {"backslash then leading slash", {QStringLiteral("lib\\main.dart"), QStringLiteral("/lib/main.dart")},
         {QStringLiteral("lib/main.dart")}, 1},
        {"build output", {QStringLiteral("build/web/main.dart.js")}, {}, 0},
        {"own metadata", {QStringLiteral(".orvane/chat-history.md")}, {}, 0},
        {"two files in order", {QStringLiteral("lib/b.dart"), QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")},
         {QStringLiteral("lib/b.dart"), QStringLiteral("lib/a.dart")}, 2},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own chat id, because recorded paths are stored per chat and would
        // otherwise add up over the rows.
        const QString chatId = QStringLiteral("chat-") + QString::number(++round);
        notifications = 0;
        const int notesBefore = world.localEditNotes;
        for (const QString &path : c.recorded) {
            edited()._recordConversationEditedFile(chatId, path);
            pumpFrames();
        }
        EXPECT_EQ(edited().editedFilePathsForChat(chatId), c.expected);
        EXPECT_EQ(storedEditedPaths(chatId), c.expected);
        EXPECT_EQ(notifications, c.notificationsExpected);
        // Version history hears of every kept edit, repeated or not.
        EXPECT_EQ(world.localEditNotes - notesBefore, c.expected.isEmpty() ? 0 : c.recorded.size());
    }
}

// The list is written straight into storage, past the checks made when an edit is recorded, so the
// read itself has to drop the build output and the second spelling of lib/a.dart.
TEST_F(ProjectFilesTest, AStoredListIsCleanedOnReadAndForgottenWithItsChat)
{
    KeyValueBox *box = &localStorage.getStorage();
    box->write(AiConversationEditedFilesStore::keyPrefix + kFilesChat,
               QVariantList{QStringLiteral("lib/a.dart"), QStringLiteral("build/out.js"),
                            QStringLiteral("/lib/a.dart"), QStringLiteral("lib/b.dart")});
    const QStringList cleaned{QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")};
    EXPECT_EQ(edited().editedFilePathsForChat(kFilesChat), cleaned);
    EXPECT_EQ(storedEditedPaths(kFilesChat), cleaned);

    // A stored value of the wrong shape reads as no edits.
    box->write(AiConversationEditedFilesStore::keyPrefix + QStringLiteral("odd"), QStringLiteral("lib/a.dart"));
    EXPECT_EQ(edited().editedFilePathsForChat(QStringLiteral("odd")), QStringList{});

    edited()._clearConversationEditedFiles(kFilesChat);
    // Clearing removes the key itself; an empty list left behind under it would fail here.
    EXPECT_FALSE(box->hasData(AiConversationEditedFilesStore::keyPrefix + kFilesChat));
    EXPECT_EQ(edited().editedFilePathsForChat(kFilesChat), QStringList{});
}

// A save to disk counts as the turn's edit while a turn is busy. A staged attachment is written to
// disk too, but it is the user's own file, so it counts only once the turn has applied that path.
TEST_F(ProjectFilesTest, ADiskSaveDuringATurnCountsUnlessItIsAStagedAttachmentTheTurnDidNotApply)
{
    selectChat(assistant(), kFilesChat);
    const QString staged = QStringLiteral("assets/chat/photo.png");
    const QString source = QStringLiteral("lib/main.dart");
    // No busy turn: nothing is recorded.
    assistant().noteDiskEditDuringActiveTurn(source);
    EXPECT_EQ(edited().editedFilePathsForChat(kFilesChat), QStringList{});

    TurnSession &turn = *assistant().core().ensureTurnSession(kFilesChat);
    turn.setStreaming(true);
    turn.setActiveTurn(true);
    ASSERT_TRUE(turn.record().isBusy());
    // The paths staged so far are passed along with the new one, so the call adds to the set
    // whether or not it replaces it.
    turn.stageAttachments(turn.record().stagedAttachmentPaths + QSet<QString>{staged});
    assistant().noteDiskEditDuringActiveTurn(staged);
    assistant().noteDiskEditDuringActiveTurn(source);
    EXPECT_EQ(edited().editedFilePathsForChat(kFilesChat), QStringList{source});

    // Once applied, the same path is recorded by the next save. It lands after lib/main.dart,
    // which was recorded earlier.
    turn.markFilesApplied({staged});
    assistant().noteDiskEditDuringActiveTurn(staged);
    EXPECT_EQ(edited().editedFilePathsForChat(kFilesChat), (QStringList{source, staged}));
    // The turn is set back to idle, so the fixture is not torn down with a turn that still looks
    // busy.
    turn.setStreaming(false);
    turn.setActiveTurn(false);
}

// ---- Lookups --------------------------------------------------------------------------------------

TEST_F(ProjectFilesTest, TheOverlayWinsOverTheFileRecord)
{
    // Mind the argument order: registerNewFileLocal takes the text first and the path second,
    // while holdAgentText takes the path first. Both are strings, so the compiler does not notice
    // a swap.
    files().registerNewFileLocal(QStringLiteral("disk a"), QStringLiteral("lib/a.dart"));
    files().registerNewFileLocal(QStringLiteral("disk b"), QStringLiteral("lib/b.dart"));
    EXPECT_EQ(files().effectiveFileModels().size(), 2);
    files().holdAgentText(QStringLiteral("lib/b.dart"), QStringLiteral("agent b"));
    const QList<FileModel> effective = assistant().effectiveFileModels();
    ASSERT_EQ(effective.size(), 2);
    EXPECT_EQ(effective.at(0).content, QStringLiteral("disk a"));
    EXPECT_EQ(effective.at(1).content, QStringLiteral("agent b"));
    // The uid comes from the path with the slash turned into two underscores, and it stays the
    // same when the overlay supplies the content.
    EXPECT_EQ(effective.at(1).uid, QStringLiteral("lib__b.dart"));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/b.dart")), QStringLiteral("agent b"));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("disk a"));
    // An unknown path gives an empty string, which a caller cannot tell from an empty file.
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/none.dart")), QString());
    // The stored list itself is left as it was.
    EXPECT_EQ(files().files().at(1).content, QStringLiteral("disk b"));
}

// ---- Writes and reverts of the agent -----------------------------------------------------------

TEST_F(ProjectFilesTest, ARevertRestoresBaselinesDeletesCreatedFilesAndReportsOnlyWhatReachedTheDisk)
{
    // notes.txt is a plain file on purpose: notes.txt/x.dart would need it to be a folder, so that
    // write has to fail.
    openLocalProject({{QStringLiteral("lib/a.dart"), QStringLiteral("agent a")},
                      {QStringLiteral("lib/new.dart"), QStringLiteral("created")},
                      {QStringLiteral("notes.txt"), QStringLiteral("plain file")},
                      {QStringLiteral("lib/untouched.dart"), QStringLiteral("keep")}});
    files().registerNewFileLocal(QStringLiteral("agent a"), QStringLiteral("lib/a.dart"));
    files().registerNewFileLocal(QStringLiteral("created"), QStringLiteral("lib/new.dart"));
    // lib/new.dart is applied without a baseline, which marks it as created by the turn.
    // lib/untouched.dart is in neither list, so asking to revert it must have no effect.
    turnThatApplied({{QStringLiteral("lib/a.dart"), QStringLiteral("before a")},
                     {QStringLiteral("notes.txt/x.dart"), QStringLiteral("cannot land")}},
                    {QStringLiteral("lib/a.dart"), QStringLiteral("lib/new.dart"), QStringLiteral("notes.txt/x.dart")});

    const QStringList reverted = revert({QStringLiteral("lib/a.dart"), QStringLiteral("lib/new.dart"),
                                         QStringLiteral("notes.txt/x.dart"), QStringLiteral("lib/untouched.dart")});

    // The write under a plain file fails: it is not reported.
    EXPECT_EQ(reverted, (QStringList{QStringLiteral("lib/a.dart"), QStringLiteral("lib/new.dart")}));
    EXPECT_EQ(readProjectText(project.filePath(QStringLiteral("lib/a.dart"))), QStringLiteral("before a"));
    EXPECT_FALSE(QFileInfo::exists(project.filePath(QStringLiteral("lib/new.dart"))));
    EXPECT_EQ(readProjectText(project.filePath(QStringLiteral("lib/untouched.dart"))), QStringLiteral("keep"));
    // The record of the created file goes together with the file, and the remaining record holds
    // the restored text, so memory and disk agree after the revert.
    ASSERT_EQ(files().files().size(), 1);
    EXPECT_EQ(files().files().at(0).content, QStringLiteral("before a"));
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant: reverted unsafe edit write(s): lib/a.dart, lib/new.dart")));
}

// Reverting and persisting are both tried for each path, since both write to the disk. A refusal
// must leave the overlay, the files and the list of local writes as they were.
TEST_F(ProjectFilesTest, AgentPathsLeavingTheProjectOrNamingAFolderAreRefusedAndTouchNothing)
{
    openLocalProject({{QStringLiteral("lib/keep/inner.dart"), QStringLiteral("inner")}});
    const QString outsideFile = outside.filePath(QStringLiteral("secret.txt"));
    writeProjectText(outsideFile, QStringLiteral("outside"));
    // The link's own path lies inside the project, so checking the path text alone would let this
    // write through; the place it leads to has to be looked at.
    ASSERT_TRUE(QFile::link(outsideFile, project.filePath(QStringLiteral("lib/out.dart"))));

    struct Case {
        const char *name;
        QString path;
        QString baseline;
    };
    // A leading slash is refused here, while recording an edit strips it and keeps the rest as a
    // project path. The empty baselines are still baselines, so those paths are not treated as
    // files created by the turn.
    const QList<Case> cases{
        {"parent segments", QStringLiteral("../secret.txt"), QString()},
        {"absolute", QStringLiteral("/etc/hostname"), QStringLiteral("x")},
        {"through a link out", QStringLiteral("lib/out.dart"), QStringLiteral("overwrite")},
        {"a folder", QStringLiteral("lib/keep"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        files().holdAgentText(c.path, QStringLiteral("agent text"));
        turnThatApplied({{c.path, c.baseline}}, {c.path});
        EXPECT_EQ(revert({c.path}), QStringList{});
        // The log is cleared per row, so the count is 1 after the revert and 2 after the persist
        // below. That shows each of the two calls refusing the path itself.
        EXPECT_EQ(logs.count(QStringLiteral("refused path outside the project: ") + c.path), 1);
        EXPECT_EQ(files().fileContentOverlay().value(c.path), QStringLiteral("agent text"));

        runTask(files()._persistParsedFileToDisk({c.path, QStringLiteral("dart"), QStringLiteral("written")}));
        EXPECT_EQ(logs.count(QStringLiteral("refused path outside the project: ") + c.path), 2);
    }
    EXPECT_EQ(readProjectText(outsideFile), QStringLiteral("outside"));
    EXPECT_EQ(readProjectText(project.filePath(QStringLiteral("lib/keep/inner.dart"))), QStringLiteral("inner"));
    EXPECT_TRUE(world.ide.localWrites.isEmpty());
}

TEST_F(ProjectFilesTest, ALinkTheTurnCreatedIsDeletedAsALinkNeverWhatItPointsTo)
{
    openLocalProject({});
    const QString outsideFile = outside.filePath(QStringLiteral("target.dart"));
    writeProjectText(outsideFile, QStringLiteral("outside"));
    // openLocalProject was given no files and so made no folders; the link needs lib to exist.
    QDir().mkpath(project.filePath(QStringLiteral("lib")));
    ASSERT_TRUE(QFile::link(outsideFile, project.filePath(QStringLiteral("lib/link.dart"))));
    // No baseline is given, so the revert takes the path for a file created by the turn and
    // deletes it. Following the link at that point would remove a file outside the project.
    turnThatApplied({}, {QStringLiteral("lib/link.dart")});

    EXPECT_EQ(revert({QStringLiteral("lib/link.dart")}), QStringList{QStringLiteral("lib/link.dart")});
    // isSymLink looks at the entry itself, whereas an existence check would follow the link to its
    // target.
    EXPECT_FALSE(QFileInfo(project.filePath(QStringLiteral("lib/link.dart"))).isSymLink());
    EXPECT_EQ(readProjectText(outsideFile), QStringLiteral("outside"));
}

TEST_F(ProjectFilesTest, ATurnsFileIsWrittenIntoTheLocalProjectOnly)
{
    // No local project is open yet, so this call must write nothing, and it must not fail either.
    runTask(files()._persistParsedFileToDisk({QStringLiteral("lib/a.dart"), QStringLiteral("dart"), QStringLiteral("cloud")}));
    EXPECT_TRUE(world.ide.localWrites.isEmpty());

    openLocalProject({});
    runTask(files()._persistParsedFileToDisk({QStringLiteral("lib/a.dart"), QStringLiteral("dart"), QStringLiteral("v1")}));
    EXPECT_EQ(readProjectText(project.filePath(QStringLiteral("lib/a.dart"))), QStringLiteral("v1"));
    // The path is also listed as suppressed, once, next to the write itself; both lists must hold
    // just this file.
    EXPECT_EQ(world.ide.suppressedPaths, QStringList{QStringLiteral("lib/a.dart")});
    EXPECT_EQ(world.ide.localWrites, QStringList{QStringLiteral("lib/a.dart")});
}

// Without a local project there is no disk write that could fail, so restoring the text in memory
// is enough for the path to be reported. In a local project a path is reported only after the disk
// change worked.
TEST_F(ProjectFilesTest, ACloudProjectsRevertChangesMemoryOnlyAndStillReportsThePath)
{
    files().registerNewFileLocal(QStringLiteral("agent a"), QStringLiteral("lib/a.dart"));
    turnThatApplied({{QStringLiteral("lib/a.dart"), QStringLiteral("before a")}}, {QStringLiteral("lib/a.dart")});
    EXPECT_EQ(revert({QStringLiteral("lib/a.dart")}), QStringList{QStringLiteral("lib/a.dart")});
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("before a"));
    EXPECT_TRUE(world.ide.localWrites.isEmpty());
}

// ---- Cloud edits ------------------------------------------------------------------------------------

TEST_F(ProjectFilesTest, OpeningAFileWhoseCloudEditWasDeferredPullsEveryDeferredPath)
{
    FakeCloudFileRoutes routes;
    routes.putText(QStringLiteral("lib/a.dart"), QStringLiteral("cloud a"));
    routes.putText(QStringLiteral("lib/b.dart"), QStringLiteral("cloud b"));
    routes.putText(QStringLiteral("lib/c.dart"), QStringLiteral("cloud c"));
    files().addPendingCloudPulls({QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")});

    // lib/c.dart has cloud text but was not deferred, so asking for it reads nothing, not even the
    // two paths that are waiting.
    runTask(assistant().pullChangedCloudPath(QStringLiteral("lib/c.dart")));
    EXPECT_TRUE(routes.reads.isEmpty());

    runTask(assistant().pullChangedCloudPath(QStringLiteral("cloud://P/lib/a.dart")));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("cloud a"));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/b.dart")), QStringLiteral("cloud b"));
    EXPECT_TRUE(files().pendingCloudPullPaths().isEmpty());
    EXPECT_FALSE(routes.reads.contains(QStringLiteral("lib/c.dart")));
}

// Covers both directions of the link: preparing a file for the editor pulls its deferred cloud
// text first, and a save reported to the session ends up in the edited files of the chat whose
// turn is busy.
TEST_F(ProjectFilesTest, TheIdeSessionPullsBeforeOpeningAndReportsSavesToTheAssistant)
{
    FakeCloudFileRoutes routes;
    routes.putText(QStringLiteral("lib/a.dart"), QStringLiteral("cloud a"));
    ControllerIdeSession session;
    // Not wired yet: the session says so and opens the file as it is.
    runTask(session.prepareFileForEditor(QStringLiteral("lib/a.dart")));
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerIdeSession.prepareFileForEditor: no assistant wired")));

    // The session receives a function that returns the assistant, not the assistant itself. Until
    // one is set, preparing a file logs a line and goes on.
    session.setAssistant([this]() -> ControllerAiAssistant & { return assistant(); });
    files().addPendingCloudPulls({QStringLiteral("lib/a.dart")});
    runTask(session.prepareFileForEditor(QStringLiteral("lib/a.dart")));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("cloud a"));

    selectChat(assistant(), kFilesChat);
    TurnSession &turn = *assistant().core().ensureTurnSession(kFilesChat);
    turn.setStreaming(true);
    turn.setActiveTurn(true);
    session.noteFileSavedToDisk(QStringLiteral("lib/saved.dart"));
    EXPECT_EQ(edited().editedFilePathsForChat(kFilesChat), QStringList{QStringLiteral("lib/saved.dart")});
    turn.setStreaming(false);
    turn.setActiveTurn(false);
}

// With a turn session present, the cards come from its diff cache. Two cards name lib/a.dart, and
// the one with 4 additions and 2 deletions must win over the one with 1 addition.
TEST_F(ProjectFilesTest, TheDiffCardOfAFileIsTheRichestKnownWithoutParsing)
{
    selectChat(assistant(), kFilesChat);
    EXPECT_EQ(assistant().fileDiffActivityForWorkspacePath(QStringLiteral("lib/a.dart")), std::nullopt);

    AiFileDiffActivity thin;
    thin.pathHint = QStringLiteral("lib/a.dart");
    thin.additions = 1;
    AiFileDiffActivity rich = thin;
    rich.additions = 4;
    rich.deletions = 2;
    AiFileDiffActivity other;
    other.pathHint = QStringLiteral("lib/b.dart");
    other.additions = 9;
    TurnSession &turn = *assistant().core().ensureTurnSession(kFilesChat);
    // The record's cache is copied, filled and handed back as a whole through
    // keepStreamFileDiffCache, so the session changes its own record.
    AiFileDiffCache cache = turn.record().streamFileDiffCache;
    cache.insert(QStringLiteral("k1"), AiActivityItem::ofFileDiff(thin));
    cache.insert(QStringLiteral("k2"), AiActivityItem::ofFileDiff(rich));
    cache.insert(QStringLiteral("k3"), AiActivityItem::ofFileDiff(other));
    turn.keepStreamFileDiffCache(std::move(cache));

    // The query is written as /lib\a.dart, so it matches only if slashes are normalised first. The
    // card of lib/b.dart has more additions but belongs to another path.
    const std::optional<AiFileDiffActivity> found =
        assistant().fileDiffActivityForWorkspacePath(QStringLiteral("/lib\\a.dart"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->additions, 4);
    EXPECT_EQ(found->deletions, 2);
    EXPECT_EQ(assistant().fileDiffActivityForWorkspacePath(QStringLiteral("lib/none.dart")), std::nullopt);
}

TEST_F(ProjectFilesTest, WithoutALiveTurnTheDiffCardIsTheRichestOfTheRepliesAlreadyParsed)
{
    // Installed before the chat is selected, so parses started by showing the chat go through the
    // counter as well.
    CountedDisplayParses parses;
    const auto diffOf = [](const QString &path, qint64 additions, qint64 deletions) {
        AiFileDiffActivity diff;
        diff.pathHint = path;
        diff.additions = additions;
        diff.deletions = deletions;
        return AiActivityItem::ofFileDiff(diff);
    };
    const auto reply = [](const char *id, const char *text) {
        return chatMessage(QString::fromLatin1(id), MessageRole::assistant, QString::fromLatin1(text), kFilesChat);
    };
    // Oldest first. The richer card of lib/a.dart is the older one, so the
    // newest match alone would be the wrong answer; the two newest replies
    // are the ones the chat parses itself when shown, and hold no card.
    const QList<MessageModel> messages = {
        chatMessage(QStringLiteral("pf-u1"), MessageRole::user, QStringLiteral("Add a login screen"), kFilesChat),
        reply("pf-r1", "Looked at lib/a.dart first."),
        reply("pf-r2", "Added the login screen."),
        reply("pf-r3", "Tidied the login screen."),
        reply("pf-r4", "Added the footer."),
        chatMessage(QStringLiteral("pf-u2"), MessageRole::user, QStringLiteral("Rename it"), kFilesChat),
        reply("pf-r5", "Renamed the footer."),
        reply("pf-r6", "The footer is renamed."),
    };
    // The snapshot is stored before the chat is selected, and the selection fills the transcript
    // from it. In the other order there would be nothing to show yet.
    AiChatMessageSnapshotCache::instance().put(kFilesChat, messages);
    assistant().selectChat(kFilesChat);
    pumpFrames();
    ASSERT_EQ(assistant().transcript().messages().size(), messages.size());

    // No reply with a card parsed yet: none, and asking starts no parse.
    const int parsesBefore = parses.count;
    EXPECT_EQ(assistant().fileDiffActivityForWorkspacePath(QStringLiteral("lib/a.dart")), std::nullopt);

    AiMessageDisplayCache &cache = AiMessageDisplayCache::instance();
    // Entries are filed under the message's uid and content together, so the seeded content must
    // equal the shown message exactly or the lookup misses it.
    const auto seedWith = [&cache](const MessageModel &message, const AiActivityItemList &activities) {
        ParsedAiChatDisplay display;
        display.activities = activities;
        cache.seed(display, message.uid, message.content);
    };
    // Positions 2, 3 and 4 are pf-r2, pf-r3 and pf-r4. The older pf-r2 has the richer card for
    // lib/a.dart, 4 and 2 against 1 and 0, so the search must not stop at the newest match.
    seedWith(messages.at(2), {diffOf(QStringLiteral("lib/a.dart"), 4, 2)});
    seedWith(messages.at(3), {diffOf(QStringLiteral("lib/a.dart"), 1, 0)});
    seedWith(messages.at(4), {diffOf(QStringLiteral("lib/b.dart"), 9, 0)});

    const std::optional<AiFileDiffActivity> a = assistant().fileDiffActivityForWorkspacePath(QStringLiteral("lib/a.dart"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->additions, 4);
    EXPECT_EQ(a->deletions, 2);
    const std::optional<AiFileDiffActivity> b = assistant().fileDiffActivityForWorkspacePath(QStringLiteral("lib/b.dart"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->additions, 9);
    EXPECT_EQ(assistant().fileDiffActivityForWorkspacePath(QStringLiteral("lib/none.dart")), std::nullopt);

    // The reply never parsed is passed over, not parsed to answer.
    pumpFrames();
    EXPECT_EQ(parses.count, parsesBefore);
    // pf-r1 mentions lib/a.dart in its text but was never parsed. It must still be unparsed after
    // the lookups, since answering them may not start a parse.
    EXPECT_FALSE(cache.peek(messages.at(1).uid, messages.at(1).content).has_value());
    // The display cache is a singleton, and the parse counter restores only the runner, so the
    // seeded entries are removed here by hand.
    for (const MessageModel &message : messages)
        cache.removeMessage(message.uid);
}

// ---- Disk file models ------------------------------------------------------------------------------

TEST_F(ProjectFilesTest, AReloadReadsALocalProjectKeepsDifferingAgentTextAndSkipsAnUnchangedListing)
{
    // A project in the cloud workspace: nothing is read.
    files().registerNewFileLocal(QStringLiteral("kept"), QStringLiteral("lib/kept.dart"));
    pumpFrames();
    runTask(assistant().reloadDiskFileModels());
    // The record made in memory survives, because a project without a local disk has no listing
    // that could replace it.
    ASSERT_EQ(files().files().size(), 1);

    openLocalProject({{QStringLiteral("lib/a.dart"), QStringLiteral("same")},
                      {QStringLiteral("lib/b.dart"), QStringLiteral("disk b")}});
    // This overlay text equals the disk text, so the reload can drop it without changing what
    // lookups return. The text for lib/b.dart differs and has to stay, or the agent's edit would
    // be lost.
    files().holdAgentText(QStringLiteral("lib/a.dart"), QStringLiteral("same"));
    files().holdAgentText(QStringLiteral("lib/b.dart"), QStringLiteral("agent b"));
    notifications = 0;
    runTask(assistant().reloadDiskFileModels());
    pumpFrames();
    QStringList paths;
    for (const FileModel &file : files().files())
        paths << file.path;
    // The listing replaces the records instead of adding to them: lib/kept.dart is not on disk and
    // is gone.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")}));
    EXPECT_EQ(files().fileContentOverlay().keys(), QStringList{QStringLiteral("lib/b.dart")});
    EXPECT_EQ(notifications, 1);

    // The same catalogue again: nothing changes, nobody is told.
    runTask(assistant().reloadDiskFileModels());
    pumpFrames();
    EXPECT_EQ(notifications, 1);
}

TEST_F(ProjectFilesTest, AReloadEndingAfterAProjectSwitchChangesNothing)
{
    // With switchAway false the project id never changes, so comparing ids at the end of the read
    // would accept the late result. Only the reset in between shows that it is out of date.
    struct Case {
        const char *name;
        bool switchAway;
    };
    for (const Case &c : {Case{"to another project", true}, Case{"away and back", false}}) {
        SCOPED_TRACE(c.name);
        // The reading runs on a worker; meanwhile the project changes. A
        // worker that wins the race hands its result over at once, so the
        // reload is started again until it is still reading.
        std::shared_ptr<Observed<void>> out;
        for (int attempt = 0; attempt < 50 && (!out || out->done); ++attempt) {
            // Clearing the read cache and the file list makes the reload read the folder again; an
            // answer from the cache would leave nothing in flight to interrupt.
            ProjectDiskReadCache::reset();
            openLocalProject({{QStringLiteral("lib/a.dart"), QStringLiteral("a")}});
            files()._resetProjectFiles();
            out = observe(assistant().reloadDiskFileModels());
        }
        ASSERT_FALSE(out->done);
        if (c.switchAway)
            world.openProjectId = QStringLiteral("Q");
        // The switch happens while the worker is still reading. The list must stay empty when the
        // late result arrives, even though its files exist on disk.
        files()._resetProjectFiles();
        ASSERT_TRUE(pumpUntil([&out] { return out->done; }));
        EXPECT_TRUE(files().files().isEmpty());
        world.openProjectId = kProjectId;
    }
}

TEST_F(ProjectFilesTest, BindingAProjectLoadsItsFilesAndClearsTheLoadingMark)
{
    openLocalProject({{QStringLiteral("lib/a.dart"), QStringLiteral("a")}});
    world.openProjectId = QStringLiteral("P2");
    assistant().loadForProject();
    // The loading mark is set before loadForProject returns, so the chat can show it at once; it
    // goes away when the files are in.
    EXPECT_TRUE(assistant().chat().isLoadingProjectFiles());
    ASSERT_TRUE(driveUntil([this] { return !assistant().chat().isLoadingProjectFiles(); }, 10));
    ASSERT_EQ(files().files().size(), 1);
    // The records carry the id of the project just bound, P2, and not the fixture's usual one.
    EXPECT_EQ(files().files().at(0).projectId, QStringLiteral("P2"));
}

TEST_F(ProjectFilesTest, TheFileListIsBackFilledOncePerChat)
{
    openLocalProject({{QStringLiteral("lib/a.dart"), QStringLiteral("a")}});
    selectChat(assistant(), kFilesChat);
    runTask(files()._maybeBackfillArtifactsFromHistory());
    // The wait goes on after the backfill task has returned, until the file list is actually
    // filled.
    ASSERT_TRUE(pumpUntil([this] { return !files().files().isEmpty(); }));

    // A second call for the same chat does nothing, even with no files.
    files()._files = {};
    runTask(files()._maybeBackfillArtifactsFromHistory());
    pumpFrames(3);
    EXPECT_TRUE(files().files().isEmpty());
    // The chat's id stays in the set, and that set is what makes the second call a no-op. Emptying
    // the file list does not bring the backfill back.
    EXPECT_TRUE(files()._artifactBackfillChatIds.contains(kFilesChat));
}

// ---- The main road of an edit ----------------------------------------------------------------------

TEST_F(ProjectFilesTest, AnEditOfACloudRunIsRecordedAndItsNewTextPulled)
{
    // The cloud route already holds the text as it stands after the edit, since the run itself is
    // scripted and changes no file.
    FakeCloudFileRoutes routes;
    routes.putText(QStringLiteral("lib/a.dart"), QStringLiteral("void main() => runApp(const App());"));
    // The run consists of a text message, a completed edit call that names lib/a.dart, and the
    // closing event. The completed call is what should record the path and start the pull.
    scriptRun(QStringLiteral("run-E1"),
              {R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Editing."}]}}})",
               R"({"seq":2,"event":"message","payload":{"type":"tool_call","name":"edit","status":"completed","call_id":"e1","args":{"path":"lib/a.dart","oldText":"void main() {}","newText":"void main() => runApp(const App());"}}})",
               R"({"seq":3,"event":"done","payload":{"status":"finished","runId":"run-E1","usage":{"inputTokens":100,"outputTokens":20}}})"});
    const std::optional<QString> chatId = runTask(assistant().chat().createChat());
    ASSERT_TRUE(chatId);
    assistant().setPromptText(QStringLiteral("Wire the app"));
    auto out = observe(assistant().sendPrompt(QStringLiteral("Wire the app")));
    ASSERT_TRUE(driveUntil([&out] { return out->done; }, 15000));
    // A successful send delivers an inner nullopt, that is, no error text. The marker appears if
    // the task ended without a value.
    EXPECT_EQ(out->value.value_or(QStringLiteral("<error>")), std::nullopt);

    EXPECT_EQ(assistant().editedFilePathsForChat(*chatId), QStringList{QStringLiteral("lib/a.dart")});
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")),
              QStringLiteral("void main() => runApp(const App());"));
    // The edit's newText equals the cloud text, so the content check alone could not tell where
    // the text came from. The recorded read proves that it was pulled.
    EXPECT_TRUE(routes.reads.contains(QStringLiteral("lib/a.dart")));
    EXPECT_TRUE(files().pendingCloudPullPaths().isEmpty());
}

} // namespace
