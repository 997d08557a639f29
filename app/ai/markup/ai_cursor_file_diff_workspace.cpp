// File-diff cards completed from the project's files: the whole-file paint
// test, the surgical baseline, path recovery and the live disk diff.

#include "app/ai/markup/ai_cursor_file_diff_helper.h"

#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/model/ai_file_diff_project_files.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/ai/model/unified_diff_apply_helper.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace orvane {
namespace {

bool enrichHasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && !AiChatHistorySlimHelper::isOmittedPlaceholder(text);
}

// Unlike enrichHasText this lets an empty file through as an empty string, so that
// enrichFromWorkspace does not take an existing empty file for a missing one and go looking for it
// elsewhere.
std::optional<QString> enrichRead(const QString &root, const QString &relative)
{
    const auto text = AiFileDiffProjectFiles::readFileSync(root, relative);
    return text && !AiChatHistorySlimHelper::isOmittedPlaceholder(text) ? text : std::nullopt;
}

// Depth-first search for the single file whose path below the root is the hint or ends with it.
// The result fields are shared by the whole recursion, so a second match in another folder is
// noticed. The hint must be non-empty and use forward slashes, as the paths built here do.
struct RecoveryWalk {
    QString hint;
    std::optional<QString> found;
    bool ambiguous = false;

    void walk(const QString &folder, const QString &prefix)
    {
        // Leaving out symbolic links keeps the recursion from following a link back into a folder
        // above it.
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                       QDir::Name);
        for (const QFileInfo &entry : entries) {
            // Checked for each entry so that the outer folders stop too once a nested walk has met
            // a second match.
            if (ambiguous)
                return;
            const QString name = entry.fileName();
            // These names are skipped for files and folders alike, so a hint that points into
            // build or node_modules is never recovered.
            if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name == QLatin1String("node_modules")
                || name == QLatin1String("build") || name == QLatin1String("dist"))
                continue;
            if (entry.isSymLink())
                continue;
            const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
            if (entry.isDir()) {
                walk(entry.absoluteFilePath(), relative);
                continue;
            }
            // The added slash makes the match start at a folder border: the hint main.cpp finds
            // src/main.cpp but not src/domain.cpp.
            if (relative != hint && !relative.endsWith(QLatin1Char('/') + hint))
                continue;
            if (found && *found != relative) {
                ambiguous = true;
                return;
            }
            found = relative;
        }
    }
};

} // namespace

// Tells whether a change count is so close to the file's length that the diff was probably made
// against a missing or unrelated base. enrichFromWorkspace then looks for a closer one.
bool AiCursorFileDiffHelper::looksLikeWholeFileBaselinePaint(const QString &newText,
                                                             const std::optional<QString> &oldText,
                                                             qint64 changedLines)
{
    if (newText.trimmed().isEmpty() || changedLines <= 0)
        return false;
    const qint64 n = lineCount(newText);
    if (n == 0)
        return false;
    // Without a usable base the test is loose: for 40 lines, 38 changes are enough by the first
    // rule and 30 by the second, since 30 is above 16 and reaches three quarters of 40.
    if (!DiffBaselineHelper::isUsableBaselineText(oldText))
        return changedLines >= n - 2 || (changedLines > 16 && changedLines >= qint64(std::floor(n * 0.75)));
    // With a usable base nearly every line must have changed, and more than 12 of them, so a
    // rewritten 10-line file with 10 changes is still taken as a real edit.
    return changedLines >= n - 2 && changedLines > 12;
}

// Picks the candidate that needs the fewest changes to become the new text. A candidate equal to
// the new text is passed over because it would show no edit at all; nullopt means that none
// qualified.
std::optional<QString> AiCursorFileDiffHelper::preferSurgicalBaseline(const QList<std::optional<QString>> &candidates,
                                                                      const QString &newText,
                                                                      std::optional<qint64> maxScale)
{
    if (newText.trimmed().isEmpty())
        return std::nullopt;
    qint64 best = 1073741824;
    std::optional<QString> chosen;
    for (const auto &candidate : candidates) {
        if (!DiffBaselineHelper::isUsableBaselineText(candidate) || *candidate == newText)
            continue;
        const qint64 score = TextDiffHelper::changeCount(newText, candidate);
        // The strict comparison lets the earlier candidate win a tie, so the caller's order
        // matters: scores of 12, 3 and 3 choose the second. A score of 0 is refused even when the
        // texts differ.
        if (score > 0 && (!maxScale || score <= *maxScale) && score < best) {
            best = score;
            chosen = candidate;
        }
    }
    return chosen;
}

