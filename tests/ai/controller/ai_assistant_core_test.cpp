#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/ai/composer/ai_project_coordinator.h"
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/platform/get_storage_helper.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/ai/controller/assistant_environment_fake.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A controller over a test's own environment.
struct CoreTestController {
    FakeAiAssistantEnvironment *environment = nullptr;
    std::unique_ptr<ControllerAiAssistant> controller;

    CoreTestController()
    {
        auto owned = std::make_unique<FakeAiAssistantEnvironment>();
        environment = owned.get();
        controller = std::make_unique<ControllerAiAssistant>(std::move(owned), AiPromptQueueStore::instance(),
                                                             AiTurnBillingIntentStore::local());
    }

    AiAssistantCore &core() { return controller->core(); }
    AiAssistantChat &chat() { return controller->chat(); }
    void select(const QString &chatId) { controller->selectChat(chatId); }
};

const QString coreChatA = QStringLiteral("A");
const QString coreChatB = QStringLiteral("B");

} // namespace

// A chain bound to chat A keeps writing into A's turn, across awaits and in
// the timers it starts, while the user moves to chat B; the screen follows B.
TEST(AiTurnBindingTest, ABindingKeepsItsChatAcrossAwaitsAndTimersWhileTheUserSelectsAnother)
{
    FakeClock clock;
    CoreTestController t;
    AiAssistantCore &core = t.core();
    const auto a = core.ensureTurnSession(coreChatA);
    const auto b = core.ensureTurnSession(coreChatB);
    t.select(coreChatA);

    struct Seen {
        TurnSession *turnBefore = nullptr;
        TurnSession *turnAfter = nullptr;
        TurnSession *uiAfter = nullptr;
        TurnSession *timerTurn = nullptr;
        TurnSession *timerUi = nullptr;
    } seen;
    auto run = observe(core._runWithTurn<void>(coreChatA, [&](TurnScope scope) -> QCoro::Task<void> {
        seen.turnBefore = &core._turn(scope);
        co_await Clock::delay(100);
        seen.turnAfter = &core._turn(scope);
        seen.uiAfter = &core._uiTurn();
        Clock::instance().singleShot(50, [&core, &seen, scope] {
            seen.timerTurn = &core._turn(scope);
            seen.timerUi = &core._uiTurn();
        });
    }));

    t.select(coreChatB);
    clock.advance(100);
    ASSERT_TRUE(run->done);
    EXPECT_FALSE(run->error);
    clock.advance(50);

    EXPECT_EQ(seen.turnBefore, a.get());
    EXPECT_EQ(seen.turnAfter, a.get());
    EXPECT_EQ(seen.uiAfter, b.get());
    EXPECT_EQ(seen.timerTurn, a.get());
    EXPECT_EQ(seen.timerUi, b.get());
    // Outside the chain the shared slot no longer names A.
    EXPECT_EQ(&core._turn(TurnScope::unbound()), b.get());
}

// The shared slot goes back to the chat it named when the binding began,
// unless that chat's session went meanwhile; a failing body passes its error
// on after the slot is restored.
TEST(AiTurnBindingTest, TheSharedSlotIsRestoredOnlyWhileItsChatStillHasASession)
{
    struct Case {
        const char *name;
        bool removeB;
        bool bodyThrows;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"B kept", false, false, coreChatB},
        {"B removed during the await", true, false, std::nullopt},
        {"body fails, B kept", false, true, coreChatB},
        {"body fails, B removed", true, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        CoreTestController t;
        AiAssistantCore &core = t.core();
        core.ensureTurnSession(coreChatB);
        core._boundChatId = coreChatB;

        std::optional<QString> slotInside;
        const bool bodyThrows = c.bodyThrows;
        auto run = observe(core._runWithTurn<int>(coreChatA, [&](TurnScope) -> QCoro::Task<int> {
            slotInside = core._boundChatId;
            co_await Clock::delay(100);
            if (bodyThrows)
                throw std::runtime_error("body failed");
            co_return 7;
        }));
        if (c.removeB)
            core._removeTurnSession(coreChatB);
        clock.advance(100);

        ASSERT_TRUE(run->done);
        EXPECT_EQ(slotInside, std::optional<QString>(coreChatA));
        EXPECT_EQ(core._boundChatId, c.expected);
        EXPECT_EQ(bool(run->error), c.bodyThrows);
        if (!c.bodyThrows) {
            EXPECT_EQ(run->value, std::optional<int>(7));
        }
    }
}

