#pragma once

#include "app/ai/model/ai_cursor_usage.h"
#include "app/ai/model/ai_harness_checkpoint.h"
#include "app/ai/model/ai_turn_outcome.h"
#include "app/platform/precise_date_time.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

// The values a copy of a chat changes; what is not given is kept.
struct ChatSessionModelChanges {
    std::optional<QString> title;
    std::optional<qint64> contextTokenBudget;
    std::optional<QStringList> excludedFromContextMessageIds;
    std::optional<QString> conversationSummary;
    std::optional<QString> conversationSummaryThroughMessageId;
    std::optional<QVariantMap> contextWorkingMemory;
    std::optional<QVariantMap> harnessCheckpoint;
    std::optional<AiCursorUsage> lastCursorUsage;
    std::optional<QStringList> lastCursorToolNames;
    std::optional<qint64> lastOrvaneSkillPromptTokens;
    std::optional<bool> isPinned;
    std::optional<bool> isFavorite;
    std::optional<PreciseDateTime> updatedAt;
    std::optional<PreciseDateTime> lastMessageAt;
};

// One chat of a project with the AI assistant, stored at
// Projects/<projectId>/Chats/<uid>; drafts that exist only on this machine
// are kept in the local form.
class ChatSessionModel {
public:
    QString uid;
    QString projectId;
    QString title;
    qint64 contextTokenBudget = 0;
    QStringList excludedFromContextMessageIds;
    QString conversationSummary;
    QString conversationSummaryThroughMessageId;
    QVariantMap contextWorkingMemory;
    QVariantMap harnessCheckpoint;
    std::optional<AiCursorUsage> lastCursorUsage;
    QStringList lastCursorToolNames;
    qint64 lastOrvaneSkillPromptTokens = 0;
    // The assistant updates this in place after each turn.
    std::optional<AiTurnOutcome> lastTurnOutcome;
    bool isPinned = false;
    bool isFavorite = false;
    PreciseDateTime createdAt;
    PreciseDateTime updatedAt;
    std::optional<PreciseDateTime> lastMessageAt;

    // Throws on a value of the wrong kind for a typed field, and on an
    // unparsable "createdAt" or "updatedAt" in the local form.
    static ChatSessionModel fromMap(const QVariantMap &map, bool forLocalCache);
    QVariantMap toMap(bool forLocalCache) const;
    // Carries uid, projectId, createdAt and lastTurnOutcome over unchanged.
    ChatSessionModel copyWith(const ChatSessionModelChanges &changes) const;

    PreciseDateTime lastChatAt() const { return lastMessageAt.value_or(createdAt); }
    AiHarnessCheckpoint readHarnessCheckpoint() const { return AiHarnessCheckpoint::fromMap(harnessCheckpoint); }
    // The document form as text.
    QString toString() const;

    // Only these counts make a usage worth keeping; reasoning alone does not.
    static bool isUsagePresent(const AiCursorUsage &usage);

    friend bool operator==(const ChatSessionModel &, const ChatSessionModel &) = default;
};

} // namespace orvane
