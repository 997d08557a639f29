// Expanded diffs of file-diff cards and the text pair the diff review shows,
// each checked against the card's own counts.

#include "app/ai/markup/ai_cursor_file_diff_helper.h"

#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/ai/model/unified_diff_apply_helper.h"

#include <QStringList>

#include <algorithm>

namespace orvane {
namespace {

// Builds the expanded diff of a card from its diff string or from the old and new text it carries,
// and picks the "before" text a review compares with its "after" text. Candidates for "before"
// come in a fixed order, and most are measured by the number of changes they give against the
// card's additions plus deletions. A baseline that gives far too many is swapped for a closer one
// if one is found. repairInflatedReviewPair starts from a pair already in use, runs the full
// resolution for comparison and falls back on its result.
constexpr qsizetype kCollapsedLines = 8;

std::optional<QString> reviewCardText(const std::optional<QString> &text)
{
    return AiChatHistorySlimHelper::isOmittedPlaceholder(text) ? std::nullopt : text;
}

bool reviewUsable(const std::optional<QString> &text)
{
    return DiffBaselineHelper::isUsableBaselineText(text);
}

qint64 reviewChanges(const QString &after, const QString &before)
{
    return TextDiffHelper::changeCount(after, before);
}

// The changes a card states, with the slack allowed around them: a total of 10 tolerates 8 to 18.
// A total of 0 means the card states no counts, so known() has to be asked before tolerated()
// means anything.
struct ReviewCounts {
    qint64 total = 0;
    bool known() const { return total >= 1; }
    bool tolerated(qint64 changes) const { return changes >= total - 2 && changes <= total + 8; }
};

} // namespace

QList<AiDiffLine> AiCursorFileDiffHelper::collapsedPreviewLines(const QList<AiDiffLine> &lines)
{
    return lines.size() > kCollapsedLines ? lines.mid(0, kCollapsedLines) : lines;
}

// Adds the lines cut by the collapsed view to those the diff itself left out: 20 lines with 5
// remaining hide 12 + 5 = 17.
qint64 AiCursorFileDiffHelper::collapsedHiddenLineCount(const QList<AiDiffLine> &lines, qint64 remainingLineCount)
{
    return std::max<qint64>(0, lines.size() - kCollapsedLines) + std::max<qint64>(0, remainingLineCount);
}

bool AiCursorFileDiffHelper::isCompleteExpandedDiff(const std::optional<TextDiffResult> &diff)
{
    return diff && !diff->lines.isEmpty() && diff->remainingLineCount == 0;
}

std::optional<TextDiffResult> AiCursorFileDiffHelper::expandedDiffFromCursorString(const AiFileDiffActivity &card)
{
    if (!card.diffString || card.diffString->trimmed().isEmpty())
        return std::nullopt;
    QList<AiDiffLine> lines = linesFromUnifiedDiff(card.diffString);
    // A diff string that parses to fewer lines than the preview would show less than the card
    // already does, so the preview takes its place.
    if (lines.size() < card.previewLines.size())
        lines = card.previewLines;
    if (lines.isEmpty())
        return std::nullopt;
    const auto [adds, removes] = countsFromPreviewLines(lines);
    const qint64 total = card.additions + card.deletions;
    const qint64 counted = adds + removes;
    TextDiffResult out;
    // A side without parsed lines takes the card's count, but the remainder below compares parsed
    // lines only: a card of 30 additions and 10 deletions with 25 and 5 parsed leaves 10.
    out.additions = adds > 0 ? adds : card.additions;
    out.deletions = removes >= 1 ? removes : card.deletions;
    out.lines = lines;
    out.remainingLineCount = counted < total ? total - counted : 0;
    out.hunkCount = card.hunkCount;
    return out;
}

std::optional<TextDiffResult> AiCursorFileDiffHelper::expandedDiffFromEmbeddedBodies(const AiFileDiffActivity &card)
{
    const auto newText = reviewCardText(card.newContent);
    if (!newText || newText->isEmpty())
        return std::nullopt;
    const bool usableOld = reviewUsable(reviewCardText(card.oldContent));
    // Only a new file may be compared with an empty old text; on any other card every line would
    // read as added.
    if (!usableOld && !card.isNewFile)
        return std::nullopt;
    const QString oldText = usableOld ? *card.oldContent : QString();
    TextDiffResult diff = TextDiffHelper::computeFull(*newText, oldText);
    if (diff.lines.isEmpty())
        return std::nullopt;
    const qint64 changes = diff.additions + diff.deletions;
    if (!looksLikeWholeFileBaselinePaint(*newText, oldText, changes))
        return diff;
    // A diff that looks like a whole-file repaint still passes if the card states no counts or
    // comes within 8 of it: with a total of 5, 13 changes pass and 14 give no diff.
    const qint64 total = card.additions + card.deletions;
    if (total < 1 || total + 8 >= changes)
        return diff;
    return std::nullopt;
}

std::optional<TextDiffResult> AiCursorFileDiffHelper::expandedDiffFromActivity(const AiFileDiffActivity &card)
{
    const auto fromDiff = expandedDiffFromCursorString(card);
    const auto fromBodies = expandedDiffFromEmbeddedBodies(card);
    if (fromDiff && fromDiff->remainingLineCount == 0)
        return fromDiff;
    // An incomplete diff string yields to the embedded texts only when they give more lines; on a
    // tie it is kept.
    if (fromBodies && (!fromDiff || fromDiff->lines.size() < fromBodies->lines.size()))
        return fromBodies;
    return fromDiff ? fromDiff : fromBodies;
}

// Undoes changes in place: each removed line is written over the added line that replaced it. No
// line is inserted or deleted, so the result is approximate and callers check its change count
// before using it. Returns nothing if no line could be set.
std::optional<QString> AiCursorFileDiffHelper::revertUsingPreviewLines(const QString &text,
                                                                       const QList<AiDiffLine> &lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    QStringList textLines = text.split(QLatin1Char('\n'));
    bool setAny = false;
    qsizetype i = 0;
    while (i < lines.size()) {
        if (lines.at(i).type != AiDiffLineType::remove) {
            ++i;
            continue;
        }
        const qsizetype removesFrom = i;
        while (i < lines.size() && lines.at(i).type == AiDiffLineType::remove)
            ++i;
        const qsizetype addsFrom = i;
        while (i < lines.size() && lines.at(i).type == AiDiffLineType::add)
            ++i;
        // Only a run of removes directly followed by adds is paired, first with first: 3 removes
        // and 2 adds make 2 pairs, and the third remove is left out.
        const qsizetype pairs = std::min(addsFrom - removesFrom, i - addsFrom);
        for (qsizetype k = 0; k < pairs; ++k) {
            const AiDiffLine &removed = lines.at(removesFrom + k);
            const AiDiffLine &added = lines.at(addsFrom + k);
            const qint64 target = added.newLine ? *added.newLine : removed.oldLine ? *removed.oldLine : 1;
            // Line numbers count from 1, and one outside the text is skipped rather than used as
            // an index.
            if (target >= 1 && target <= textLines.size()) {
                textLines[target - 1] = removed.text;
                setAny = true;
            }
        }
    }
    return setAny ? std::optional<QString>(textLines.join(QLatin1Char('\n'))) : std::nullopt;
}

std::pair<QString, QString> AiCursorFileDiffHelper::resolveIdeReviewTextPair(
    const AiFileDiffActivity &card, const QString &currentText, const AiFileContents &baselines,
    const QString &fallbackText, const std::optional<QString> &projectRoot, const QString &relativePath,
    const std::optional<QString> &syncedCleanContent)
{
    const auto cardNew = reviewCardText(card.newContent);
    const auto cardOld = reviewCardText(card.oldContent);
    QString after;
    if (cardNew && !cardNew->trimmed().isEmpty())
        after = *cardNew;
    else if (!currentText.trimmed().isEmpty())
        after = currentText;
    else if (!fallbackText.trimmed().isEmpty())
        after = fallbackText;
    QString before = reviewUsable(cardOld) ? *cardOld : QString();
    // The map may be keyed by either path, so the card's own path is tried when the relative one
    // gives nothing usable. A usable entry overrides the card's old text.
    std::optional<QString> mapEntry = DiffBaselineHelper::lookupInBaselineMap(baselines, relativePath);
    if (!reviewUsable(mapEntry))
        mapEntry = DiffBaselineHelper::lookupInBaselineMap(baselines, card.pathHint);
    if (reviewUsable(mapEntry))
        before = *mapEntry;
    if (!reviewUsable(before) && reviewUsable(syncedCleanContent))
        before = *syncedCleanContent;
    // The stored-baseline repair may start a fetch for a cloud project, so
    // it is asked only once a step reaches it.
    std::optional<std::optional<QString>> repairedOnce;
    const auto repaired = [&]() -> std::optional<QString> {
        if (!repairedOnce) {
            const QString text = projectRoot
                ? DiffBaselineHelper::repairStoredBaseline(projectRoot, relativePath, QString())
                : QString();
            repairedOnce.emplace(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
        }
        return *repairedOnce;
    };
    if (!reviewUsable(before) && repaired())
        before = *repaired();
    std::optional<QString> reconstruction;
    if (card.diffString && !after.isEmpty())
        reconstruction = UnifiedDiffApplyHelper::reconstructBefore(after, *card.diffString);
    if (!reviewUsable(before) && reconstruction)
        before = *reconstruction;
    const ReviewCounts counts{card.additions + card.deletions};
    // With no usable baseline so far, the preview is undone on the "after" text, and the result is
    // accepted only within 8 changes of the card's total.
    if (!reviewUsable(before) && counts.known() && !after.isEmpty() && !card.previewLines.isEmpty()) {
        const auto reverted = revertUsingPreviewLines(after, card.previewLines);
        if (reverted && reviewChanges(after, *reverted) <= counts.total + 8)
            before = *reverted;
    }
    // A usable baseline can still be the wrong one. With a total of 10, more than 18 changes send
    // the choice to the rebuilt text, then to the card's old text, each under the same limit.
    if (counts.known() && !after.isEmpty() && reviewChanges(after, before) > counts.total + 8) {
        if (reconstruction && reviewChanges(after, *reconstruction) <= counts.total + 8)
            before = *reconstruction;
        if (reviewChanges(after, before) > counts.total + 8 && reviewUsable(cardOld)
            && reviewChanges(after, *cardOld) <= counts.total + 8)
            before = *cardOld;
    }
    if (!after.isEmpty()) {
        const qint64 e = reviewChanges(after, before);
        if (looksLikeWholeFileBaselinePaint(after, before, e)) {
            // The limit passed is 8 below the current change count, so that a replacement has to
            // be clearly closer and not just different.
            if (const auto chosen = preferSurgicalBaseline(
                    {syncedCleanContent, repaired(), reconstruction, cardOld, mapEntry}, after, e - 8))
                before = *chosen;
        }
    }
    if (counts.known() && !after.isEmpty() && reviewChanges(after, before) > counts.total + 8
        && !card.previewLines.isEmpty()) {
        const auto reverted = revertUsingPreviewLines(after, card.previewLines);
        if (reverted && reviewChanges(after, *reverted) <= counts.total + 8)
            before = *reverted;
    }
    // The new file has no earlier text, so whatever unusable value is left gives way to an empty
    // one.
    if (card.isNewFile && card.deletions == 0 && counts.known() && !after.isEmpty() && !reviewUsable(before))
        before = QString();
    return {after, before};
}

std::pair<QString, QString> AiCursorFileDiffHelper::repairInflatedReviewPair(
    const AiFileDiffActivity &card, const AiFileContents &baselines, const std::optional<QString> &projectRoot,
    const QString &afterText, const QString &beforeText, const QString &relativePath,
    const std::optional<QString> &syncedCleanContent)
{
    if (afterText.isEmpty())
        return {afterText, beforeText};
    // The given text serves as both current and fallback text, but the card's own new content
    // still comes first, so resolved.first can differ from afterText.
    const auto resolved = resolveIdeReviewTextPair(card, afterText, baselines, afterText, projectRoot, relativePath,
                                                   syncedCleanContent);
    const QString &resolvedBefore = resolved.second;
    const QString before = reviewUsable(beforeText) ? beforeText : resolvedBefore;
    const qint64 c = reviewChanges(afterText, before);
    const bool paint = looksLikeWholeFileBaselinePaint(afterText, before, c);
    if (paint && reviewUsable(resolvedBefore)) {
        const qint64 d = reviewChanges(afterText, resolvedBefore);
        // The resolved baseline must save more than 8 changes, and a baseline equal to the text is
        // refused because it would show no change: from 300 changes, 1 to 291 qualify.
        if (d > 0 && d < c - 8)
            return {afterText, resolvedBefore};
    }
    const ReviewCounts counts{card.additions + card.deletions};
    if (card.isNewFile && card.deletions == 0 && counts.known() && !reviewUsable(before)
        && !reviewUsable(resolvedBefore))
        return {afterText, QString()};
    if (counts.known() && counts.tolerated(c) && !paint)
        return {afterText, before};
    // The given baseline has failed by now, so one is rebuilt from the diff string and kept only
    // if its change count is tolerated.
    if (counts.known() && card.diffString && c != counts.total) {
        const auto rebuilt = UnifiedDiffApplyHelper::reconstructBefore(afterText, *card.diffString);
        if (rebuilt && counts.tolerated(reviewChanges(afterText, *rebuilt)))
            return {afterText, *rebuilt};
    }
    if (counts.known()) {
        const qint64 own = reviewChanges(resolved.first, resolvedBefore);
        // The preview is undone only when the resolved pair misses the card's counts as well;
        // otherwise that pair is returned below.
        if (!looksLikeWholeFileBaselinePaint(resolved.first, resolvedBefore, own) && !counts.tolerated(own)) {
            const QList<AiDiffLine> lines = !card.previewLines.isEmpty() || !card.diffString
                ? card.previewLines
                : previewFromDiffString(*card.diffString);
            const auto reverted = revertUsingPreviewLines(afterText, lines);
            if (reverted && counts.tolerated(reviewChanges(afterText, *reverted)))
                return {afterText, *reverted};
        }
    }
    return resolved;
}

} // namespace orvane