// A chain whose chat's session was removed while it awaited must not fall
// back to the selected chat: it keeps its own session, and a newer session
// of its own chat takes over once there is one.
TEST(AiTurnBindingTest, ARemovedSessionNeverSendsTheChainIntoAnotherChat)
{
    FakeClock clock;
    CoreTestController t;
    AiAssistantCore &core = t.core();
    const auto a = core.ensureTurnSession(coreChatA);
    const auto b = core.ensureTurnSession(coreChatB);
    t.select(coreChatB);

    TurnSession *afterRemoval = nullptr;
    TurnSession *afterRecreation = nullptr;
    auto run = observe(core._runWithTurn<void>(coreChatA, [&](TurnScope scope) -> QCoro::Task<void> {
        co_await Clock::delay(100);
        afterRemoval = &core._turn(scope);
        core._setIsStreaming(scope, true);
        core._setComposerError(scope, QStringLiteral("The run failed."));
        co_await Clock::delay(100);
        afterRecreation = &core._turn(scope);
    }));

    core._removeTurnSession(coreChatA);
    clock.advance(100);
    EXPECT_EQ(afterRemoval, a.get());
    EXPECT_TRUE(a->record().isStreaming);
    EXPECT_EQ(a->record().composerError, std::optional<QString>(QStringLiteral("The run failed.")));
    EXPECT_FALSE(b->record().isStreaming);
    EXPECT_FALSE(b->record().composerError.has_value());
    EXPECT_FALSE(core.defaultTurn().record().composerError.has_value());
    EXPECT_FALSE(core.turnSession(coreChatA)) << "the chain must not bring the removed session back";

    const auto newer = core.ensureTurnSession(coreChatA);
    clock.advance(100);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(afterRecreation, newer.get());
}

// Without a chat there is nothing to bind: the body runs on the unbound
// scope and the shared slot stays as it was.
TEST(AiTurnBindingTest, AnEmptyChatIdBindsNothing)
{
    CoreTestController t;
    AiAssistantCore &core = t.core();
    core._boundChatId = coreChatB;
    bool bound = true;
    core._runWithTurnSync(QString(), [&](const TurnScope &scope) { bound = scope.isBound(); });
    EXPECT_FALSE(bound);
    EXPECT_EQ(core._boundChatId, std::optional<QString>(coreChatB));
    EXPECT_TRUE(core.turnSessions().empty());
    EXPECT_FALSE(core.turnSession(QString()));
    EXPECT_FALSE(core.ensureTurnSession(QString()));
    EXPECT_FALSE(core.isTurnBusy(QString()));
    EXPECT_FALSE(core.isUserAbortedTurn(QString()));
    EXPECT_FALSE(core._messagesPathForChat(QString()).has_value());
}

