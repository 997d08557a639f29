#pragma once

#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/model/ai_status_step.h"
#include "app/ai/model/parsed_ai_chat_display.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace orvane {

// Cheap refreshes of a streaming display between full parses, and the
// fingerprints that tell views what changed. Pure; UI loop.
class AiStreamDisplayFastPath {
public:
    static QString separator() { return QStringLiteral("§"); }

    static bool requiresFullParse(const QString &text, const std::optional<QString> &lastParsedText);
    static bool isLiveProcessLogDelta(const QString &delta);

    // The open thinking block read straight from the raw text: (text, open).
    static std::pair<QString, bool> openThinkingOf(const QString &text);

    // The display with only its open thinking, timeline tail and streaming
    // flag re-derived from the text.
    static ParsedAiChatDisplay applyLiveTip(const ParsedAiChatDisplay &display, const QString &text);

    // Re-parses only the process log; `fileDiffCache` is the caller's own
    // copy and grows in place.
    static ParsedAiChatDisplay mergeProcessLogUpdate(const ParsedAiChatDisplay &previous, const QString &text,
                                                     const AiFileContents &existingFiles,
                                                     const AiFileContents &fileBaselines,
                                                     const std::optional<QString> &projectTypeId,
                                                     AiFileDiffCache *fileDiffCache);

    // Live command sessions are not kept by this system: the map is empty.
    using LiveCommandSessions = QMap<QString, QString>;

    static QString fingerprint(const ParsedAiChatDisplay &display);
    static QString summaryFingerprint(const ParsedAiChatDisplay &display);
    static QString activityLogFingerprint(const ParsedAiChatDisplay &display,
                                          const LiveCommandSessions &liveCommandSessions = {});
    static QString liveCommandSessionsFingerprint(const LiveCommandSessions &liveCommandSessions);
    static QString statusChromeFingerprint(const ParsedAiChatDisplay &display, const QList<AiStatusStep> &statusSteps,
                                           const std::optional<QString> &labelOverride = std::nullopt);
    static QString structuralArtifactsFingerprint(const ParsedAiChatDisplay &display);
    static QString statusStepsFingerprint(const QList<AiStatusStep> &steps);
    static bool fingerprintsEqual(const std::optional<QString> &a, const std::optional<QString> &b);

private:
    static AiChatTimeline liveTimeline(const AiChatTimeline &timeline, const QString &text,
                                       const std::pair<QString, bool> &openThinking);
};

} // namespace orvane
