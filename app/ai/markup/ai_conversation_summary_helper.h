#pragma once

#include "app/ai/model/ai_cursor_turn_model_params.h"
#include "app/ai/model/ai_vertex_usage.h"
#include "app/remote/message_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The credentials a model call of the assistant travels with: the running
// turn's run token or the user's own agent key. Held in memory for the call
// only; never stored or logged.
struct AiMetaCallCredentials {
    std::optional<QString> runToken;
    std::optional<QString> apiKey;
};

// One short model call in the agent's question mode.
struct AiConversationSummaryMetaCall {
    QString mode;
    QString modelId;
    QString projectRoot;
    QString instructions;
    std::optional<AiCursorTurnModelParams> modelParams;
    QString userMessage;
    AiMetaCallCredentials credentials;
    qint64 timeLimitMs = 0;
};

struct AiConversationSummaryMetaAnswer {
    // None when the call failed, timed out or had no credentials.
    std::optional<QString> text;
    std::optional<AiVertexUsage> usage;
};

struct AiConversationSummaryResult {
    QString summary;
    // The last message folded in.
    QString throughMessageId;
    std::optional<AiVertexUsage> usage;

    friend bool operator==(const AiConversationSummaryResult &, const AiConversationSummaryResult &) = default;
};

// Folds chat turns that no longer fit the context window into the chat's
// running summary: by one model call that merges them into the existing
// summary, or deterministically when the call gives nothing.
class AiConversationSummaryHelper {
public:
    using HistorySanitizer = std::function<QString(const QString &reply)>;
    // The meta model call; start-up installs the workspace gateway's.
    using MetaGenerate = std::function<QCoro::Task<AiConversationSummaryMetaAnswer>(AiConversationSummaryMetaCall)>;

    static constexpr qsizetype kSummaryLimit = 12000;
    static constexpr qsizetype kMessageLimit = 400;
    static constexpr qint64 kCallTimeLimitMs = 20000;

    static AiConversationSummaryHelper &instance();
    // The process-wide helper's model call (empty: no model fold).
    static void setMetaGenerate(MetaGenerate generate);
    static bool hasMetaGenerate();

    AiConversationSummaryHelper(HistorySanitizer sanitizer, MetaGenerate generate);

    // None when there is nothing to fold.
    QCoro::Task<std::optional<AiConversationSummaryResult>> summarizeIncrementally(
        QString existingSummary, QList<MessageModel> messages, QString modelId, QString workspaceFolder,
        std::optional<AiCursorTurnModelParams> modelParams, AiMetaCallCredentials credentials);

    // `messages` must not be empty; no usage.
    AiConversationSummaryResult compactDeterministic(const QString &existingSummary,
                                                     const QList<MessageModel> &messages) const;

    static QString systemPrompt();
    QString _formatTranscript(const QList<MessageModel> &messages) const;
    // Over the limit: the first limit-1 units without trailing white space, then "…".
    static QString _cap(const QString &text, qsizetype limit);

private:
    QString contentFor(const MessageModel &message) const;

    HistorySanitizer m_sanitizer;
    MetaGenerate m_generate;
};

} // namespace orvane
