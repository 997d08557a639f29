#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_chat_timeline_item.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/core/ordered_json.h"

#include <QHash>
#include <QVariantMap>
#include <QList>
#include <QString>

#include <QSet>

#include <optional>
#include <utility>

namespace orvane {

using AiFileContents = QList<std::pair<QString, QString>>;

// The copied input of the live disk diff of a file the agent is writing.
struct LiveFileDiffIsolateRequest {
    // The open project's root folder, or a cloud project root.
    QString rootPath;
    // Project-relative.
    QString targetPath;
    // The file's text before the turn.
    std::optional<QString> baselineText;
};

// A streaming card of the file as it is on disk now against its baseline.
// Shares nothing, so it runs on a worker; a cloud root gives a card without
// new text (the cloud file cache belongs to the UI thread).
AiFileDiffActivity liveFileDiffFromDisk(const LiveFileDiffIsolateRequest &request);
// The path recovery of a {"projectRoot", "pathHint"} message, for a worker.
std::optional<QString> recoverRelativePathFromDiskEntry(const QVariantMap &message);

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

    // The cards of one file-editing tool call, one per edited, synchronised
    // path; `baselines` maps a path to its text before the turn.
    static QList<AiFileDiffActivity> activitiesFromToolCall(const std::optional<Json> &args,
                                                            const AiFileContents &baselines,
                                                            const std::optional<Json> &result,
                                                            const std::optional<QString> &toolName,
                                                            const std::optional<QString> &status);
    // The outcome map of a tool result: its "value" when the status is
    // success, else the result itself when it carries outcome keys.
    static std::optional<Json> readSuccessValue(const std::optional<Json> &result);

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
    // Whether a card of `path` may be shown: the project's cloud sync takes
    // the file (ProjectDiskSyncHelper::shouldIncludeInCloudSync).
    static bool isSyncedPath(const QString &path);
    // While one lives on a thread, that thread's answers of isSyncedPath are
    // kept, so the passes of one parse judge each path once. Scopes nest;
    // the answers go with the outermost.
    class SyncAnswerScope {
    public:
        SyncAnswerScope();
        ~SyncAnswerScope();
        SyncAnswerScope(const SyncAnswerScope &) = delete;
        SyncAnswerScope &operator=(const SyncAnswerScope &) = delete;
    };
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

    // Workspace enrichment: a card completed from the file as it is now and
    // the best text from before the turn. Reads are confined to the root.
    static AiFileDiffActivity enrichFromWorkspace(const AiFileDiffActivity &card, bool diskRecovery,
                                                  const AiFileContents &baselines,
                                                  const std::optional<QString> &projectRoot,
                                                  const std::optional<QString> &syncedCleanContent = std::nullopt);
    // A diff that rewrites nearly the whole file.
    static bool looksLikeWholeFileBaselinePaint(const QString &newText, const std::optional<QString> &oldText,
                                                qint64 changedLines);
    // The first candidate with the fewest changes against `newText` (above
    // 0, at most `maxScale` when given).
    static std::optional<QString> preferSurgicalBaseline(const QList<std::optional<QString>> &candidates,
                                                         const QString &newText,
                                                         std::optional<qint64> maxScale = std::nullopt);
    // The one file under a local root whose path ends with the hint; none
    // when several do. Skips dot folders, node_modules, build and dist and
    // follows no links.
    static std::optional<QString> recoverRelativePathFromDisk(const QString &pathHint, const QString &projectRoot);
    static AiFileDiffActivity enrichFromActivityContentOnly(const AiFileDiffActivity &card,
                                                            const QString &relativePath);

    // Expanded diffs and review pairs.
    static QList<AiDiffLine> collapsedPreviewLines(const QList<AiDiffLine> &lines);
    static qint64 collapsedHiddenLineCount(const QList<AiDiffLine> &lines, qint64 remainingLineCount);
    static bool isCompleteExpandedDiff(const std::optional<TextDiffResult> &diff);
    static std::optional<TextDiffResult> expandedDiffFromActivity(const AiFileDiffActivity &card);
    static std::optional<TextDiffResult> expandedDiffFromCursorString(const AiFileDiffActivity &card);
    static std::optional<TextDiffResult> expandedDiffFromEmbeddedBodies(const AiFileDiffActivity &card);
    // (after text, before text) for the diff review.
    static std::pair<QString, QString> repairInflatedReviewPair(const AiFileDiffActivity &card,
                                                               const AiFileContents &baselines,
                                                               const std::optional<QString> &projectRoot,
                                                               const QString &afterText, const QString &beforeText,
                                                               const QString &relativePath,
                                                               const std::optional<QString> &syncedCleanContent);
    static std::pair<QString, QString> resolveIdeReviewTextPair(const AiFileDiffActivity &card,
                                                               const QString &currentText,
                                                               const AiFileContents &baselines,
                                                               const QString &fallbackText,
                                                               const std::optional<QString> &projectRoot,
                                                               const QString &relativePath,
                                                               const std::optional<QString> &syncedCleanContent);
    static std::optional<QString> revertUsingPreviewLines(const QString &text, const QList<AiDiffLine> &lines);
};

} // namespace orvane
