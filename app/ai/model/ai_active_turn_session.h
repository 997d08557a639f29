#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <tsl/ordered_map.h>

#include <optional>

namespace orvane {

// The mutable state of one chat's agent turn: the growing reply text of the
// current leg and what the agent's events have told so far. Created when the
// turn starts and dropped once it has settled; the event handler, the turn
// runner and the controller read and write its fields directly.
class AiActiveTurnSession {
public:
    // Materialisation copies the buffer out only up to this size; the turn
    // runner copies larger buffers itself.
    static constexpr qsizetype kMaterializeLimit = 24576;
    static constexpr qsizetype kLiveThinkingLimit = 4000;
    static constexpr qsizetype kMarkerScanTail = 48;

    explicit AiActiveTurnSession(QString chatId = QString());

    QString chatId;

    // Agent run.
    std::optional<QString> agentId;
    std::optional<QString> runId;
    qint64 lastAppliedEventSeq = 0;
    std::optional<QString> modelId;
    std::optional<QString> modelLabel;

    // Streamed reply.
    QString streamingLegBuffer;
    QString streamingLegText;
    bool streamingLegTextDirty = false;
    QString currentStreamText;
    bool legEndsWithWhitespace = true;
    QString liveThinkingText;
    std::optional<QString> cachedStreamingStatusLabel;
    int fileDiffMarkerCount = 0;
    int fileFenceCount = 0;
    int exploreMarkerCount = 0;
    int shellMarkerCount = 0;
    int commandFenceCount = 0;
    QString markerScanTail;
    QSet<QString> streamAppliedFilePaths;
    QHash<QString, QString> streamBaselineFiles;

    // Agent activity bookkeeping.
    bool sawToolCall = false;
    bool sawThinking = false;
    bool thinkingFenceOpen = false;
    std::optional<QDateTime> thinkingStartedAt;
    std::optional<qint64> thinkingDurationMs;
    std::optional<QString> runSummaryText;
    qint64 tokenDeltaTotal = 0;
    QSet<QString> activeToolCallIds;
    std::optional<QString> capturedPlanBody;
    std::optional<QString> pendingModeSwitch;
    QStringList exploreLines;
    std::optional<QDateTime> exploreStartedAt;
    QSet<QString> exploreCallIds;
    QStringList taskLines;
    tsl::ordered_map<QString, QString> taskLinesById;
    std::optional<QString> liveShellCommandId;
    QHash<QString, QString> liveShellOutput;
    QHash<QString, AiCommandActivity> runningCommands;
    QHash<QString, QDateTime> commandStartedAt;
    QDateTime lastShellOutputPatchAt;

    // Appends to the leg buffer, counts the block markers it announces
    // (across chunk borders) and notes whether it ended in white space.
    void appendStreamingChunk(const QString &text);
    void materializeStreamingLegText();
    void pushLiveThinking(const QString &text);
    void clearLiveThinking();
};

} // namespace orvane