std::optional<QString> AiCursorFileDiffHelper::recoverRelativePathFromDisk(const QString &pathHint,
                                                                           const QString &projectRoot)
{
    // The hint is brought into the form RecoveryWalk compares with: \lib\a.cpp becomes lib/a.cpp.
    // An empty hint has to stop here, since it names no file.
    QString hint = pathHint.trimmed();
    hint.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hint.startsWith(QLatin1Char('/')))
        hint.remove(0, 1);
    if (hint.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(projectRoot) || projectRoot.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo root(projectRoot);
    if (!root.exists() || !root.isDir())
        return std::nullopt;
    RecoveryWalk walk{hint, std::nullopt, false};
    walk.walk(root.absoluteFilePath(), QString());
    // With two files matching, either could be the wrong one, so neither is returned.
    if (walk.ambiguous)
        return std::nullopt;
    return walk.found;
}

// Takes its two arguments from a map; a missing key reads as an empty string, which ends in
// nullopt.
std::optional<QString> recoverRelativePathFromDiskEntry(const QVariantMap &message)
{
    return AiCursorFileDiffHelper::recoverRelativePathFromDisk(message.value(QStringLiteral("pathHint")).toString(),
                                                               message.value(QStringLiteral("projectRoot")).toString());
}

// Used when no file text could be read. The card's own new text is shown as wholly added, keeping
// reported additions of 1 or more; a card without such text only gets its path corrected.
AiFileDiffActivity AiCursorFileDiffHelper::enrichFromActivityContentOnly(const AiFileDiffActivity &card,
                                                                         const QString &relativePath)
{
    if (enrichHasText(card.newContent)) {
        const TextDiffResult diff = TextDiffHelper::computePreview(*card.newContent, QString());
        AiFileDiffActivity out = card;
        out.pathHint = relativePath;
        out.previewLines = diff.lines;
        out.additions = card.additions >= 1 ? card.additions : diff.additions;
        out.deletions = 0;
        // This is a present but empty old text, not an absent one: the card states that nothing
        // was there before.
        out.oldContent = QString();
        out.isNewFile = true;
        out.remainingLineCount = card.remainingLineCount >= 1 ? card.remainingLineCount : diff.remainingLineCount;
        out.hunkCount = card.hunkCount >= 1 ? card.hunkCount : diff.hunkCount;
        return out;
    }
    if (card.pathHint == relativePath)
        return card;
    AiFileDiffActivity out = card;
    out.pathHint = relativePath;
    return out;
}