// Any number of coalesced notifications within one event notify once, right
// after it; an immediate one notifies at once and does not swallow the
// coalesced one already queued.
TEST(AiAssistantCoreTest, CoalescedNotificationsNotifyOncePerEvent)
{
    CoreTestController t;
    AiAssistantCore &core = t.core();
    QSignalSpy changed(t.controller.get(), &ChangeNotifier::changed);

    core._notifyUi();
    core._notifyUi();
    EXPECT_EQ(changed.count(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(changed.count(), 1);

    core._notifyUi();
    core._notifyUiImmediate();
    EXPECT_EQ(changed.count(), 2);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(changed.count(), 3);
}

// A chat whose only work left is its billing settlement is not running, but
// keeps the controller busy.
TEST(AiAssistantCoreTest, ASettlementOnlySessionIsBusyButNotRunning)
{
    CoreTestController t;
    AiAssistantCore &core = t.core();
    t.select(coreChatA);
    core.ensureTurnSession(coreChatA)->markBillingSettlementPending();

    EXPECT_FALSE(core.isSelectedChatTurnBusy());
    EXPECT_FALSE(core.isSelectedChatTurnFinishing());
    EXPECT_FALSE(core.anyAgentWorkBusy());
    EXPECT_TRUE(core.anyTurnBusy());
    EXPECT_TRUE(core.hasPendingChatTurnWork());
    EXPECT_TRUE(core.isTurnBusy(coreChatA));
    EXPECT_FALSE(core.isTurnBusy(coreChatB));

    core.ensureTurnSession(coreChatA)->setActiveTurn(true);
    EXPECT_TRUE(core.isSelectedChatTurnBusy());
    EXPECT_TRUE(core.isSelectedChatTurnFinishing()) << "active but not streaming";
}

// The user may change the project's files only with an open project, a
// signed-in user and an edit lock that grants edit rights.
TEST(AiAssistantCoreTest, TheWorkspaceMayBeChangedOnlyWithAnEditLock)
{
    struct Case {
        const char *name;
        std::optional<QString> project;
        QString user;
        std::optional<QString> member;
        ProjectRole role;
        bool support;
        bool expected;
    };
    const std::optional<QString> p = QStringLiteral("P");
    const std::optional<QString> u = QStringLiteral("u1");
    const Case cases[] = {
        {"owner", p, *u, u, ProjectRole::owner, false, true},
        {"editor", p, *u, u, ProjectRole::edit, false, true},
        {"viewer", p, *u, u, ProjectRole::view, false, false},
        {"viewer in a support session", p, *u, u, ProjectRole::view, true, true},
        {"no lock", p, *u, std::nullopt, ProjectRole::owner, false, false},
        {"empty lock member", p, *u, QString(), ProjectRole::owner, false, false},
        {"no project", std::nullopt, *u, u, ProjectRole::owner, false, false},
        {"nobody signed in", p, QString(), u, ProjectRole::owner, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoreTestController t;
        t.environment->projectId = c.project;
        t.environment->userId = c.user;
        t.environment->idePort.lockMemberId = c.member;
        t.environment->idePort.lockRole = c.role;
        t.environment->idePort.lockSupport = c.support;
        EXPECT_EQ(t.controller->canMutateProjectWorkspace(), c.expected);
    }
}

// A turn stays with the project it started in: its messages are stored there
// after the user opened another project.
TEST(AiAssistantCoreTest, MessagesPathsFollowTheProjectATurnIsPinnedTo)
{
    CoreTestController t;
    AiAssistantCore &core = t.core();
    t.environment->projectId = QStringLiteral("Q");
    core.ensureTurnSession(QStringLiteral("pinned"))->pinProjectId(QStringLiteral(" P "));
    core.ensureTurnSession(QStringLiteral("here"))->pinProjectId(QStringLiteral("Q"));

    EXPECT_EQ(core._chatsPath(), QStringLiteral("Projects/Q/Chats"));
    EXPECT_EQ(core._messagesPathForChat(QStringLiteral("pinned")),
              std::optional<QString>(QStringLiteral("Projects/P/Chats/pinned/Messages")));
    EXPECT_EQ(core._messagesPathForChat(QStringLiteral("here")),
              std::optional<QString>(QStringLiteral("Projects/Q/Chats/here/Messages")));
    EXPECT_EQ(core._messagesPathForChat(QStringLiteral("plain")),
              std::optional<QString>(QStringLiteral("Projects/Q/Chats/plain/Messages")));
    t.select(QStringLiteral("pinned"));
    EXPECT_EQ(core._messagesPath(), QStringLiteral("Projects/P/Chats/pinned/Messages"));

    t.environment->projectId.reset();
    t.select(QStringLiteral("plain"));
    EXPECT_EQ(core._chatsPath(), QString());
    EXPECT_FALSE(core._messagesPathForChat(QStringLiteral("plain")).has_value());
    EXPECT_FALSE(core._activeMessagesPath().has_value());
    EXPECT_EQ(core._messagesPath(), QString());
}

// Paths under the composer's project root become project-relative, whatever
// the separators; paths outside it (a sibling with a longer name included) do
// not.
TEST(AiAssistantCoreTest, ProjectRelativePathsStayInsideTheRoot)
{
    CoreTestController t;
    t.environment->idePort.root = QStringLiteral(" C:\\p\\app ");
    const struct {
        const char *path;
        std::optional<QString> expected;
    } cases[] = {
        {"C:/p/app", QString()},
        {"C:/p/app/", QString()},
        {"C:\\p\\app\\lib\\main", QStringLiteral("lib/main")},
        {"C:/p/application/x", std::nullopt},
        {"D:/p/app/x", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(t.core()._projectRelativePath(QString::fromLatin1(c.path)), c.expected);
    }
    t.environment->idePort.root = QStringLiteral("  ");
    EXPECT_FALSE(t.core()._projectRelativePath(QStringLiteral("C:/p/app/x")).has_value());
    t.environment->idePort.root.reset();
    EXPECT_FALSE(t.core()._projectRelativePath(QStringLiteral("C:/p/app/x")).has_value());
}

// Composer errors and log lines never carry a credential; with neither a
// bound nor a selected chat an error is dropped and only a clear gets through.
TEST(AiAssistantCoreTest, ComposerErrorsAndLogLinesAreMasked)
{
    LogCapture logs;
    CoreTestController t;
    AiAssistantCore &core = t.core();
    const QString secret = QStringLiteral("rt_9f8e7d6c5b4a");
    const QString failure = QStringLiteral("POST /v1/runs failed: {\"runToken\": \"") + secret + QStringLiteral("\"}");

    core.defaultTurn().showComposerError(QStringLiteral("old"));
    core._setComposerError(TurnScope::unbound(), failure);
    EXPECT_EQ(core.defaultTurn().record().composerError, std::optional<QString>(QStringLiteral("old")));
    core._setComposerError(TurnScope::unbound(), std::nullopt);
    EXPECT_FALSE(core.defaultTurn().record().composerError.has_value());

    t.select(coreChatA);
    const auto a = core.ensureTurnSession(coreChatA);
    core._setComposerError(TurnScope::unbound(), failure);
    core._setComposerErrorRaw(TurnScope::unbound(), failure);
    AiAssistantCore::logFailure(QStringLiteral("sendPrompt"), failure);
    ASSERT_TRUE(a->record().composerError.has_value());
    EXPECT_FALSE(a->record().composerError->contains(secret)) << a->record().composerError->toStdString();
    EXPECT_FALSE(a->record().composerErrorRaw->contains(secret));
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant.sendPrompt: ")));
    EXPECT_FALSE(logs.contains(secret));
    EXPECT_EQ(t.controller->composerError(), a->record().composerError);

    QSignalSpy changed(t.controller.get(), &ChangeNotifier::changed);
    t.controller->clearComposerError();
    EXPECT_FALSE(a->record().composerError.has_value());
    EXPECT_FALSE(a->record().composerErrorRaw.has_value());
    EXPECT_EQ(changed.count(), 1);
    t.controller->clearComposerError();
    EXPECT_EQ(changed.count(), 1) << "nothing to clear, nothing to notify";
}

// With no session to reach, streaming cannot be switched on, and switching
// it off always reaches the default session.
TEST(AiAssistantCoreTest, TheDefaultSessionOnlyEverStopsStreaming)
{
    CoreTestController t;
    AiAssistantCore &core = t.core();
    EXPECT_EQ(&core._turn(TurnScope::unbound()), &core.defaultTurn());
    core._setIsStreaming(TurnScope::unbound(), true);
    EXPECT_FALSE(core.defaultTurn().record().isStreaming);
    core.defaultTurn().setStreaming(true);
    core._setIsStreaming(TurnScope::unbound(), false);
    EXPECT_FALSE(core.defaultTurn().record().isStreaming);

    core._setStreamingChatId(TurnScope::unbound(), coreChatA);
    EXPECT_EQ(core._streamingChatId(TurnScope::unbound()), std::optional<QString>(coreChatA));
    core.ensureTurnSession(coreChatB)->setActiveTurn(true);
    core._setActiveTurnChatId(TurnScope::unbound(), coreChatA);
    EXPECT_TRUE(core.turnSession(coreChatA)->record().isActiveTurn);
    EXPECT_FALSE(core.turnSession(coreChatB)->record().isActiveTurn);
    EXPECT_EQ(core._activeTurnChatId(TurnScope::unbound()), std::optional<QString>(coreChatA));
}

// The screen gets to paint before the caller goes on: the frame waits for
// the zero delay first, then for the next drawn frame.
TEST(AiAssistantCoreTest, YieldingWaitsForTheNextFrame)
{
    FakeClock clock;
    AfterFrame::pump();
    auto yielded = observe(AiAssistantCore::_yieldUiFrame());
    AfterFrame::pump();
    EXPECT_FALSE(yielded->done) << "the zero delay comes first";
    clock.advance(0);
    AfterFrame::pump();
    EXPECT_TRUE(yielded->done);
    EXPECT_EQ(AfterFrame::pendingCount(), 0);
}

// The newest reply of the visible transcript, none without one.
TEST(AiAssistantCoreTest, TheLatestAssistantReplyIsFoundFromTheEnd)
{
    CoreTestController t;
    AiAssistantTranscript &transcript = t.controller->transcript();
    const auto message = [](const char *id, MessageRole role) {
        MessageModel m;
        m.uid = QString::fromLatin1(id);
        m.role = role;
        return m;
    };
    AiChatMessageSnapshotCache::instance().put(coreChatA, {message("u1", MessageRole::user)});
    AiChatMessageSnapshotCache::instance().put(
        coreChatB, {message("u1", MessageRole::user), message("a1", MessageRole::assistant),
                    message("a2", MessageRole::assistant), message("u2", MessageRole::user)});
    t.select(coreChatA);
    ASSERT_EQ(transcript.messages().size(), 1);
    EXPECT_FALSE(t.controller->latestAssistantMessageId().has_value());
    t.select(coreChatB);
    ASSERT_EQ(transcript.messages().size(), 4);
    EXPECT_EQ(t.controller->latestAssistantMessageId(), std::optional<QString>(QStringLiteral("a2")));
    AiChatMessageSnapshotCache::instance().remove(coreChatA);
    AiChatMessageSnapshotCache::instance().remove(coreChatB);
}

// The deferred save after a turn waits while the visible project still has
// turn work, and then shares once; a turn of another project does not hold it.
TEST(AiAssistantCoreTest, TheProjectCoordinatorWaitsForTheVisibleProjectsTurns)
{
    int shares = 0;
    AiProjectCoordinator::install({[] { return true; }, [&shares]() -> QCoro::Task<std::optional<QString>> {
                                       ++shares;
                                       co_return std::nullopt;
                                   }});
    CoreTestController t;
    AiAssistantCore &core = t.core();
    t.environment->projectId = QStringLiteral("P");
    const auto a = core.ensureTurnSession(coreChatA);
    a->pinProjectId(QStringLiteral("P"));
    a->markBillingSettlementPending();
    const auto b = core.ensureTurnSession(coreChatB);
    b->pinProjectId(QStringLiteral("Q"));
    b->setStreaming(true);

    AiProjectCoordinator &engine = core._engine();
    EXPECT_EQ(&engine, &core._engine()) << "created once";
    engine.saveCoordinator().queueGitStatusRefresh();
    runTask(engine.saveCoordinator().maybeFlush());
    EXPECT_EQ(shares, 0);
    a->clearBillingSettlementPending();
    runTask(engine.saveCoordinator().maybeFlush());
    EXPECT_EQ(shares, 1);
    AiProjectCoordinator::install({});
}

// Tabs restored from local storage wait for their chats; closing every tab
// is remembered for the open project and forgotten when a tab opens again.
TEST(AiAssistantChatTest, TabsWaitForTheirChatsAndAllTabsClosedIsRemembered)
{
    QTemporaryDir dir;
    GetStorageHelper storage;
    runTask(storage.initAt(dir.path()));
    auto owned = std::make_unique<FakeAiAssistantEnvironment>();
    FakeAiAssistantEnvironment &environment = *owned;
    ControllerAiAssistant controller(std::move(owned), AiPromptQueueStore::instance(),
                                     AiTurnBillingIntentStore::local(), storage);
    AiAssistantChat &chat = controller.chat();
    environment.projectId = QStringLiteral("P");

    EXPECT_FALSE(chat._hasPersistedOpenTabsPendingHydration());
    chat._openChatTabIds = {coreChatB, coreChatA};
    EXPECT_TRUE(chat._hasPersistedOpenTabsPendingHydration());
    ChatSessionModel a;
    a.uid = coreChatA;
    chat._chats = {a};
    EXPECT_FALSE(chat._hasPersistedOpenTabsPendingHydration());
    ASSERT_EQ(chat.openChatTabs().size(), 1);
    EXPECT_EQ(chat.openChatTabs().first().uid, coreChatA);

    const QString key = QStringLiteral("ControllerAiAssistant._storageAllTabsClosedPrefixP");
    // The write runs right after the current event.
    chat._markAllOpenTabsClosed(true);
    EXPECT_FALSE(storage.getByKey(key).isValid());
    QCoreApplication::processEvents();
    EXPECT_EQ(storage.getByKey(key), QVariant(true));
    chat._markAllOpenTabsClosed(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(storage.getByKey(key).isValid());
}
