#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/panel/ai_agent_mode_switch_toast.h"
#include "app/ai/panel/ai_assistant_message_actions.h"
#include "app/ai/panel/ai_cached_message_content_widget.h"
#include "app/ai/panel/ai_completed_assistant_message.h"
#include "app/ai/panel/ai_interrupted_turn_recovery_inline_row.h"
#include "app/ai/panel/ai_message_action_button.h"
#include "app/ai/panel/ai_user_chat_message.h"
#include "app/ai/panel/ai_user_message_content.h"
#include "app/ui/orvane_colors.h"
#include "tests/ai/controller/chat_sessions_fixture.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/task_runner.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kRecoveryChat = QStringLiteral("chat-recovery");
// A reply whose thinking was still open when the run ended.
const QString kCutOffReply = QStringLiteral("```orvane-thinking\nLooking at the router first");

QStringList recoveryButtonLabels(const AiAssistantMessageActions &row)
{
    QStringList labels;
    for (const AiMessageActionButton *button : row.buttons())
        labels << button->label();
    return labels;
}

// A finished reply's row: no failure line, only the actions every reply has.
void expectNoOffer(const AiAssistantMessageActions &row)
{
    EXPECT_EQ(row.errorRow(), nullptr);
    QStringList labels = recoveryButtonLabels(row);
    labels.removeAll(QStringLiteral("Delete message"));
    EXPECT_EQ(labels, QStringList({QStringLiteral("Copy response"), QStringLiteral("Exclude from AI context"),
                                   QStringLiteral("Fork chat from here")}));
}

QCoro::Task<AiStreamDisplayParseResult> parseOnTheUiLoop(AiStreamDisplayParseRequest request)
{
    co_return parseAiChatDisplayForStream(request);
}

// While it lives, the shared display cache parses on the UI loop: a row's
// parse lands with the frames the test draws, not whenever a worker gets
// its turn on a loaded machine. The worker is back afterwards.
class SharedParsesOnTheUiLoop {
public:
    SharedParsesOnTheUiLoop() { install(); }
    ~SharedParsesOnTheUiLoop() { AiMessageDisplayCache::instance().setParseRunner({}); }
    SharedParsesOnTheUiLoop(const SharedParsesOnTheUiLoop &) = delete;
    SharedParsesOnTheUiLoop &operator=(const SharedParsesOnTheUiLoop &) = delete;

    static void install() { AiMessageDisplayCache::instance().setParseRunner(&parseOnTheUiLoop); }
};

// The assistant over a transcript the test sets, with stored replies drawn
// by the same row the transcript uses.
class CompletedReplyRecoveryTest : public AssistantFixture {
protected:
    CompletedReplyRecoveryTest()
    {
        makeController();
        selectChat(assistant(), kRecoveryChat);
    }

    SharedParsesOnTheUiLoop parses;

    static MessageModel prompt(const QString &id, bool failed = false)
    {
        MessageModel message = chatMessage(id, MessageRole::user, QStringLiteral("Add a login screen"), kRecoveryChat);
        if (failed)
            message.assistantDeliveryStatus = MessageAssistantDeliveryStatus::failed;
        return message;
    }
    // As a user's stop leaves the prompt of the reply it cut off.
    static MessageModel stoppedPrompt(const QString &id)
    {
        MessageModel message = prompt(id);
        message.assistantStopReason = QStringLiteral("Stopped.");
        return message;
    }
    static MessageModel reply(const QString &id, const QString &text)
    {
        return chatMessage(id, MessageRole::assistant, text, kRecoveryChat);
    }

    void showTranscript(const QList<MessageModel> &messages, const std::optional<QString> &errorOfU1 = std::nullopt)
    {
        AiAssistantTranscript &transcript = assistant().transcript();
        transcript._messages = messages;
        ++transcript._transcriptRevision;
        if (errorOfU1)
            assistant().delivery()._deliveryErrorsByUserMessageId.insert(QStringLiteral("u1"), *errorOfU1);
        assistant().notifyListeners();
    }