// Fills in a card from the file on disk in four steps: find the file, pick the text it had before
// the edit, compare the two, then merge the outcome with what the card already reports. A step
// that cannot go on returns the card with as much as is known by then.
AiFileDiffActivity AiCursorFileDiffHelper::enrichFromWorkspace(const AiFileDiffActivity &given, bool diskRecovery,
                                                               const AiFileContents &baselines,
                                                               const std::optional<QString> &projectRoot,
                                                               const std::optional<QString> &syncedCleanContent)
{
    const AiFileDiffActivity card = ensureDiffCounts(given);
    const bool countsMissing = card.additions == 0 && card.deletions == 0;
    const bool weak = card.previewLines.isEmpty() || looksLikeMissingBaselineDump(card);
    // A card that has both counts and a believable preview is left alone, which also spares it the
    // disk access.
    if (!countsMissing && !weak)
        return card;
    const QString root = projectRoot.value_or(QString()).trimmed();
    if (root.isEmpty())
        return card;
    const QString hint = given.pathHint;
    QString relative = resolveWorkspaceRelativePath(hint, root);
    if (relative.isEmpty())
        return card;

    std::optional<QString> fileText = enrichRead(root, relative);
    if (!fileText) {
        const auto resolved = AiFileDiffProjectFiles::resolveProjectRelativePath(relative, root);
        if (resolved && *resolved != relative && AiFileDiffProjectFiles::fileExists(root, *resolved)) {
            fileText = enrichRead(root, *resolved);
            relative = *resolved;
        }
    }
    if (!fileText) {
        if (!diskRecovery)
            return enrichFromActivityContentOnly(card, relative);
        // The search over the project tree runs only after both direct lookups failed and the
        // caller allowed it. It starts from the hint as given, not from the resolved path that led
        // nowhere.
        const auto recovered = recoverRelativePathFromDisk(hint, root);
        if (!recovered)
            return enrichFromActivityContentOnly(card, relative);
        relative = *recovered;
        fileText = enrichRead(root, relative);
        if (!fileText)
            return enrichFromActivityContentOnly(card, relative);
    }
    const QString text = *fileText;

    // Baselines are looked up under both spellings, since the path may have changed during
    // resolution.
    const auto byRelative = lookupBaseline(relative, baselines, {});
    const auto byHint = lookupBaseline(hint, baselines, {});
    // Asked only when reached: for a cloud project it may start a fetch of
    // the committed text.
    std::optional<QString> repairedText;
    // Reads relative by reference, so it must not be called before the path is final. The answer
    // is kept, because both the fallback below and the candidate list may ask for it.
    const auto repaired = [&]() -> QString {
        if (!repairedText)
            repairedText = DiffBaselineHelper::repairStoredBaseline(root, relative, QString());
        return *repairedText;
    };
    // Once the agent's edit is pulled, the clean copy is the file as it is
    // now: against a card that counts a change it is no base, and it would
    // turn a file the agent created into one the agent left as it was.
    const bool syncedIsTheEdit = !countsMissing && syncedCleanContent && *syncedCleanContent == text;
    const std::optional<QString> synced = DiffBaselineHelper::isUsableBaselineText(syncedCleanContent) && !syncedIsTheEdit
        ? syncedCleanContent
        : std::nullopt;
    QString old;
    // The card's own old text counts only if it holds something, while a recorded baseline counts
    // even when empty: it ends the chain and leaves the file without a base.
    if (enrichHasText(card.oldContent))
        old = *card.oldContent;
    else if (byRelative)
        old = *byRelative;
    else if (byHint)
        old = *byHint;
    else if (synced)
        old = *synced;
    else
        old = repaired();
    if (AiChatHistorySlimHelper::isOmittedPlaceholder(old))
        old = QString();

    if (!text.isEmpty()) {
        // The base is chosen anew when the diff would cover nearly the whole file, when the card
        // counts changes but the base equals the file, or when the preview itself looks like a
        // dump. If no candidate qualifies, the first choice stays.
        const qint64 changes = TextDiffHelper::changeCount(text, old);
        if (looksLikeWholeFileBaselinePaint(text, old, changes) || (!countsMissing && changes == 0)
            || looksLikeMissingBaselineDump(card)) {
            // The unfiltered clean copy can be offered here, because preferSurgicalBaseline passes
            // over any candidate equal to the file.
            if (const auto chosen =
                    preferSurgicalBaseline({syncedCleanContent, byRelative, byHint, repaired(), old}, text))
                old = *chosen;
        }
    }

    bool hasBase = enrichHasText(old);
    if (!hasBase) {
        const qint64 n = lineCount(text);
        const bool looksLikeEdit =
            card.deletions > 0 || !card.isNewFile || (card.additions >= 1 && card.additions < n);
        // Allows for two lines of difference: 8 additions and no deletions cover a 10-line file, 3
        // additions do not. A weak card that covers its file goes on as a new file; other edits
        // need a base first.
        const bool coversFile = card.deletions == 0 && card.additions >= 1 && n >= 1 && card.additions + 2 >= n;
        if (looksLikeEdit && (!weak || !coversFile)) {
            // The last source for a base is the card's own diff, undone on the current text. If
            // that fails the card keeps its counts and lines, because comparing with nothing would
            // paint an edited file as new.
            const auto rebuilt = card.diffString ? UnifiedDiffApplyHelper::reconstructBefore(text, *card.diffString)
                                                 : std::nullopt;
            if (!DiffBaselineHelper::isUsableBaselineText(rebuilt)) {
                AiFileDiffActivity out = card;
                out.pathHint = relative;
                out.newContent = text;
                out.isNewFile = false;
                return out;
            }
            old = *rebuilt;
            hasBase = true;
        }
    }

    const TextDiffResult diff = TextDiffHelper::computePreview(text, hasBase ? old : QString());
    // A card whose lines painted the whole file as added counted that paint
    // too: once a base is found its counts are as wrong as its lines, and it
    // would say "+9" over a preview of six added lines and one removed.
    // Counts a card reports without lines stay its own.
    const bool countsFromDiff =
        countsMissing || (hasBase && !card.previewLines.isEmpty() && looksLikeMissingBaselineDump(card));
    const qint64 deletions = countsFromDiff ? diff.deletions : card.deletions;
    const bool readsNew = !hasBase && deletions <= 0;
    // The comparison found nothing, yet the file is not new. The card keeps its own counts and
    // lines and gains only the path, texts and flag, or is returned as it is when path and flag
    // already fit.
    if (diff.additions == 0 && diff.deletions == 0 && !readsNew) {
        if (card.pathHint == relative && !card.isNewFile)
            return card;
        AiFileDiffActivity out = card;
        out.pathHint = relative;
        out.oldContent = hasBase ? std::optional<QString>(old) : card.oldContent;
        out.newContent = text;
        out.isNewFile = false;
        return out;
    }
    const bool replaced = weak && !diff.lines.isEmpty();
    AiFileDiffActivity out = card;
    out.pathHint = relative;
    // The line count steps in only for a new file. When a base exists and lines were only removed,
    // the additions stay 0.
    out.additions = countsFromDiff ? (diff.additions >= 1 ? diff.additions : (readsNew ? lineCount(text) : 0))
                                   : card.additions;
    out.deletions = deletions;
    out.previewLines = replaced ? diff.lines : card.previewLines;
    out.isNewFile = readsNew && out.deletions <= 0;
    // The remaining count belongs to the preview it was computed with, so it is replaced together
    // with the lines, or filled in when the card had none.
    out.remainingLineCount =
        replaced || card.remainingLineCount < 1 ? diff.remainingLineCount : card.remainingLineCount;
    out.hunkCount = replaced ? (diff.hunkCount >= 1 ? diff.hunkCount : card.hunkCount)
                             : (card.hunkCount >= 1 ? card.hunkCount : diff.hunkCount);
    out.oldContent = hasBase ? std::optional<QString>(old) : card.oldContent;
    out.newContent = text;
    return out;
}

// Builds a card for a file that is still being written. The card is returned in every case; when
// the text cannot be read it just has no new content and no comparison.
AiFileDiffActivity liveFileDiffFromDisk(const LiveFileDiffIsolateRequest &request)
{
    AiFileDiffActivity card;
    card.pathHint = request.targetPath;
    card.oldContent = request.baselineText;
    card.isStreaming = true;
    // An empty baseline is treated like a missing one, so writing into an empty file shows as a
    // new file.
    card.isNewFile = !request.baselineText || request.baselineText->isEmpty();
    const QString root = request.rootPath.trimmed();
    // The cloud file cache belongs to the UI thread: a cloud file's live card
    // waits for the agent's own tool call to bring its text.
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root))
        return card;
    const auto text = AiFileDiffProjectFiles::readFileSync(root, request.targetPath);
    if (!text || AiChatHistorySlimHelper::isOmittedPlaceholder(text))
        return card;
    card.newContent = text;
    return AiCursorFileDiffHelper::ensureDiffCounts(card);
}

} // namespace orvane
