#pragma once

#include "app/ai/model/ai_context_usage_report.h"
#include "app/core/clock.h"
#include "app/remote/chat_session_model.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantBilling;
class AiAssistantChat;
class AiAssistantCore;
class AiAssistantEnvironment;
class AiAssistantToolsCore;
class AiAssistantTranscript;
struct AiMetaCallCredentials;
struct AiVertexUsage;

// Keeps a chat inside its context budget: what no longer fits is folded into
// the chat's running summary and its recoverable history file, before each
// agent start, after each reply and ahead of the limit.
class AiConversationCompaction {
public:
    // The context window, its exclusions and the usage chip are the tools
    // core's; the summary call is billed on the chat's turn.
    AiConversationCompaction(AiAssistantToolsCore &context, AiAssistantCore &core, AiAssistantChat &chat,
                             AiAssistantTranscript &transcript, const AiAssistantEnvironment &environment,
                             AiAssistantBilling &billing);
    ~AiConversationCompaction();
    AiConversationCompaction(const AiConversationCompaction &) = delete;
    AiConversationCompaction &operator=(const AiConversationCompaction &) = delete;

    // Synchronises the exclusions (at most 4 s) and ensures the summary (at
    // most 8 s); never fails, each step logging its own failure.
    QCoro::Task<void> prepareContextCompactionForSend(QString chatId);
    // Of the loaded chat with the id, else the selected chat.
    QCoro::Task<void> _ensureConversationSummary(QString chatId);
    QCoro::Task<void> _clearConversationSummaryIfPresent(QString chatId);
    static QList<MessageModel> _messagesToFoldForSummary(const QList<MessageModel> &outsideWindow,
                                                        const QString &throughMessageId);

    // The chip's report after a computed snapshot: near its limit, the chip's
    // chat is compacted 600 ms later, a newer report putting the run off.
    void _maybeScheduleProactiveContextCompaction(const std::optional<AiContextUsageReport> &report);
    bool isProactiveCompactionScheduled() const;
    bool isProactiveCompactionRunning() const { return _proactiveCompactionRunning; }
    // The controller's streams are cancelled: no compaction starts later.
    void cancelProactiveCompaction();

    // The one slot that names the summary being produced and its chat.
    bool _summaryInFlight = false;
    std::optional<QString> _summaryChatId;
    // Chats whose summary is being produced. The one slot above names the
    // latest; a second run for a chat whose first is still going would fold,
    // bill and append the same turns again.
    QSet<QString> _summaryChatIdsInFlight;

private:
    QCoro::Task<void> _runProactiveContextCompaction(QString chatId);
    QCoro::Task<void> _ensureConversationSummaryForChat(ChatSessionModel chat);
    QCoro::Task<void> _persistConversationSummary(ChatSessionModel chat, QList<MessageModel> folded, QString summary,
                                                  QString throughMessageId);
    // The messages a chat's summary folds from: the chat's captured turn
    // context while it is the context chat, else the visible transcript when
    // it is the selected chat; none when its messages are not at hand.
    std::optional<QList<MessageModel>> _compactionMessagesForChat(const ChatSessionModel &chat) const;
    // The ids of those messages that the chat's context window holds.
    QSet<QString> _compactionWindowIds(const ChatSessionModel &chat, const QList<MessageModel> &messages);
    AiMetaCallCredentials _summaryCredentialsForChat(const QString &chatId) const;
    QCoro::Task<void> _billConversationSummaryUsage(QString chatId, AiVertexUsage usage);

    TimerHandle _proactiveCompactionTimer;
    bool _proactiveCompactionRunning = false;
    // The context window (by its cache key) a proactive compaction left
    // behind. A window that stays near its limit after compaction is
    // compacted again only once something in it changed: the same inputs
    // would fold and exclude nothing new.
    std::optional<qint64> _proactiveCompactionSettledKey;

    // Work that waits on the clock or a worker may resume after the
    // controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AiAssistantToolsCore &m_context;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantTranscript &m_transcript;
    const AiAssistantEnvironment &m_environment;
    AiAssistantBilling &m_billing;
};

} // namespace orvane
