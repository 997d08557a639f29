/*
 * Feeds hand-built tool call events to the cursor stream runner and checks the bookkeeping they
 * leave on a turn session: running and invoked calls, shell counts by class, the verify verdict
 * and the mid-turn note. trackingCall and trackingShell build an event, apply runs it through
 * _trackCursorToolCall in chat A's scope, and the tests then read the session directly. State
 * builds up on that one session from call to call, so order and call ids matter, and freshTurn
 * clears it between cases that share a test. The project type set in world decides which notes are
 * expected.
 */
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "tests/fixtures/assistant_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The expected notes are compared whole, so a change to the runner's wording, even to a dash, has
// to be made here too.
const QString kBuildNoteWeb = QStringLiteral(
    "Repeated build commands detected — prefer web check / orvane_verify and fix files listed in Problems instead of "
    "more npm build loops.");
const QString kBuildNoteApp = QStringLiteral(
    "Repeated build/analyze commands detected — prefer dart analyze and fix reported issues instead of more shell "
    "loops.");
// There is no app version of this note: installs in a flutter_app project are expected to leave
// none, even after five in a row.
const QString kInstallNoteWeb = QStringLiteral(
    "Repeated npm install detected — Orvane installs dependencies when site preview opens. Prefer web check / "
    "orvane_verify and fix files listed in Problems.");
const QString kBudgetNoteWeb =
    QStringLiteral("Lots of shell commands this turn — prefer editing files and web check over more scripts.");

CursorStreamEvent trackingCall(const QString &tool, const std::optional<QString> &callId, const QString &status,
                               std::optional<Json> args = std::nullopt, std::optional<Json> result = std::nullopt)
{
    CursorStreamEvent event = CursorStreamEvent::make(CursorStreamEventKind::message);
    event.messageType = QStringLiteral("tool_call");
    event.toolName = tool;
    event.toolCallId = callId;
    event.toolStatus = status;
    event.toolArgs = std::move(args);
    event.toolResult = std::move(result);
    return event;
}

CursorStreamEvent trackingShell(const QString &callId, const QString &command, const QString &status,
                                std::optional<qint64> exitCode = std::nullopt)
{
    Json args = Json::object();
    args["command"] = command.toStdString();
    // Without an exit code the event carries no result at all, not an empty object; the running
    // events are built this way.
    std::optional<Json> result;
    if (exitCode) {
        result = Json::object();
        (*result)["exitCode"] = *exitCode;
    }
    return trackingCall(QStringLiteral("shell"), callId, status, args, result);
}

// Chat A's turn takes the tool calls; chat B is on screen.
class ToolTrackingTest : public AssistantFixture {
public:
    ToolTrackingTest()
    {
        // Both chats have a session and B is the selected one, so tracking that wrote to the
        // selected chat rather than to the scope's would leave A's session empty and fail the
        // tests.
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
    }

    // The cast to a reference throws std::bad_cast if the assistant holds another kind of runner,
    // so a wrong setup fails at once instead of giving a null pointer.
    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    void apply(const CursorStreamEvent &event)
    {
        assistant().core()._runWithTurnSync(QStringLiteral("A"),
                                            [&](const TurnScope &scope) { runner()._trackCursorToolCall(scope, event); });
    }

    void freshTurn()
    {
        // Clears the same session in place, so turn stays valid and the next case can use call ids
        // such as "s0" again.
        turn->resetToolState();
    }

    std::shared_ptr<TurnSession> turn;
};

} // namespace