    // The row of the reply, once its display record resolved and its
    // action row stands.
    AiAssistantMessageActions *actionsOf(AiCompletedAssistantMessage &row)
    {
        row.resize(420, 300);
        row.show();
        const bool built = driveUntil([&] { return row.findChild<AiAssistantMessageActions *>() != nullptr; }, 100);
        EXPECT_TRUE(built);
        return row.findChild<AiAssistantMessageActions *>();
    }
};

} // namespace

TEST_F(CompletedReplyRecoveryTest, TheActionRowCarriesTheOfferOfItsTurn)
{
    struct Case {
        const char *what;
        QList<MessageModel> transcript;
        std::optional<QString> error;
        QStringList buttons;
        // The line above the buttons, none when absent.
        std::optional<QString> errorLine;
    };
    const QStringList plain = {QStringLiteral("Copy response"), QStringLiteral("Exclude from AI context"),
                               QStringLiteral("Fork chat from here")};
    const QList<Case> cases = {
        // The display cache keeps the fuller record of a message id when a
        // thinner text comes under it: once "Done." was drawn, the cut-off
        // reply's cached record reads as finished; the offer follows its text.
        {"a finished reply", {prompt("u1"), reply("r1", QStringLiteral("Done."))}, std::nullopt, plain,
         std::nullopt},
        {"a cut-off reply, then a later user turn",
         {prompt("u1"), reply("r1", kCutOffReply), prompt("u2")}, std::nullopt, plain, std::nullopt},
        {"a cut-off reply with an empty error", {prompt("u1"), reply("r1", kCutOffReply)}, std::nullopt,
         QStringList{QStringLiteral("Continue")} + plain, AiInterruptedTurnRecovery::kFailedSentence},
        // A user's stop keeps its prompt answered: the cut-off reply tells
        // the stop, not a failure.
        {"a cut-off reply a stop left", {prompt("u1"), reply("r1", kCutOffReply)}, QStringLiteral("Stopped."),
         QStringList{QStringLiteral("Continue")} + plain, QStringLiteral("Stopped.")},
        // After a restart memory holds no reason; the prompt kept the stop's.
        {"a cut-off reply a stop left, read back", {stoppedPrompt("u1"), reply("r1", kCutOffReply)}, std::nullopt,
         QStringList{QStringLiteral("Continue")} + plain, QStringLiteral("Stopped.")},
        {"a recoverable failure", {prompt("u1", true), reply("r1", QStringLiteral("Done."))},
         QStringLiteral("connection reset"), QStringList{QStringLiteral("Retry")} + plain, std::nullopt},
        {"a failure the chat cannot resolve", {prompt("u1", true), reply("r1", QStringLiteral("Done."))},
         QStringLiteral("rate limit reached"), QStringList{QStringLiteral("Retry")} + plain,
         QStringLiteral("rate limit reached")},
        {"an out-of-memory failure", {prompt("u1", true), reply("r1", QStringLiteral("Done."))},
         QStringLiteral("JavaScript heap out of memory"),
         QStringList{QStringLiteral("Change machine"), QStringLiteral("Retry")} + plain, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        assistant().delivery()._deliveryErrorsByUserMessageId.clear();
        showTranscript(c.transcript, c.error);
        AiCompletedAssistantMessage row(assistant(), c.transcript.at(1));
        AiAssistantMessageActions *actions = actionsOf(row);
        ASSERT_NE(actions, nullptr);
        const MessageModel &shown = c.transcript.at(1);
        ASSERT_TRUE(driveUntil(
            [&] { return AiCachedMessageContentWidget::peekShared(assistant(), shown, shown.content).has_value(); },
            100));
        test::renderIfAsked(&row, QStringLiteral("reply_recovery_") + QString::number(&c - cases.data()));
        // Delete needs a turn the user may delete; it is not what this checks.
        QStringList labels = recoveryButtonLabels(*actions);
        labels.removeAll(QStringLiteral("Delete message"));
        EXPECT_EQ(labels, c.buttons);
        if (!c.errorLine) {
            EXPECT_EQ(actions->errorRow(), nullptr);
            continue;
        }
        ASSERT_NE(actions->errorRow(), nullptr);
        QLabel *line = actions->errorRow()->detailLabel();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), *c.errorLine);
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor::fromRgba(OrvaneColors::red));
        // The line only explains: its buttons are the row's.
        EXPECT_EQ(actions->errorRow()->primaryButton(), nullptr);
        EXPECT_EQ(actions->errorRow()->changeMachineButton(), nullptr);
    }
}

