// The demo's gateway program, run as its own process on loopback and spoken
// to by the program's own gateway client and turn service.

#include "app/core/errors.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/cursor_stream_event.h"
#include "tests/fixtures/gateway_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

// Six events make a turn of ten, because the assistant message carries streamEveryMs and arrives
// one word at a time, as five events. The double space after "form" and the newline at the end are
// part of the check: splitting must keep whitespace with the word before it. Lines that leave out
// afterMs add no pause of their own.
const QByteArray kDemoScript = R"(# a comment, then a blank line

{"afterMs": 0, "event": "agent", "payload": {"agentId": "agent-demo"}}
{"event": "run", "payload": {}}
{"event": "message", "payload": {"type": "thinking", "text": "Reading the screens"}}
{"event": "message", "payload": {"type": "tool_call", "name": "read", "status": "completed", "call_id": "c1", "args": {"path": "index.html"}}}
{"afterMs": 50, "event": "message", "payload": {"type": "assistant", "message": {"content": [{"type": "text", "text": "The form  is in place.\n"}]}}, "streamEveryMs": 40}
{"afterMs": 300, "event": "done", "payload": {"status": "finished", "durationMs": 900, "usage": {"inputTokens": 1200, "outputTokens": 300}}}
)";

QString demoGatewayProgram()
{
    // The program is looked up beside the test's own executable, so both have to be built into the
    // same directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvane_demo_gateway"));
}

// What a run shows, one line per event: kind, message type and text.
QString demoEventLine(const CursorStreamEvent &event)
{
    // Fields the event lacks add nothing, so a bare event gives only its kind. Text is put in
    // quotes so that a trailing space or newline shows in a failed comparison.
    QString line = toWire(event.kind);
    if (event.messageType)
        line += QLatin1Char(' ') + *event.messageType;
    if (event.toolName)
        line += QLatin1Char(' ') + *event.toolName;
    if (event.text)
        line += QStringLiteral(" \"") + *event.text + QLatin1Char('"');
    return line;
}

// Owns the gateway process and the record of one played turn. The helpers build on each other:
// startAndConnect sets base, play subscribes to a stream and fills events, ended and failure, and
// driveUntil keeps both sides moving until a condition holds.
class DemoGatewayProgramTest : public GatewayFixture {
public:
    DemoGatewayProgramTest()
    {
        // The id p1 must agree with the --project argument in startProgram and with the
        // projectRoot of turn().
        service.host().selectedProject = [] {
            return std::optional<CursorAgentHost::SelectedProject>(
                CursorAgentHost::SelectedProject{QStringLiteral("p1"), QStringLiteral("web_basic")});
        };
    }
    ~DemoGatewayProgramTest() override
    {
        // The subscription goes first, since its callbacks write to members of this fixture and
        // the loss of the process should not be reported to them. The wait after kill lets the
        // process end before its directory is removed.
        subscription.cancel();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    QString writeScript(const QByteArray &text)
    {
        // Each call overwrites the same file. The QFile closes when the function returns, which
        // flushes the bytes before the program is started with this path.
        const QString path = dir.filePath(QStringLiteral("turn.jsonl"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    void startProgram(const QByteArray &script)
    {
        // The environment is inherited except for the data folder, which moves into the temporary
        // directory so that a run leaves nothing in the user's own. It has to be set before start
        // to take effect.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        program.setProcessEnvironment(environment);
        program.start(demoGatewayProgram(),
                      {QStringLiteral("--script"), writeScript(script), QStringLiteral("--project"), QStringLiteral("p1")});
    }
    // The endpoint the program announces on its first line; empty when it
    // ended or said nothing.
    QString announcedEndpoint()
    {
        // The multiline option lets ^ and $ match at line ends, so the announcement is found even
        // with other output around it.
        static const QRegularExpression announced(QStringLiteral("^demo gateway listening on (\\S+)$"),
                                                  QRegularExpression::MultilineOption);
        // Output can arrive in pieces, so it is gathered and matched as a whole after each read.
        // QProcess leaves NotRunning as soon as start is called, so that state here means the
        // program has ended or could not be started; the wait then stops early and captured(1) is
        // empty.
        QByteArray said;
        pumpUntil([&] {
            said += program.readAllStandardOutput();
            return announced.match(QString::fromUtf8(said)).hasMatch() || program.state() == QProcess::NotRunning;
        }, 30000);
        return announced.match(QString::fromUtf8(said)).captured(1);
    }
    void startAndConnect(const QByteArray &script = kDemoScript)
    {
        // ASSERT macros return from the enclosing function, which is why this helper is void and
        // does not hand back the endpoint.
        ASSERT_TRUE(QFileInfo(demoGatewayProgram()).isExecutable()) << demoGatewayProgram().toStdString();
        startProgram(script);
        base = announcedEndpoint();
        ASSERT_FALSE(base.isEmpty()) << program.readAllStandardError().toStdString();
    }

    CursorTurnRequest turn() const
    {
        CursorTurnRequest request;
        request.message = QStringLiteral("Add a login screen");
        request.model = QStringLiteral("m1");
        request.mode = QStringLiteral("agent");
        request.projectRoot = QStringLiteral("cloud://p1");
        return request;
    }
    void play(CursorEventStream &stream)
    {
        // Cleared before listening because a test may play several turns: a leftover ended or
        // failure would make finished() true before the new turn had begun.
        events.clear();
        ended = false;
        failure.clear();
        subscription = stream.listen([this](const CursorStreamEvent &event) { events << event; },
                                     [this](std::exception_ptr error) { failure = errorText(error); },
                                     [this] { ended = true; });
    }
    // Real time for the program's pacing, the fake clock for the client's
    // pauses between polls (never its time limits).
    bool driveUntil(const std::function<bool()> &done, int realTimeoutMs = 30000)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > realTimeoutMs)
                return false;
            // A negative nextDueIn means that nothing is scheduled. A timer due within 1000 ms
            // counts as a pause between polls and may be skipped; one due in 30000 ms, say, is
            // taken for a time limit and left alone.
            const auto shortWait = [this] { return clock.nextDueIn() >= 0 && clock.nextDueIn() <= 1000; };
            // Pumping in slices of at most 100 ms brings control back to the loop, where the real
            // time limit is checked.
            pumpUntil([&] { return done() || shortWait(); }, 100);
            // The condition is asked again first, so the fake clock does not move once the goal is
            // reached.
            if (!done() && shortWait())
                clock.advance(clock.nextDueIn());
        }
        return true;
    }
    bool finished() const { return ended || !failure.isEmpty(); }

    // Declared before program and therefore destroyed after it: the script and the data folder
    // that the process uses live in here.
    QTemporaryDir dir;
    QProcess program;
    CursorAgentService service{client};
    QList<CursorStreamEvent> events;
    bool ended = false;
    QString failure;
    Subscription subscription;
};

} // namespace