TEST_F(ToolTrackingTest, ACallRunningThenCompletedIsCountedOnceAndRunningOnlyInBetween)
{
    apply(trackingShell(QStringLiteral("c1"), QStringLiteral("npm run build"), QStringLiteral("running")));
    EXPECT_EQ(turn->runningToolCallIds(), QSet<QString>{QStringLiteral("c1")});
    // The shared id "c1" ties both events to one call: it leaves the running set here, while the
    // shell count and the npm_build count stay at 1 rather than reaching 2.
    apply(trackingShell(QStringLiteral("c1"), QStringLiteral("npm run build"), QStringLiteral("completed"), 0));
    EXPECT_TRUE(turn->runningToolCallIds().isEmpty());
    EXPECT_EQ(turn->shellCommandCount(), 1);
    EXPECT_EQ(turn->shellClassCounts().value(QStringLiteral("npm_build")), 1);
    EXPECT_EQ(turn->invokedToolCallIds(), QSet<QString>{QStringLiteral("c1")});
    EXPECT_EQ(turn->invokedToolNames(), QSet<QString>{QStringLiteral("shell")});

    // Without a call id: the name only, never running, never counted.
    apply(trackingShell(QString(), QStringLiteral("npm run build"), QStringLiteral("running")));
    // The shell call above has an id that is present but empty, this one has no id at all; both
    // must be treated alike.
    apply(trackingCall(QStringLiteral("read"), std::nullopt, QStringLiteral("running")));
    EXPECT_TRUE(turn->runningToolCallIds().isEmpty());
    EXPECT_EQ(turn->shellCommandCount(), 1);
    EXPECT_EQ(turn->invokedToolNames(), QSet<QString>({QStringLiteral("shell"), QStringLiteral("read")}));
}

TEST_F(ToolTrackingTest, TheVerifyVerdictKeepsItsLastReadableValue)
{
    // Each call gets a new id, "v0", "v1" and so on, from the number of ids already seen, so no
    // result is taken for a repeat of an earlier call.
    const auto verify = [this](const std::optional<Json> &result) {
        apply(trackingCall(QStringLiteral("orvane_verify"), QStringLiteral("v") + QString::number(turn->invokedToolCallIds().size()),
                           QStringLiteral("completed"), std::nullopt, result));
        return turn->verifySucceeded();
    };
    Json failing = Json::object();
    failing["text"] = "Checks ran.\nsuccess: false";
    EXPECT_EQ(verify(failing), false);
    // Text without a verdict, an array and a missing result can't be read as a verdict, so the
    // false from the first call must survive all three.
    EXPECT_EQ(verify(Json("no verdict here")), false);
    EXPECT_EQ(verify(Json::array({1, 2})), false);
    EXPECT_EQ(verify(std::nullopt), false);
    // The success field outranks the text that contradicts it, so the verdict turns true. The bare
    // upper-case string after it turns it back, which shows that plain strings are searched too,
    // that case is ignored and that a true verdict can still be replaced.
    Json passing = Json::object();
    passing["success"] = true;
    passing["text"] = "success: false";
    EXPECT_EQ(verify(passing), true);
    EXPECT_EQ(verify(Json("SUCCESS: FALSE")), false);
}

