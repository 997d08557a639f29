#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/ai/runner/open_turn_fixture.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

// What a turn's end does to the project it worked in. Chat A's turn is an
// Ask turn, so that its one run is the whole turn; chat B is on screen.
class WorkspaceRefreshTest : public AssistantFixture {
public:
    WorkspaceRefreshTest()
    {
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
    }

    // Runs chat A's turn to its end in `root`, the run answering "Done.".
    void runTurn(const QString &root)
    {
        MessageModel user = chatMessage(QStringLiteral("u-A"), MessageRole::user, QStringLiteral("What does main do?"),
                                        QStringLiteral("A"));
        user.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {user});
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        turn->bindPrompt(user.uid);
        turn->routeAgentMode(AiAgentMode::ask);
        turn->pinProjectRoot(root);
        ++runs;
        const QString runId = QStringLiteral("run-") + QString::number(runs);
        scriptRun(runId, gatewayTextDoneEvents(runId));
        auto out = observe(assistant().turnRunner().startAgentStream(
            QStringLiteral("A"), {AiChatContent::user(user.content)}, {}, kProjectId));
        ASSERT_TRUE(driveUntil([&out] { return out->done; }, 1000));
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

    // The reply chat A's turn ended with, or an empty text.
    static QString reply()
    {
        const QList<MessageModel> transcript =
            AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A")).value_or(QList<MessageModel>());
        return transcript.size() == 2 ? transcript.back().content : QString();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QStringList fileModelPaths() { return pathsOf(assistant().projectFiles().files()); }
    static QStringList pathsOf(const QList<FileModel> &files)
    {
        QStringList paths;
        for (const FileModel &file : files)
            paths << file.path;
        return paths;
    }

    int runs = 0;
};

} // namespace

// In a local app or game project the turn's end moves what the agent put
// where the layout does not want it, tells version history and the explorer
// which paths changed, and says so in the log. A web project's folders and
// a cloud root are left as they are.
TEST_F(WorkspaceRefreshTest, TheTurnsEndRepairsTheLayoutOfALocalAppProjectOnly)
{
    const QString misplaced = QStringLiteral("lib/controller/controller_account/account.dart");
    const struct {
        const char *name;
        QString typeId;
        bool local;
        bool repaired;
    } cases[] = {
        {"LocalApp", QStringLiteral("flutter_app"), true, true},
        {"LocalGame", QStringLiteral("flutter_game"), true, true},
        {"LocalWeb", QStringLiteral("web_basic"), true, false},
        {"UnknownType", QStringLiteral("no_such_type"), true, false},
        {"CloudApp", QStringLiteral("flutter_app"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir area;
        ASSERT_TRUE(area.isValid());
        writeFile(area.filePath(misplaced), "class Account {}\n");
        world.openProjectTypeId = c.typeId;
        world.ide.calls.clear();
        const int notesBefore = world.localEditNotes;
        logs.clear();

        runTurn(c.local ? area.path() : CloudWorkspaceHelper::virtualRoot(kProjectId));

        EXPECT_EQ(reply(), QStringLiteral("Done."));
        EXPECT_EQ(QFile::exists(area.filePath(misplaced)), !c.repaired);
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: relocated mistaken lib/ layout: ") + misplaced),
                  c.repaired ? 1 : 0);
        EXPECT_EQ(world.localEditNotes - notesBefore, c.repaired ? 1 : 0);
        EXPECT_EQ(world.ide.calls.contains(QStringLiteral("treeChanged ") + misplaced), c.repaired)
            << world.ide.calls.join(u'|').toStdString();
    }
}

// A repair that fails part way keeps the moves it made, is logged as the
// refresh's failure, and the turn still ends with its reply.
TEST_F(WorkspaceRefreshTest, ALayoutRepairThatFailsIsLoggedAndTheTurnKeepsItsReply)
{
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    writeFile(area.filePath(QStringLiteral("lib/helpers/format.dart")), "String format() => '';\n");
    // Imports are rewritten after a move; a source that is no UTF-8 cannot be.
    writeFile(area.filePath(QStringLiteral("lib/broken.dart")), QByteArray("import 'x.dart';\n\xff\xfe\n"));
    world.openProjectTypeId = QStringLiteral("flutter_app");

    runTurn(area.path());

    EXPECT_EQ(reply(), QStringLiteral("Done."));
    EXPECT_TRUE(QFile::exists(area.filePath(QStringLiteral("lib/utils/helper/format_helper.dart"))));
    EXPECT_FALSE(QFile::exists(area.filePath(QStringLiteral("lib/helpers/format.dart"))));
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._refreshWorkspaceAfterCursorTurn: FormatException: "
                                        "Invalid UTF-8 byte")),
              1);
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: relocated mistaken lib/ layout")), 0);
}

// The turn's end reads the open local project's files again, so the next
// turn's context holds what the agent wrote; a listing that cannot be read
// is logged and the turn keeps its reply and the files it had.
TEST_F(WorkspaceRefreshTest, TheTurnsEndReloadsTheOpenProjectsFilesAndAFailedReloadOnlyLogs)
{
    const struct {
        const char *name;
        QString written;
        bool readable;
    } cases[] = {
        {"Readable", QStringLiteral("lib/main.dart"), true},
        {"ListingUnreadable", QStringLiteral("lib/other.dart"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir area;
        ASSERT_TRUE(area.isValid());
        writeFile(area.filePath(c.written), "void main() {}\n");
        world.ide.root = area.path();
        world.ide.localDisk = true;
        ++world.ide.revision;
        const QStringList before = fileModelPaths();
        ASSERT_NE(before, QStringList{c.written});
        if (!c.readable)
            world.ide.diskRevisionFailure = QStringLiteral("disk_revision_unreadable");
        logs.clear();

        runTurn(area.path());

        EXPECT_EQ(reply(), QStringLiteral("Done."));
        EXPECT_EQ(fileModelPaths(), c.readable ? QStringList{c.written} : before);
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._startCursorAgentStream reloadDisk: "
                                            "disk_revision_unreadable")),
                  c.readable ? 0 : 1);
        world.ide.diskRevisionFailure.reset();
    }
}
