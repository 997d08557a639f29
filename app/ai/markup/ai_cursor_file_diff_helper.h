#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_chat_timeline_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QSet>

#include <optional>
#include <utility>

namespace orvane {

using AiFileContents = QList<std::pair<QString, QString>>;

// Reading of the file-change payload the system writes into a reply.
class AiCursorFileDiffHelper {
public:
    // The change of one file-diff block body, or none: the path must be an
    // editable, synchronised file and the body a JSON object. Missing texts
    // come from the turn's baselines and the existing files (exact key, or
    // key and path ending in each other after a "/"). Never throws.
    static std::optional<AiFileDiffActivity> activityFromFenceBody(const QString &body,
                                                                   const AiFileContents &existingFiles,
                                                                   const AiFileContents &fileBaselines, bool isOpen,
                                                                   const QString &path);
    // The block of one card, or none for an empty path.
    static std::optional<QString> fileDiffFenceFromActivity(const AiFileDiffActivity &card);
    // The path with every double quote preceded by a backslash.
    static QString escapeAttr(const QString &path);
    // One-line JSON: counts, flags, at most 64 preview lines, the diff cut to
    // 16,384 units, and the texts only while streaming and short.
    static QString encodePayload(const AiFileDiffActivity &card);
    // Replaces the system-written block of the same file in place, else
    // appends; blocks the model typed (no marker line) are never replaced.
    static QString upsertSynthesizedFence(const QString &text, const QString &block, const QString &path);
    static QList<AiDiffLine> linesFromUnifiedDiff(const std::optional<QString> &diff, qsizetype maxLines = 0);
    static qint64 remainingChangedLinesInDiffString(const QString &diff, qint64 shown);
    static std::optional<QString> capCursorDiffString(const std::optional<QString> &diff);
    // The text before the change: the baseline map by path, else the
    // existing files. Placeholders are left for the caller to judge.
    static std::optional<QString> lookupBaseline(const QString &path, const AiFileContents &baselines,
                                                 const AiFileContents &fallback);
    static std::optional<QString> lookupExisting(const QString &path, const AiFileContents &files);

    // Card rules: what a card lacks is filled from what it has; two cards of
    // one file are ranked and merged. Each returns a new card.
    static qint64 lineCount(const QString &text);
    static bool isNewFileCard(qint64 additions, qint64 deletions, bool isStreaming,
                              const std::optional<QString> &oldContent);
    static std::pair<qint64, qint64> countsFromPreviewLines(const QList<AiDiffLine> &lines);
    static QList<AiDiffLine> previewFromDiffString(const QString &diff);
    // A card that shows a whole file as added only because the text before
    // the edit was unknown.
    static bool looksLikeMissingBaselineDump(const AiFileDiffActivity &card);
    static AiFileDiffActivity ensureDiffCounts(const AiFileDiffActivity &card);
    static qint64 cardRichness(const AiFileDiffActivity &card);
    static AiFileDiffActivity mergeMissingFields(const AiFileDiffActivity &fallback, const AiFileDiffActivity &primary);
    static AiFileDiffActivity preferRicher(const AiFileDiffActivity &a, const AiFileDiffActivity &b);
    // Equal, or one ends with "/" and the whole other (case counts).
    static bool pathsReferToSameFile(const QString &a, const QString &b);

    // De-duplication: one card per file survives, the richest, and cards
    // that show nothing go. `projectRoot` is absent where the caller does
    // not know the open project.
    static QString resolveWorkspaceRelativePath(const QString &path, const std::optional<QString> &projectRoot);
    static QString normalizeActivityPath(const QString &path, const std::optional<QString> &projectRoot);
    // Positions (in `items`) of the file changes to keep.
    static QSet<qsizetype> fileDiffDedupeKeepIndexes(const AiActivityItemList &items,
                                                     const std::optional<QString> &projectRoot);
    static bool isEmptyDiffStub(const AiFileDiffActivity &card);
    static AiActivityItemList dedupeFileDiffActivityItems(const AiActivityItemList &items,
                                                          const std::optional<QString> &projectRoot = std::nullopt);
    static AiChatTimeline dedupeTimelineFileDiffs(const AiChatTimeline &timeline,
                                                  const std::optional<QString> &projectRoot = std::nullopt);
    // The very list (or timeline) given when nothing is dropped.
    static AiActivityItemList withoutEmptyFileDiffStubs(const AiActivityItemList &items);
    static AiChatTimeline withoutEmptyFileDiffsInTimeline(const AiChatTimeline &timeline);
    static qint64 uniqueUserVisibleFileDiffCount(const AiActivityItemList &items,
                                                 const std::optional<QString> &projectRoot = std::nullopt);
    // Everything known about one file, merged from every matching card.
    static std::optional<AiFileDiffActivity> fileDiffFromDisplayActivities(const AiActivityItemList &items,
                                                                           const QString &path);
};

} // namespace orvane