TEST_F(CompletedReplyRecoveryTest, AnInstantReplyIsNoCutOffWhateverItRepeatedOfTheWorkLog)
{
    // As an earlier version stored it: the work log it repeated was cut
    // inside a block, so its drawn record has no prose after the log.
    const QString stored = QStringLiteral(
        "`Ten` doesn't read as a real request — likely a stray keystroke or a message that didn't finish.\n\n"
        "```orvane-thinking\nReading the entry point to see where the greeting is built.\nduration_ms: 719```\n\n"
        "```orvane-activity\n<!-- orvane-cursor-explore -->\nexplore: lib/main.dart\n```…\n\nWhat do you want next?");
    showTranscript({prompt("u1"), reply("r1", stored)});
    const MessageModel shown = assistant().transcript()._messages.at(1);
    {
        // The list drew the reply before (or the restore prefetched it):
        // its record is cached when the row is built again.
        AiCompletedAssistantMessage before(assistant(), shown);
        ASSERT_TRUE(driveUntil(
            [&] { return AiCachedMessageContentWidget::peekShared(assistant(), shown, shown.content).has_value(); },
            100));
    }
    AiCompletedAssistantMessage row(assistant(), shown);
    AiAssistantMessageActions *actions = actionsOf(row);
    ASSERT_NE(actions, nullptr);
    expectNoOffer(*actions);
}

TEST_F(CompletedReplyRecoveryTest, AFinishedReplyWhoseParseStillRunsIsNoCutOff)
{
    // After a restart the list asks for every reply's parse at once; a reply
    // of the agent's work gets a placeholder meanwhile, which knows neither
    // its question nor its closing prose. A row built then judges the reply
    // by its text, not by the placeholder.
    const QString finished = QStringLiteral(
        "```orvane-thinking\nPlanning the form.\n```\n\n"
        "```orvane-question\n{\"id\":\"methods\",\"prompt\":\"Which ways to sign in?\","
        "\"options\":[\"E-mail\",\"Both\"]}\n```\n"
        "Say the word and I will connect the form next.");
    struct HeldParse {
        AiStreamDisplayParseRequest request;
        std::shared_ptr<QPromise<AiStreamDisplayParseResult>> promise;
    };
    std::vector<HeldParse> held;
    const auto finishHeld = [&held] {
        for (HeldParse &parse : held) {
            if (parse.promise->future().isFinished())
                continue;
            parse.promise->addResult(parseAiChatDisplayForStream(parse.request));
            parse.promise->finish();
        }
    };
    AiMessageDisplayCache &cache = AiMessageDisplayCache::instance();
    cache.setParseRunner([&held](AiStreamDisplayParseRequest request) {
        auto promise = std::make_shared<QPromise<AiStreamDisplayParseResult>>();
        promise->start();
        held.push_back({request, promise});
        return [](QFuture<AiStreamDisplayParseResult> future) -> QCoro::Task<AiStreamDisplayParseResult> {
            co_return co_await future;
        }(promise->future());
    });
    // The held parses end after the runner is put back: a parse they let
    // start would otherwise be held for good and keep its place among the
    // cache's running parses.
    const auto restore = qScopeGuard([&] {
        SharedParsesOnTheUiLoop::install();
        finishHeld();
        test::processEvents();
    });

    const MessageModel shown = reply(QStringLiteral("r-parsing"), finished);
    showTranscript({prompt("u1"), shown});
    cache.prefetch({}, {}, shown.uid, std::nullopt, shown.content);
    ASSERT_TRUE(cache.peek(shown.uid, shown.content).has_value()) << "the placeholder stands while the parse runs";
    AiCompletedAssistantMessage row(assistant(), shown);
    finishHeld();
    AiAssistantMessageActions *actions = actionsOf(row);
    ASSERT_NE(actions, nullptr);
    expectNoOffer(*actions);
}