TEST_F(DemoGatewayProgramTest, EveryTurnPlaysTheScriptInOrderAtItsPace)
{
    startAndConnect();
    QString firstRun;
    // Both turns go to one start of the program, so the run counter goes from 1 to 2. The
    // chopped(1) below removes a single digit, so the counters used here must stay below 10.
    for (const QString &counter : {QStringLiteral("1"), QStringLiteral("2")}) {
        QElapsedTimer elapsed;
        elapsed.start();
        CursorEventStream stream = service.sendTurn(turn());
        play(stream);
        ASSERT_TRUE(driveUntil([this] { return finished(); }));
        ASSERT_TRUE(ended) << failure.toStdString();
        // The pauses of the script: 50, 40 a word after the first, and 300.
        EXPECT_GE(elapsed.elapsed(), 50 + 2 * 40 + 300);

        QStringList shown;
        QList<qint64> seqs;
        // An event without a sequence number is recorded as 0, which cannot match the expected 1
        // to 10.
        for (const CursorStreamEvent &event : events) {
            shown << demoEventLine(event);
            seqs << event.seq.value_or(0);
        }
        EXPECT_EQ(shown, QStringList({
                             QStringLiteral("agent"),
                             QStringLiteral("run"),
                             QStringLiteral("message thinking \"Reading the screens\""),
                             QStringLiteral("message tool_call read"),
                             QStringLiteral("message assistant \"The \""),
                             QStringLiteral("message assistant \"form  \""),
                             QStringLiteral("message assistant \"is \""),
                             QStringLiteral("message assistant \"in \""),
                             QStringLiteral("message assistant \"place.\n\""),
                             QStringLiteral("done"),
                         }));
        // Numbering starts again at 1 for each turn, and each streamed word takes a number of its
        // own: the assistant's five hold 5 to 9.
        EXPECT_EQ(seqs, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        ASSERT_EQ(events.size(), 10);
        EXPECT_EQ(events.at(0).agentId, QStringLiteral("agent-demo"));
        // The run's own id, given to the events that name none: numbered
        // within this start of the gateway, whose own mark comes first.
        const QString runId = events.at(1).runId.value_or(QString());
        EXPECT_TRUE(runId.startsWith(QLatin1String("demo-run-"))) << runId.toStdString();
        EXPECT_TRUE(runId.endsWith(QLatin1Char('-') + counter)) << runId.toStdString();
        if (firstRun.isEmpty())
            firstRun = runId;
        else
            EXPECT_EQ(runId.chopped(1), firstRun.chopped(1)) << "one start, one mark";
        const CursorStreamEvent &done = events.last();
        EXPECT_EQ(done.runId, runId);
        EXPECT_EQ(done.runStatus, QStringLiteral("finished"));
        ASSERT_TRUE(done.usage);
        EXPECT_EQ(done.usage->inputTokens, 1200);
        EXPECT_EQ(done.usage->outputTokens, 300);
        // The run can still be asked about after its stream has ended.
        const Json status = runTask(client.probeRun(QStringLiteral("p1"), runId));
        EXPECT_EQ(jsonText(status, "status"), QStringLiteral("finished"));
    }
}

TEST_F(DemoGatewayProgramTest, ACancelledRunEndsAtOnceAndItsQueueStaysPending)
{
    // The last pause becomes ten minutes, far beyond driveUntil's 30 seconds, so only the cancel
    // can end the turn in time. The replaced text must match the script to the letter, or replace
    // changes nothing and the run finishes by itself.
    QByteArray slow = kDemoScript;
    slow.replace(R"({"afterMs": 300, "event": "done")", R"({"afterMs": 600000, "event": "done")");
    startAndConnect(slow);
    CursorTurnRequest request = turn();
    request.stickyChatId = QStringLiteral("chat-1");
    CursorEventStream stream = service.sendTurn(request);
    play(stream);
    // Nine events are all but the final done, so the run is now sitting in its long pause.
    ASSERT_TRUE(driveUntil([this] { return events.size() == 9; }));

    // A queue handed to the machine while the chat's turn runs is read back
    // as not yet started.
    Json chats = Json::object();
    // The second item has no text and must still be listed, in its place after q1.
    chats["chat-1"]["items"] = Json::array({Json{{"id", "q1"}, {"text", "Then a logout button"}}, Json{{"id", "q2"}}});
    runTask(client.syncPromptQueue(QStringLiteral("p1"), false, 1, chats));
    const Json queue = runTask(client.fetchPromptQueue(QStringLiteral("p1")));
    EXPECT_EQ(queue, Json::parse(R"({"chats":{"chat-1":{"pendingIds":["q1","q2"]}}})")) << queue.dump();

    const QString runId = events.at(1).runId.value_or(QString());
    ASSERT_FALSE(runId.isEmpty());
    runTask(client.cancelRun(QStringLiteral("p1"), runId));
    // Cancelling ends the stream normally: a tenth event, done with the status cancelled, and no
    // error.
    ASSERT_TRUE(driveUntil([this] { return finished(); }));
    ASSERT_TRUE(ended) << failure.toStdString();
    ASSERT_EQ(events.size(), 10);
    EXPECT_EQ(events.last().kind, CursorStreamEventKind::done);
    EXPECT_EQ(events.last().runStatus, QStringLiteral("cancelled"));
    EXPECT_EQ(jsonText(runTask(client.probeRun(QStringLiteral("p1"), runId)), "status"),
              QStringLiteral("cancelled"));
    // A turn the user stopped hands nothing to the queue.
    EXPECT_EQ(runTask(client.fetchPromptQueue(QStringLiteral("p1"))), queue);
}

TEST_F(DemoGatewayProgramTest, FileRoutesReachTheProjectsEmbeddedWorkspace)
{
    startAndConnect();
    runTask(client.writeFile(QStringLiteral("p1"), QStringLiteral("notes/todo.txt"), QStringLiteral("login first")));
    EXPECT_EQ(runTask(client.readFile(QStringLiteral("p1"), QStringLiteral("notes/todo.txt"))),
              QStringLiteral("login first"));
    // Read straight from disk, not through the client, to show that the write landed under the
    // data folder set in startProgram.
    QFile written(dir.filePath(QStringLiteral("data/OrvaneVivodur/OrvaneVivodur/workspaces/p1/notes/todo.txt")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArrayLiteral("login first"));
}

TEST_F(DemoGatewayProgramTest, AFaultyScriptIsRefusedNamingItsLine)
{
    struct Case {
        QByteArray script;
        QString said;
    };
    // Blank lines count towards the line number, as the second case shows. The last two faults
    // concern the script as a whole and so name no line.
    const QList<Case> cases = {
        {"{\"event\": \"agent\"}\nnot json\n", QStringLiteral("line 2: not a JSON object")},
        {"\n{\"event\": \"thought\"}\n", QStringLiteral("line 2: unknown event \"thought\"")},
        {"{\"afterMs\": -5, \"event\": \"done\"}\n", QStringLiteral("line 1: afterMs is not a whole number of 0 or more")},
        {"{\"event\": \"agent\", \"payload\": []}\n", QStringLiteral("line 1: the payload is not an object")},
        {"{\"event\": \"agent\"}\n", QStringLiteral("the script does not end with a done or error event")},
        {"# nothing\n\n", QStringLiteral("the script has no events")},
    };
    ASSERT_TRUE(QFileInfo(demoGatewayProgram()).isExecutable()) << demoGatewayProgram().toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        startProgram(c.script);
        // The one QProcess is used for every case, so each run has to end before the next start.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 2);
        // Its last word; the toolkit may have spoken before it.
        const QStringList said = QString::fromUtf8(program.readAllStandardError()).trimmed().split(QLatin1Char('\n'));
        // Trimming removes the final newline; otherwise the last piece of the split would be
        // empty.
        EXPECT_EQ(said.last(), QStringLiteral("demo gateway: ") + c.said);
        // Nothing on standard output means that no endpoint was announced for a refused script.
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    }
}
