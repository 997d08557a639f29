#pragma once

#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/remote/message_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Decides from stored messages alone whether an assistant reply finished,
// whether its summary is real content or the agent narrating its next step,
// and which messages belong to a failed turn. Everything runs on the UI
// thread; the one piece of state is the memo of `assistantContentDidNotFinish`.
class AiAssistantDeliveryHelper {
public:
    static inline const QString finishingReplyLabel = QStringLiteral("Finishing reply…");
    static constexpr qsizetype maxParsedBodyLength = 12000;
    static constexpr qsizetype narrationScanLimit = 320;
    static constexpr int memoCapacity = 128;

    static QString visibleSummary(const ParsedAiChatDisplay &display);
    static bool showsUserFacingSummary(const ParsedAiChatDisplay &display);
    static bool isNarrationOnlySummary(const QString &summary);
    static bool hasMachineWork(const ParsedAiChatDisplay &display);
    static bool lacksUserFacingSummaryFromDisplay(const ParsedAiChatDisplay &display);
    static bool displayDidNotFinish(const ParsedAiChatDisplay &display);
    static bool assistantContentDidNotFinish(const QString &text);
    static bool isInternalPhaseLabel(const std::optional<QString> &label);

    static bool isActivePendingTurn(bool turnBusy, const MessageModel &message,
                                    const std::optional<QString> &runningUserMessageId);
    static bool isOrphanUserTurn(bool hasValidAssistantResponseAfter, int index, bool isActivePendingTurn,
                                 const MessageModel &message, int messageCount);
    static QStringList failedTurnMessageIdsForDeletion(const QList<MessageModel> &messages,
                                                       const QString &userMessageId);
    static QStringList assistantMessageIdsForRetry(const QList<MessageModel> &messages, const QString &userMessageId);
    static bool assistantBelongsToUserTurnRange(const QString &assistantMessageId, const QList<MessageModel> &messages,
                                                const QString &userMessageId);
    static bool assistantAwaitingActiveTurnContinuation(const QString &assistantMessageId, bool turnBusy,
                                                        const QList<MessageModel> &messages);

    // Parses counted by the memo's misses; the tests read it to see a body
    // was (or was not) parsed.
    static int memoMissCount();
    static void clearMemo();
};

} // namespace orvane
