/*
 * Drives failing, cancelled and broken assistant turns against a scripted loopback gateway, then
 * checks what they leave in the turn session, the message snapshot cache, the log and the open
 * dialogs. A test sets the gateway's behaviour through fixture members, starts an operation, pumps
 * until its observed result is done, and then asserts. The request handler and the test bodies
 * share the cancel list, the hold flag and the probe status under one mutex, so these are set
 * before the operation that reads them. The table-driven tests mostly reuse chat A, which is why
 * their loops put session, cache and guard state back before a case runs.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/runner/ai_assistant_turn_start_display.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "tests/ai/runner/open_turn_fixture.h"
#include "tests/fixtures/test_root_navigator.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFailureInvalidKey = QStringLiteral("Invalid API key for the provider");
const QString kFailureGatewayDropped = QStringLiteral("workspace_gateway_unreachable");
// Same text as the error in the 400 that answer() gives to a later events request, though the
// literal there is separate.
const QString kFailureIdle = QStringLiteral("agent_stream_idle_timed_out");

// Chat A has a busy turn; chat B is on screen. The loopback gateway counts
// cancel requests and answers run probes as the test says.
class RunFailureTest : public OpenTurnFixture {
public:
    RunFailureTest()
    {
        turn->bindPrompt(user.uid);
        // The lambda captures this, so the server must not keep it past the life of the fixture's
        // own members; the destructor swaps it out.
        server.setHandler([this](const FakeRequest &request) { return answer(request); });
    }
    ~RunFailureTest() override
    {
        // The handler reads this fixture's members: it goes before they do.
        server.release();
        // Settling comes after the release, so background work that was waiting on a held cancel
        // reply can finish here.
        settleBackgroundWork();
        // This replacement captures nothing. A request that arrives while the base fixture is
        // being torn down gets a plain 404 and touches no member of this class.
        server.setHandler([](const FakeRequest &) { return json(404, R"({"error":"not_found"})"); });
    }

    // Routes on the method and path carried in the two workspace headers, not on the address of
    // the request itself. The lock covers the whole routing step but not the wait for a held
    // reply, because holding is just a flag on the returned response.
    FakeResponse answer(const FakeRequest &request)
    {
        const QByteArray method = request.headers.value("x-orvane-workspace-method");
        const QByteArray path = request.headers.value("x-orvane-workspace-path");
        std::lock_guard<std::mutex> lock(mutex);
        // The suffix match takes both cancel routes, /v1/turns/T1/cancel and
        // /v1/runs/run-T/cancel, and records the full path so a test can tell which was chosen.
        if (method == "POST" && path.endsWith("/cancel")) {
            cancelPaths.append(QString::fromUtf8(path));
            FakeResponse reply = json(200, "{}");
            reply.hold = holdCancels;
            return reply;
        }
        if (method == "POST" && path == "/v1/turns")
            return json(200, R"({"runId":"run-T"})");
        // Exact match, so event requests under the same run are not counted as probes.
        if (method == "GET" && path == "/v1/runs/run-T") {
            ++probes;
            // An empty status stands for a gateway that cannot be reached: the connection is
            // dropped instead of answered.
            if (probeStatus.isEmpty()) {
                FakeResponse dropped;
                dropped.dropConnection = true;
                return dropped;
            }
            return json(200, R"({"status":")" + probeStatus + R"("})");
        }
        if (method == "GET" && path.startsWith("/v1/runs/run-T/events?")) {
            // The first page succeeds with firstEvents. Any other position, for example after=3,
            // gets the 400 below, which is what breaks the stream after some events have landed.
            if (path.contains("after=0"))
                return json(200, firstEvents);
            return json(400, R"({"error":"agent_stream_idle_timed_out"})");
        }
        return json(404, R"({"error":"not_found"})");
    }

    // Runs synchronously inside the chat's turn scope, so the session record can be checked as
    // soon as this returns.
    void setError(const QString &chatId, const QString &raw)
    {
        assistant().core()._runWithTurnSync(
            chatId, [&](const TurnScope &scope) { runner().startDisplay().setCursorComposerError(scope, raw); });
    }

    // Starts the cancel and returns at once; the caller has to pump until done is set before
    // checking its effects.
    std::shared_ptr<Observed<void>> cancel(const QString &chatId)
    {
        return observe(assistant().turnRunner().cancelActiveCursorRun(chatId));
    }

    // Returns a copy taken under the lock, so callers can compare it while the handler goes on
    // appending.
    QStringList cancelsSent()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return cancelPaths;
    }

    std::mutex mutex;
    QStringList cancelPaths;
    // Read when a cancel request arrives, so it has to be set before the cancel is started.
    bool holdCancels = false;
    QByteArray probeStatus;
    // Atomic, so tests can reset and read it without taking the mutex.
    std::atomic<int> probes{0};
    QByteArray firstEvents = R"({"events":[]})";
};

} // namespace

TEST_F(RunFailureTest, TheComposerKeepsAProviderRefusalAndQuietsTransportNoiseOnceTextLanded)
{
    const struct {
        const char *name;
        // Applied in order to one session. In the first case the unreachable gateway comes second
        // and must not replace the refusal already shown.
        QStringList raws;
        bool textStreamed;
        QString shown;
        QString raw;
    } cases[] = {
        {"ProviderRefusalStaysOverAnUnreachableGateway",
         {kFailureInvalidKey, kFailureGatewayDropped},
         false,
         AiAssistantCursorStream::_composerErrorMessage(AiCursorDeliveryHelper::userMessageFor(kFailureInvalidKey)),
         kFailureInvalidKey},
        {"TransportAloneIsShown",
         {kFailureGatewayDropped},
         false,
         QStringLiteral("The workspace dropped. Tap Retry when it is back."),
         kFailureGatewayDropped},
        {"AfterTextATransportErrorIsNotShown", {kFailureIdle}, true, QString(), kFailureIdle},
        {"AfterTextAProcessDeathIsShown",
         {QStringLiteral("agent_worker_exited")},
         true,
         AiAssistantCursorStream::_composerErrorMessage(
             AiCursorDeliveryHelper::userMessageFor(QStringLiteral("agent_worker_exited"))),
         QStringLiteral("agent_worker_exited")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the chat id, giving each case a new session with no error or
        // text left from the one before.
        const QString chatId = QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(chatId);
        // The text has to be in the session before the error arrives, since its presence decides
        // whether a transport error is shown: the idle timeout then leaves the shown message empty
        // but still keeps the raw code.
        if (c.textStreamed)
            session->replaceLegText(QStringLiteral("I added the form and"));
        for (const QString &raw : c.raws)
            setError(chatId, raw);
        // An unset error and an empty one compare equal here, so a case expecting QString()
        // accepts either.
        EXPECT_EQ(session->record().composerError.value_or(QString()), c.shown);
        EXPECT_EQ(session->record().composerErrorRaw.value_or(QString()), c.raw);
    }
    // The kept refusal's follower was logged, not lost.
    EXPECT_TRUE(logs.contains(QStringLiteral("detail=") + kFailureGatewayDropped));
}

TEST_F(RunFailureTest, SpentTokensHaltBillingClearThePhaseAndARecoverableErrorMakesTheNextSendFresh)
{
    // Set first, so that the missing label checked below is the work of the error.
    turn->setPhaseLabel(QStringLiteral("Executing\u2026"));
    // The padding is deliberate: the code must still be recognised, and the raw value is stored
    // trimmed.
    setError(QStringLiteral("A"), QStringLiteral("  insufficient_tokens  "));
    EXPECT_TRUE(turn->record().streamBillingHalted);
    EXPECT_FALSE(turn->record().cachedStreamingStatusLabel);
    EXPECT_EQ(turn->record().composerErrorRaw, QStringLiteral("insufficient_tokens"));
    EXPECT_EQ(
        turn->record().composerError,
        QStringLiteral("Your token balance is at 0. This turn is paused. Add tokens, then send again to continue."));

    // A refusal the chat cannot recover from does not change how the next
    // send starts; an error the chat recovers from does.
    runner()._freshSendChatIds.clear();
    setError(QStringLiteral("A"), kFailureInvalidKey);
    EXPECT_FALSE(runner()._freshSendChatIds.contains(QStringLiteral("A")));
    // A second chat shows that the mark is kept per chat: C gains it while A stays without.
    assistant().core().ensureTurnSession(QStringLiteral("C"));
    setError(QStringLiteral("C"), QStringLiteral("empty response"));
    EXPECT_TRUE(runner()._freshSendChatIds.contains(QStringLiteral("C")));
    EXPECT_FALSE(runner()._freshSendChatIds.contains(QStringLiteral("A")));
}

TEST_F(RunFailureTest, ACancelPostsOneRouteAndForgetsTheRunWhateverTheGatewaySaid)
{
    const struct {
        const char *name;
        // With both ids set the billing turn route is used and the run route is not. Blank ids
        // count as none, so "  " and " " send no request at all.
        std::optional<QString> billingTurnId;
        std::optional<QString> runId;
        bool answerLate;
        QStringList sent;
        bool freshSend;
    } cases[] = {
        // First: the server lets held replies go for good once released.
        {"LateAnswerMakesTheNextSendFresh", QStringLiteral("T1"), std::nullopt, true, {"/v1/turns/T1/cancel"}, true},
        {"BillingTurnWins", QStringLiteral("T1"), QStringLiteral("run-T"), false, {"/v1/turns/T1/cancel"}, false},
        {"RunRouteWithoutATurn", std::nullopt, QStringLiteral("run-T"), false, {"/v1/runs/run-T/cancel"}, false},
        {"NoIdsSendNothing", QStringLiteral("  "), QStringLiteral(" "), false, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelPaths.clear();
            holdCancels = c.answerLate;
        }
        runner()._freshSendChatIds.clear();
        turn->bindBillingTurnId(c.billingTurnId);
        // Set again for each case, because the cancel in the case before cleared the run id.
        turn->apply(TurnRunAdvanced{.runId = c.runId});
        // Gives the cancel a running tool call to settle; without it the last check of the loop
        // would prove nothing.
        turn->noteToolCallStatus(QStringLiteral("call-1"), QStringLiteral("running"));
        auto out = cancel(QStringLiteral("A"));
        if (c.answerLate) {
            // The request must have reached the server before the clock moves, so that the time
            // passes while its reply is being held.
            ASSERT_TRUE(pumpUntil([&] { return cancelsSent().size() == 1; }));
            clock.advance(3000);
        }
        ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));
        // Comes after the cancel is done. In the late case that shows the cancel finished without
        // an answer; releasing earlier would let the reply through and the next send would not be
        // tested as fresh.
        server.release();
        EXPECT_EQ(cancelsSent(), c.sent);
        EXPECT_EQ(runner()._freshSendChatIds.contains(QStringLiteral("A")), c.freshSend);
        // Holds for every case, including the one whose run id is a single blank and which sends
        // nothing.
        EXPECT_FALSE(turn->record().runId);
        EXPECT_FALSE(turn->hasRunningToolCall());
    }
}

TEST_F(RunFailureTest, ADetachedChatIsNotCancelledAndAnEmptyChatIdCancelsEveryOther)
{
    turn->apply(TurnRunAdvanced{.runId = QStringLiteral("run-T")});
    // Marks the chat as detached directly in the delivery state, so its cancel must send nothing
    // and leave run-T in place.
    assistant().delivery()._detachedCloudRunChatIds.insert(QStringLiteral("A"));
    auto detached = cancel(QStringLiteral("A"));
    ASSERT_TRUE(driveUntil([&] { return detached->done; }, 1000));
    EXPECT_TRUE(cancelsSent().isEmpty());
    EXPECT_EQ(turn->record().runId, QStringLiteral("run-T"));

    const std::shared_ptr<TurnSession> other = assistant().core().ensureTurnSession(QStringLiteral("C"));
    other->pinProjectId(kProjectId);
    other->apply(TurnRunAdvanced{.runId = QStringLiteral("run-C")});
    // The empty id addresses all chats. A is still detached and still has run-T, so C is the one
    // that gets cancelled.
    auto all = cancel(QString());
    ASSERT_TRUE(driveUntil([&] { return all->done; }, 1000));
    // The list was never cleared in this test, so the single entry also proves that neither cancel
    // sent anything for A.
    EXPECT_EQ(cancelsSent(), QStringList{QStringLiteral("/v1/runs/run-C/cancel")});
    EXPECT_FALSE(other->record().runId);
    EXPECT_EQ(turn->record().runId, QStringLiteral("run-T"));
}

TEST_F(RunFailureTest, ABrokenStreamKeepsItsUnfinishedTextAndFailsTheMessageOnlyWhenTheRunEnded)
{
    // Thinking and a tool call, no summary yet: a reply that did not finish.
    firstEvents =
        R"({"events":[{"seq":1,"event":"run","payload":{"runId":"run-T"}},)"
        R"({"seq":2,"event":"message","payload":{"type":"thinking","text":"Reading the screens"}},)"
        R"({"seq":3,"event":"message","payload":{"type":"tool_call","name":"read","status":"completed","call_id":"c1","args":{"path":"lib/main.dart"}}}]})";
    const struct {
        const char *name;
        QByteArray probe;
        // True when the probe reports that the run ended. A run still going and a probe that
        // cannot connect are treated alike: the reply is kept and the user's message is not
        // failed.
        bool failed;
    } cases[] = {
        {"RunFinished", "finished", true},
        {"RunStillGoing", "running", false},
        {"ProbeCannotConnect", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(mutex);
            probeStatus = c.probe;
        }
        // Seeds the cache with the user's message alone, so a stored size of 2 later means exactly
        // one reply was added.
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {user});
        // The cases share chat A, and a finished run leaves it in the dead set. Without these
        // resets the second case would start with the mark it expects to be absent.
        assistant().delivery()._resetTurnFinishGuards(QStringLiteral("A"));
        assistant().delivery()._cloudRunDeadChatIds.clear();
        assistant().promptQueues()._unblockPromptQueueDrain(QStringLiteral("A"));
        // Fetched again after the previous turn ended, so the fixture's pointer refers to the
        // chat's current session.
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        turn->pinProjectId(kProjectId);
        turn->bindPrompt(user.uid);
        probes = 0;
        // Walks the whole scripted path: the turn is posted, run-T is returned, the first event
        // page is read, a later page fails with 400, and the run is then probed.
        auto out = observe(assistant().turnRunner().startAgentStream(
            QStringLiteral("A"), {AiChatContent::user(user.content)}, {}, kProjectId));
        ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));
        settleWrites();

        const QList<MessageModel> stored =
            AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A")).value_or(QList<MessageModel>());
        // Fatal, because the checks below index the second message.
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(stored.at(1).role, MessageRole::assistant);
        EXPECT_TRUE(stored.at(1).content.contains(QStringLiteral("Reading the screens")));
        // Kept, but not as a success: no rating is offered for it.
        EXPECT_TRUE(assistant().delivery()._feedbackSuppressedMessageIds.contains(stored.at(1).uid));
        // A lower bound, as the number of probe attempts is not what is being tested.
        EXPECT_GE(probes.load(), 1);
        EXPECT_EQ(storedUser().assistantDeliveryStatus == MessageAssistantDeliveryStatus::failed, c.failed);
        EXPECT_EQ(assistant().delivery()._cloudRunDeadChatIds.contains(QStringLiteral("A")), c.failed);
    }
}

// A broken stream ends its turn as the run's end would: the open local
// project's layout is repaired and its files read again before the partial
// reply is kept; a listing that cannot be read is logged under this path.
TEST_F(RunFailureTest, ABrokenStreamRepairsAndReloadsTheOpenProjectBeforeItsReplyIsKept)
{
    const QString misplaced = QStringLiteral("lib/controller/controller_account/account.dart");
    firstEvents =
        R"({"events":[{"seq":1,"event":"run","payload":{"runId":"run-T"}},)"
        R"({"seq":2,"event":"message","payload":{"type":"thinking","text":"Reading the screens"}}]})";
    {
        std::lock_guard<std::mutex> lock(mutex);
        probeStatus = "running";
    }
    world.openProjectTypeId = QStringLiteral("flutter_app");
    world.ide.localDisk = true;
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable" : "listing unreadable");
        QTemporaryDir area;
        ASSERT_TRUE(area.isValid());
        // The second round uses another file name, so a reload that went through despite the
        // failure would give a listing different from the one the first round left.
        const QString kept = readable ? QStringLiteral("lib/main.dart") : QStringLiteral("lib/other.dart");
        for (const QString &path : {misplaced, kept}) {
            QDir().mkpath(QFileInfo(area.filePath(path)).absolutePath());
            // The file closes at the end of each pass, so its content is written out before the
            // turn looks at the disk.
            QFile file(area.filePath(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("class A {}\n");
        }
        world.ide.root = area.path();
        ++world.ide.revision;
        QStringList before;
        for (const FileModel &file : assistant().projectFiles().files())
            before << file.path;
        AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {user});
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        turn->pinProjectId(kProjectId);
        turn->pinProjectRoot(area.path());
        turn->bindPrompt(user.uid);
        // Set after the earlier listing has been taken, so the failure hits the reload during the
        // turn and not the snapshot it is compared with.
        if (!readable)
            world.ide.diskRevisionFailure = QStringLiteral("disk_revision_unreadable");
        logs.clear();
        auto out = observe(assistant().turnRunner().startAgentStream(
            QStringLiteral("A"), {AiChatContent::user(user.content)}, {}, kProjectId));
        ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));
        // Lifted before the files are listed again.
        world.ide.diskRevisionFailure.reset();
        settleWrites();

        const QList<MessageModel> stored =
            AiChatMessageSnapshotCache::instance().peek(QStringLiteral("A")).value_or(QList<MessageModel>());
        ASSERT_EQ(stored.size(), 2);
        EXPECT_TRUE(stored.at(1).content.contains(QStringLiteral("Reading the screens")));
        // Expected in both rounds: the layout repair does not depend on the listing being
        // readable.
        EXPECT_FALSE(QFile::exists(area.filePath(misplaced)));
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: relocated mistaken lib/ layout: ") + misplaced), 1);
        QStringList after;
        for (const FileModel &file : assistant().projectFiles().files())
            after << file.path;
        // A failed reload leaves the previous file list standing instead of emptying it.
        EXPECT_EQ(after, readable ? QStringList{kept} : before);
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._finishCursorTurnAfterStreamTransportFailure "
                                            "reloadDisk: disk_revision_unreadable")),
                  readable ? 0 : 1);
    }
}

TEST_F(RunFailureTest, AnOutOfMemoryFailureOffersALargerMachineOnlyWithTheRootViewMountedAndAProjectOpen)
{
    const struct {
        const char *name;
        bool mounted;
        bool projectOpen;
        // The two middle cases carry the out of memory text as well, so what holds the dialog back
        // there is the missing root view or project. The last one has both but lacks that text.
        QString error;
        bool shown;
    } cases[] = {
        {"out of memory", true, true, QStringLiteral("agent_worker_exited: JavaScript heap out of memory"), true},
        {"not mounted", false, true, QStringLiteral("agent_worker_exited: out of memory"), false},
        {"no project", true, false, QStringLiteral("agent_worker_exited: out of memory"), false},
        {"another failure", true, true, QStringLiteral("agent_worker_exited"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestRootNavigator root;
        if (!c.mounted)
            root.unmount();
        world.openProjectId = c.projectOpen ? std::optional<QString>(kProjectId) : std::nullopt;
        const std::shared_ptr<TurnSession> failing = assistant().core().ensureTurnSession(QStringLiteral("A"));
        failing->pinProjectId(kProjectId);
        AiAssistantCursorStream &stream = runner();
        // Copied so that the closure owns its text and does not refer to the table.
        const QString error = c.error;
        // Calls the failure ending directly inside a turn scope, so no stream has to be started
        // and broken first.
        auto out = observe(assistant().core()._runWithTurn<void>(QStringLiteral("A"), [&stream, error](TurnScope scope) {
            return stream._finishCursorTurnAfterFailure(scope, error, kProjectId);
        }));
        ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));
        // The dialog is looked for a few frames after the turn is done, giving it time to open.
        pumpFrames(3);
        EXPECT_EQ(OrvaneModalRoutes::instance().count(QStringLiteral("ProjectMachineOutOfMemoryDialog")), c.shown ? 1 : 0);
        QWidget *dialog = nullptr;
        for (OrvaneModalRoute *route : OrvaneModalRoutes::instance().open()) {
            if (!dialog)
                dialog = route->findChild<QWidget *>(QStringLiteral("projectMachineOutOfMemoryDialog"));
        }
        // Checks the widget as well as the route count, since a registered route alone would not
        // show that the dialog was built.
        EXPECT_EQ(dialog != nullptr, c.shown);
        if (dialog) {
            // Dismisses the dialog so that the next case, which expects a count of 0, does not
            // find this one still open.
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("machineMemoryNotNow")), Qt::LeftButton);
            pumpFrames(3);
        }
    }
}