TEST_F(CompletedReplyRecoveryTest, ARecoverableFailureIsGreyUnderItsPromptAndSilentAboveTheActions)
{
    showTranscript({prompt("u1", true), reply("r1", QStringLiteral("Done."))}, QStringLiteral("connection reset"));
    AiCompletedAssistantMessage replyRow(assistant(), assistant().transcript()._messages.at(1));
    AiAssistantMessageActions *actions = actionsOf(replyRow);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->errorRow(), nullptr);
    ASSERT_NE(actions->primaryButton(), nullptr);
    EXPECT_EQ(actions->primaryButton()->label(), QStringLiteral("Retry"));

    // Without a reply the prompt carries the failure itself.
    showTranscript({prompt("u1", true)}, QStringLiteral("connection reset"));
    AiUserChatMessage promptRow(assistant(), assistant().transcript()._messages.at(0));
    promptRow.resize(420, 200);
    promptRow.show();
    test::renderIfAsked(&promptRow, QStringLiteral("prompt_recoverable_failure"));
    auto *content = promptRow.findChild<AiUserMessageContent *>();
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->recoveryRow(), nullptr);
    QLabel *line = content->recoveryRow()->detailLabel();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("connection reset"));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), AiInterruptedTurnRecoveryInlineRow::detailColor(true));
    EXPECT_NE(AiInterruptedTurnRecoveryInlineRow::detailColor(true), QColor::fromRgba(OrvaneColors::red));
}

TEST_F(CompletedReplyRecoveryTest, TheRowRedrawsOnlyWhenWhatItWatchesChanges)
{
    showTranscript({prompt("u1"), reply("r1", kCutOffReply)});
    AiCompletedAssistantMessage row(assistant(), assistant().transcript()._messages.at(1));
    ASSERT_NE(actionsOf(row), nullptr);
    const int before = row.rebuilds();
    assistant().notifyListeners();
    EXPECT_EQ(row.rebuilds(), before);
    ASSERT_NE(row.findChild<AiAssistantMessageActions *>()->primaryButton(), nullptr);

    // A later user turn takes the offer away in place.
    QList<MessageModel> later = assistant().transcript()._messages;
    later << prompt("u2");
    showTranscript(later);
    EXPECT_EQ(row.rebuilds(), before + 1);
    ASSERT_TRUE(driveUntil(
        [&] {
            auto *actions = row.findChild<AiAssistantMessageActions *>();
            return actions && !actions->primaryButton();
        },
        100));
    EXPECT_EQ(row.findChild<AiAssistantMessageActions *>()->errorRow(), nullptr);
}

// ---- Fork feedback -------------------------------------------------------------------

class ForkFeedbackTest : public ChatSessionsFixture {};

TEST_F(ForkFeedbackTest, APressWhileForkedDoesNothing)
{
    putChat(QStringLiteral("A"), 3000);
    bindFresh(assistant());
    assistant().selectChat(QStringLiteral("A"));
    pumpFrames();
    const QString a = QStringLiteral("A");
    MessageModel first = chatMessage(QStringLiteral("m1"), MessageRole::user, QStringLiteral("Make a game"), a);
    MessageModel second = chatMessage(QStringLiteral("m2"), MessageRole::assistant, QStringLiteral("Here it is"), a);
    first.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1000000);
    second.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(2000000);
    assistant().transcript()._messages = {first, second};

    AiAssistantMessageActions::Inputs inputs;
    inputs.messageId = QStringLiteral("m2");
    inputs.content = second.content;
    inputs.createdAt = second.createdAt;
    AiAssistantMessageActions row(&assistant(), inputs);
    row.show();
    const qsizetype chatsBefore = chats()._chats.size();
    QTest::mouseClick(row.forkButton(), Qt::LeftButton);
    ASSERT_TRUE(driveUntil([&] { return row.isForked(); }, 100));
    settle();
    EXPECT_EQ(chats()._chats.size(), chatsBefore + 1);
    EXPECT_EQ(row.forkButton()->label(), QStringLiteral("Forked"));

    // Back on A, whose transcript holds m2 again, a fork would run: only
    // the feedback keeps the second press from it.
    const auto backOnA = [&] {
        assistant().selectChat(a);
        pumpFrames();
        assistant().transcript()._messages = {first, second};
    };
    backOnA();
    QTest::mouseClick(row.forkButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(chats()._chats.size(), chatsBefore + 1);

    clock.advance(AiAssistantMessageActions::feedbackMs);
    EXPECT_FALSE(row.isForked());
    EXPECT_EQ(row.forkButton()->label(), QStringLiteral("Fork chat from here"));
    backOnA();
    QTest::mouseClick(row.forkButton(), Qt::LeftButton);
    ASSERT_TRUE(driveUntil([&] { return row.isForked(); }, 100));
    settle();
    EXPECT_EQ(chats()._chats.size(), chatsBefore + 2);
}