TEST_F(ToolTrackingTest, RepeatedShellWorkLeavesTheNoteOfItsClassAndStack)
{
    // calls and counted differ for installs: they are recognised as repeated but do not add to the
    // shell command count, hence 0 after two or five of them.
    const struct {
        const char *name;
        QString projectType;
        QString command;
        int calls;
        QString note;
        qint64 counted;
    } cases[] = {
        {"ThirdBuildInAWebProject", "web_basic", "npm run build", 3, kBuildNoteWeb, 3},
        {"ThirdBuildInAnAppProject", "flutter_app", "npm run build", 3, kBuildNoteApp, 3},
        {"SecondInstallInAWebProject", "web_basic", "npm install", 2, kInstallNoteWeb, 0},
        {"InstallsInAnAppProjectNeverThrash", "flutter_app", "npm install", 5, QString(), 0},
        {"TwoBuildsDoNotThrash", "web_basic", "npm run build", 2, QString(), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        world.openProjectTypeId = c.projectType;
        freshTurn();
        // A failed status with exit code 1 keeps the completion note out, as that one follows
        // successful calls. Each id arrives once, already final, so a call must count without a
        // running event before it.
        for (int i = 0; i < c.calls; ++i)
            apply(trackingShell(QStringLiteral("s%1").arg(i), c.command, QStringLiteral("failed"), 1));
        // Equality with a single note also proves that the calls before the limit wrote nothing:
        // of three web builds only the third leaves text.
        EXPECT_EQ(turn->midTurnVerifyNote().value_or(QString()), c.note);
        EXPECT_EQ(turn->shellCommandCount(), c.counted);
    }
}

TEST_F(ToolTrackingTest, FromTheSixteenthCountedCallEachCallAppendsTheBudgetNote)
{
    // Every command is different, so no note about repeating one can mix in. Fifteen is the
    // highest count that still leaves no note.
    for (int i = 0; i < 15; ++i)
        apply(trackingShell(QStringLiteral("ls%1").arg(i), QStringLiteral("node scripts/check%1.js").arg(i),
                            QStringLiteral("completed"), 0));
    EXPECT_FALSE(turn->midTurnVerifyNote());
    apply(trackingShell(QStringLiteral("ls15"), QStringLiteral("node scripts/a.js"), QStringLiteral("completed"), 0));
    EXPECT_EQ(turn->midTurnVerifyNote(), kBudgetNoteWeb);
    // The budget note is not limited to once per turn: call 17 adds a second copy after a newline
    // instead of replacing the first.
    apply(trackingShell(QStringLiteral("ls16"), QStringLiteral("node scripts/b.js"), QStringLiteral("completed"), 0));
    EXPECT_EQ(turn->midTurnVerifyNote(), kBudgetNoteWeb + QLatin1Char('\n') + kBudgetNoteWeb);
    EXPECT_EQ(turn->shellCommandCount(), 17);
}

TEST_F(ToolTrackingTest, AWebCommandThatSucceedsTwiceLeavesTheCompletionNoteAndAnAppProjectNone)
{
    const QString done = QStringLiteral(
        "Shell command finished (exit code 0): `NPM test`. Do not poll the terminal or rerun it — call the "
        "**orvane_verify** custom tool (not an MCP) / web check.");
    apply(trackingShell(QStringLiteral("t1"), QStringLiteral("npm test"), QStringLiteral("completed"), 0));
    EXPECT_FALSE(turn->midTurnVerifyNote());
    // The two spellings count as the same command, and the note quotes the latest one, "NPM test".
    apply(trackingShell(QStringLiteral("t2"), QStringLiteral("NPM test"), QStringLiteral("completed"), 0));
    EXPECT_EQ(turn->midTurnVerifyNote(), done);

    // The project type is changed in the middle of the test, and the tracking must follow it.
    // Three successes are one more than the web project needed for its note.
    world.openProjectTypeId = QStringLiteral("flutter_app");
    freshTurn();
    for (int i = 0; i < 3; ++i)
        apply(trackingShell(QStringLiteral("a%1").arg(i), QStringLiteral("npm test"), QStringLiteral("completed"), 0));
    EXPECT_FALSE(turn->midTurnVerifyNote());
}

TEST_F(ToolTrackingTest, EventsWithMissingOrWrongTypedFieldsChangeNothing)
{
    CursorStreamEvent noFields = CursorStreamEvent::make(CursorStreamEventKind::message);
    noFields.messageType = QStringLiteral("tool_call");
    apply(noFields);
    // The arguments are a JSON string, then a number, so no command can be read from them. The
    // calls have ids, so it is the missing command that must keep them out of the counts.
    apply(trackingCall(QStringLiteral("shell"), QStringLiteral("x1"), QStringLiteral("running"), Json("{not json")));
    apply(trackingCall(QStringLiteral("shell"), QStringLiteral("x2"), QStringLiteral("completed"), Json(42), Json(7)));
    apply(trackingCall(QStringLiteral("orvane_verify"), QStringLiteral("x3"), QStringLiteral("completed"), Json::array(),
                       Json(true)));
    EXPECT_EQ(turn->shellCommandCount(), 0);
    EXPECT_TRUE(turn->shellClassCounts().isEmpty());
    EXPECT_FALSE(turn->verifySucceeded());
    EXPECT_FALSE(turn->midTurnVerifyNote());
}