// ---- The agent mode notice -----------------------------------------------------------

class ModeSwitchToastTest : public AssistantFixture {
protected:
    ModeSwitchToastTest() { makeController(); }

    // The widget a click at the toast's centre would reach.
    QWidget *underToastCentre(QWidget &host, const AiAgentModeSwitchToast &toast)
    {
        return host.childAt(toast.restingGeometry().center());
    }
    static bool isPartOf(QWidget *widget, QWidget *toast)
    {
        return widget && (widget == toast || toast->isAncestorOf(widget));
    }
};

TEST_F(ModeSwitchToastTest, TheNoticeSlidesInAndOutAndTakesNoClickWhileHidden)
{
    QWidget host;
    host.resize(400, 600);
    auto *below = new QWidget(&host);
    below->setGeometry(host.rect());
    auto *toast = new AiAgentModeSwitchToast(assistant(), &host);
    toast->placeIn(host.rect());
    host.show();
    const QRect resting = toast->restingGeometry();
    // 12 from each side, 52 above the bottom (the pill inside its shadow).
    const int shadow = AiAgentModeSwitchToast::shadowMargin;
    EXPECT_EQ(resting.left(), 12 - shadow);
    EXPECT_EQ(resting.right(), 400 - 12 + shadow - 1);
    EXPECT_EQ(resting.bottom(), 600 - 52 + shadow - 1);
    EXPECT_FALSE(toast->isVisible());
    EXPECT_EQ(underToastCentre(host, *toast), below);

    assistant().chat()._showEffectiveModeNotice(true, AiAgentMode::agent, AiAgentMode::plan, false);
    assistant().notifyListeners();
    EXPECT_TRUE(toast->isShown());
    EXPECT_EQ(toast->textLabel()->text(), QStringLiteral("Auto → Plan"));
    EXPECT_EQ(toast->textLabel()->textFormat(), Qt::PlainText);
    clock.advance(AiAgentModeSwitchToast::transitionMs / 2);
    EXPECT_GT(toast->geometry().top(), resting.top());
    clock.advance(AiAgentModeSwitchToast::transitionMs / 2);
    EXPECT_DOUBLE_EQ(toast->transition(), 1.0);
    EXPECT_EQ(toast->geometry(), resting);
    EXPECT_TRUE(isPartOf(underToastCentre(host, *toast), toast));
    test::renderIfAsked(&host, QStringLiteral("mode_switch_toast"));

    // The assistant clears its notice after three seconds: the pill leaves,
    // and lets clicks through from the first moment.
    clock.advance(3000 - AiAgentModeSwitchToast::transitionMs);
    EXPECT_FALSE(toast->isShown());
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->textLabel()->text(), QStringLiteral("Auto → Plan"));
    EXPECT_EQ(underToastCentre(host, *toast), below);
    clock.advance(AiAgentModeSwitchToast::transitionMs / 2);
    EXPECT_GT(toast->geometry().top(), resting.top());
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(toast->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_LT(fade->opacity(), 1.0);
    EXPECT_GT(fade->opacity(), 0.0);
    clock.advance(AiAgentModeSwitchToast::transitionMs / 2);
    EXPECT_FALSE(toast->isVisible());
    EXPECT_EQ(underToastCentre(host, *toast), below);
}
