// The rules that rank, merge and de-duplicate file-change cards.

#include "app/ai/markup/ai_cursor_file_diff_helper.h"

#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_path_display_helper.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/platform/project_disk_sync_helper.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <numeric>

namespace orvane {
namespace {

// Scores file-change cards by how much they hold, fills gaps in one card from another, and decides
// which paths name the same file. De-duplication drops diffs of paths that are not synced, groups
// the rest by path, keeps the richest card of each group and removes cards that show nothing. The
// list, timeline and count functions share fileDiffDedupeKeepIndexes, which returns positions in
// the list it was given, so callers must apply them to that same list. Sync answers and recent
// counts are cached per thread.
bool isPlaceholder(const std::optional<QString> &text)
{
    return AiChatHistorySlimHelper::isOmittedPlaceholder(text);
}

bool hasCardText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && !isPlaceholder(text);
}

// Refuses a text made up of the single character U+0001 as well as an empty one. Omitted-content
// placeholders are not filtered here, as they are in hasCardText.
bool isUsableBaselineText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && *text != QString(QChar(0x0001));
}

// Backslashes made "/" and every run of slashes collapsed to one.
QString collapsedSlashes(const QString &path)
{
    // Most paths have nothing to change: they are handed back, not rebuilt.
    if (!path.contains(QLatin1Char('\\')) && !path.contains(QLatin1String("//")))
        return path;
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        const QChar slash = c == QLatin1Char('\\') ? QLatin1Char('/') : c;
        // The check looks at what was already written, so mixed runs collapse too: a\/b becomes
        // a/b.
        if (slash == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out.append(slash);
    }
    return out;
}

QString withoutLeadingSlash(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

// Checks the kind and the payload together, so callers may dereference fileDiff() once this
// returns true.
bool isFileDiffItem(const AiActivityItemPtr &item)
{
    return item && item->kind() == AiActivityKind::fileDiff && item->fileDiff();
}

QString cardPath(const AiActivityItemPtr &item)
{
    return item && item->fileDiff() ? item->fileDiff()->pathHint : QString();
}

bool isSyncedFileDiff(const AiActivityItemPtr &item)
{
    return AiCursorFileDiffHelper::isSyncedPath(cardPath(item));
}

// The reading of a card, both de-duplications and the count each ask about
// the same paths in one parse; the answer depends on the path alone.
struct SyncAnswers {
    int scopes = 0;
    QHash<QString, bool> synced;
};

thread_local SyncAnswers t_syncAnswers;

// Union-find over candidate positions; the root only names the group.
struct DiffGroups {
    QList<qsizetype> parent;
    const QList<qint64> &richness;
    const QStringList &paths;

    qsizetype find(qsizetype i)
    {
        qsizetype root = i;
        while (parent[root] != root)
            root = parent[root];
        // Points every position on the way straight at the root, so later lookups are short: with
        // 3 under 2 under 1, find(3) leaves both 3 and 2 directly under 1.
        while (parent[i] != root) {
            const qsizetype next = parent[i];
            parent[i] = root;
            i = next;
        }
        return root;
    }

    void unite(qsizetype a, qsizetype b)
    {
        const qsizetype ra = find(a);
        const qsizetype rb = find(b);
        if (ra == rb)
            return;
        // The richer root stays on top, then the one with the longer path; on a full tie the root
        // of the first argument stays.
        const bool bWins = richness[rb] > richness[ra]
            || (richness[rb] == richness[ra] && paths[rb].size() > paths[ra].size());
        if (bWins)
            parent[ra] = rb;
        else
            parent[rb] = ra;
    }
};

} // namespace

// A final line break ends the last line and does not start another: "a\nb" and "a\nb\n" both count
// 2, and an empty text counts 0.
qint64 AiCursorFileDiffHelper::lineCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const qint64 pieces = text.count(QLatin1Char('\n')) + 1;
    return text.endsWith(QLatin1Char('\n')) ? pieces - 1 : pieces;
}

// Any deletion or earlier text rules a new file out. A streaming card without additions still
// counts as new, since its lines may be yet to come.
bool AiCursorFileDiffHelper::isNewFileCard(qint64 additions, qint64 deletions, bool isStreaming,
                                           const std::optional<QString> &oldContent)
{
    if (deletions > 0 || (oldContent && !oldContent->isEmpty()))
        return false;
    return additions >= 1 || isStreaming;
}

std::pair<qint64, qint64> AiCursorFileDiffHelper::countsFromPreviewLines(const QList<AiDiffLine> &lines)
{
    qint64 additions = 0;
    qint64 deletions = 0;
    for (const auto &line : lines) {
        additions += line.type == AiDiffLineType::add ? 1 : 0;
        deletions += line.type == AiDiffLineType::remove ? 1 : 0;
    }
    return {additions, deletions};
}

// Parses with a limit of 64, so callers that need the rest must work out the remainder separately.
QList<AiDiffLine> AiCursorFileDiffHelper::previewFromDiffString(const QString &diff)
{
    return linesFromUnifiedDiff(diff, 64);
}

// Tells whether the counts and preview look like a whole file listed as added because no old text
// was at hand. One removed or context line in the preview is enough to say no. With additions
// only, a usable old text still gives yes if the card is a new file or the preview covers all its
// additions.
bool AiCursorFileDiffHelper::looksLikeMissingBaselineDump(const AiFileDiffActivity &card)
{
    if (card.additions <= 0 && card.deletions <= 0)
        return false;
    if (!card.previewLines.isEmpty()) {
        for (const auto &line : card.previewLines) {
            if (line.type != AiDiffLineType::add)
                return false;
        }
        if (card.deletions > 0)
            return !isUsableBaselineText(card.oldContent);
        return !isUsableBaselineText(card.oldContent) || card.isNewFile
            || card.previewLines.size() >= card.additions;
    }
    return card.additions > 0 && !isUsableBaselineText(card.oldContent);
}

// Fills in missing counts and preview from the cheapest source that has them: the diff string,
// then the preview, then a diff of the embedded texts. Counts the card already states are not
// overwritten, and a card that offers no source comes back unchanged.
AiFileDiffActivity AiCursorFileDiffHelper::ensureDiffCounts(const AiFileDiffActivity &card)
{
    const bool countsMissing = card.additions == 0 && card.deletions == 0;
    // A preview that looks like a dump is replaced as well, because the diff string can show the
    // real removes and context.
    if ((card.previewLines.isEmpty() || looksLikeMissingBaselineDump(card)) && card.diffString) {
        const QList<AiDiffLine> lines = previewFromDiffString(*card.diffString);
        if (!lines.isEmpty()) {
            const auto [adds, removes] = countsFromPreviewLines(lines);
            AiFileDiffActivity out = card;
            out.previewLines = lines;
            out.additions = countsMissing && adds > 0 ? adds : card.additions;
            out.deletions = countsMissing && removes >= 1 ? removes : card.deletions;
            // A single removed line, stated or parsed, proves that the file existed before.
            out.isNewFile = card.deletions > 0 || removes > 0 ? false : card.isNewFile;
            out.remainingLineCount = card.remainingLineCount >= 1
                ? card.remainingLineCount
                : remainingChangedLinesInDiffString(*card.diffString, lines.size());
            out.hunkCount = card.hunkCount >= 1 ? card.hunkCount : 1;
            return out;
        }
    }
    if (countsMissing && !card.previewLines.isEmpty()) {
        const auto [adds, removes] = countsFromPreviewLines(card.previewLines);
        if (adds > 0 || removes > 0) {
            AiFileDiffActivity out = card;
            out.additions = adds;
            out.deletions = removes;
            out.isNewFile = isNewFileCard(adds, removes, card.isStreaming, card.oldContent);
            return out;
        }
    }
    if (!countsMissing && !card.previewLines.isEmpty())
        return card;
    if (!hasCardText(card.newContent))
        return card;
    const bool hasOld = hasCardText(card.oldContent);
    // Without an old text the diff runs against an empty one and marks every line as added. That
    // fits only a new file whose additions cover the whole text: a card stating 12 additions for a
    // 300-line text is returned as it is.
    if (!hasOld
        && (card.deletions > 0 || (!card.isNewFile && card.additions > 0)
            || (card.additions > 0 && card.additions < lineCount(*card.newContent))))
        return card;
    const TextDiffResult diff = TextDiffHelper::computePreview(*card.newContent, hasOld ? card.oldContent : std::optional<QString>(QString()));
    if (diff.additions == 0 && diff.deletions == 0 && diff.lines.isEmpty())
        return card;
    AiFileDiffActivity out = card;
    out.additions = countsMissing ? diff.additions : card.additions;
    out.deletions = countsMissing ? diff.deletions : card.deletions;
    if (card.previewLines.isEmpty() && !diff.lines.isEmpty())
        out.previewLines = diff.lines;
    // Judged on the final counts, so a flag set before they were known is corrected.
    out.isNewFile = isNewFileCard(out.additions, out.deletions, card.isStreaming, card.oldContent);
    out.remainingLineCount = card.remainingLineCount >= 1 ? card.remainingLineCount : diff.remainingLineCount;
    out.hunkCount = card.hunkCount >= 1 ? card.hunkCount : diff.hunkCount;
    return out;
}

// Changed lines weigh most, then preview lines, with small bonuses for a diff string, a new file
// and any text. 3 additions and 1 deletion with 4 preview lines and a diff string score 400 + 40 +
// 50 = 490. A score of 0 marks a card with nothing to show.
qint64 AiCursorFileDiffHelper::cardRichness(const AiFileDiffActivity &card)
{
    const qint64 changed = card.additions + card.deletions;
    qint64 score = 100 * changed + 10 * card.previewLines.size();
    if (card.diffString && !card.diffString->isEmpty())
        score += 50;
    if (card.isNewFile && (card.additions > 0 || card.deletions > 0))
        score += 5;
    // No trimmed copy of a whole file's text just to see it is not blank.
    const auto nonBlank = [](const std::optional<QString> &text) {
        return text && std::any_of(text->cbegin(), text->cend(), [](QChar c) { return !c.isSpace(); });
    };
    if (nonBlank(card.newContent) || nonBlank(card.oldContent))
        score += 20;
    return score;
}

// Takes each field from the primary card and turns to the fallback only where the primary has
// none; counts are chosen, not added up, since both cards describe the same file. Path and
// streaming state come from the primary alone. The fallback is the first argument, so swapping the
// two changes the result.
AiFileDiffActivity AiCursorFileDiffHelper::mergeMissingFields(const AiFileDiffActivity &fallback,
                                                              const AiFileDiffActivity &primary)
{
    const auto count = [](qint64 mine, qint64 other) { return mine >= 1 ? mine : other; };
    const auto text = [](const std::optional<QString> &mine, const std::optional<QString> &other) {
        return mine && !mine->isEmpty() ? mine : other;
    };
    AiFileDiffActivity out;
    out.pathHint = primary.pathHint;
    out.isStreaming = primary.isStreaming;
    out.additions = count(primary.additions, fallback.additions);
    out.deletions = count(primary.deletions, fallback.deletions);
    out.remainingLineCount = count(primary.remainingLineCount, fallback.remainingLineCount);
    out.hunkCount = count(primary.hunkCount, fallback.hunkCount);
    out.previewLines = primary.previewLines.isEmpty() ? fallback.previewLines : primary.previewLines;
    out.oldContent = text(primary.oldContent, fallback.oldContent);
    out.newContent = text(primary.newContent, fallback.newContent);
    // Decided by presence, not content: an empty diff string in the primary still wins, unlike the
    // two texts above.
    out.diffString = primary.diffString ? primary.diffString : fallback.diffString;
    if (primary.isNewFile && fallback.isNewFile)
        out.isNewFile = true;
    else if (!primary.isNewFile)
        out.isNewFile = false;
    else
        out.isNewFile = isNewFileCard(out.additions, out.deletions, primary.isStreaming,
                                      primary.oldContent ? primary.oldContent : fallback.oldContent);
    return out;
}

AiFileDiffActivity AiCursorFileDiffHelper::preferRicher(const AiFileDiffActivity &a, const AiFileDiffActivity &b)
{
    // On equal scores the first card is the primary one, so the order of the arguments settles
    // ties.
    const bool aIsPrimary = cardRichness(a) >= cardRichness(b);
    return ensureDiffCounts(aIsPrimary ? mergeMissingFields(b, a) : mergeMissingFields(a, b));
}

bool AiCursorFileDiffHelper::pathsReferToSameFile(const QString &a, const QString &b)
{
    const QString left = collapsedSlashes(a.trimmed());
    const QString right = collapsedSlashes(b.trimmed());
    if (left.isEmpty() || right.isEmpty())
        return false;
    if (left == right)
        return true;
    // The slash in front makes the match end at a folder boundary: app/page.tsx matches
    // src/app/page.tsx but not myapp/page.tsx.
    return left.endsWith(QLatin1Char('/') + right) || right.endsWith(QLatin1Char('/') + left);
}

// Tries the most exact rule first: the project root, then known project folders, then the first
// familiar source folder. If none applies, the path is only cleaned up. Empty means that the path
// was blank or is the root itself.
QString AiCursorFileDiffHelper::resolveWorkspaceRelativePath(const QString &path,
                                                             const std::optional<QString> &projectRoot)
{
    static const AiTextPattern managedProjects(QStringLiteral("/projects/[^/]+/(.+)$"));
    static const AiTextPattern documentsExport(QStringLiteral("/OrvaneRezerer/[^/]+/(.+)$"),
                                               AiTextPattern::CaseInsensitive);
    static const AiTextPattern sourceFolder(QStringLiteral("/(?:app|lib|src|components|pages)/"));
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty())
        return QString();
    QString root = projectRoot.value_or(QString()).trimmed();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (!root.isEmpty()) {
        if (p == root)
            return QString();
        // The added slash keeps a sibling folder out: with the root /work/app, /work/app2/a.ts is
        // not cut.
        if (p.startsWith(root + QLatin1Char('/')))
            return p.mid(root.size() + 1);
    }
    // Only a path starting with a slash or a drive ("C:") can be absolute;
    // the pattern is asked about those alone.
    const bool mayBeAbsolute = p.startsWith(QLatin1Char('/')) || (p.size() > 1 && p.at(1) == QLatin1Char(':'));
    if (mayBeAbsolute && AiPathDisplayHelper::looksLikeAbsolutePath(p)) {
        // These run before the source-folder rule because they keep more of the path:
        // /projects/x/web/src/a.ts gives web/src/a.ts here, while the rule below would give
        // src/a.ts.
        for (const AiTextPattern *pattern : {&managedProjects, &documentsExport}) {
            if (const auto m = pattern->match(p); m.hasMatch()) {
                const QString rest = m.captured(1).trimmed();
                if (!rest.isEmpty())
                    return rest;
            }
        }
        if (const auto m = sourceFolder.match(p); m.hasMatch()) {
            // Skips only the slash, so the folder name stays: /home/me/shop/src/main.cpp becomes
            // src/main.cpp.
            const QString rest = p.mid(m.capturedStart() + 1);
            if (!rest.isEmpty())
                return rest;
        }
    }
    return collapsedSlashes(withoutLeadingSlash(p));
}

// Without a root the folder patterns are not tried and an absolute path keeps all its folders.
// Comparison by path ending can still match it with a shorter form. A path equal to the root
// resolves to empty and gets the same plain clean-up.
QString AiCursorFileDiffHelper::normalizeActivityPath(const QString &path, const std::optional<QString> &projectRoot)
{
    if (projectRoot && !projectRoot->trimmed().isEmpty()) {
        const QString relative = resolveWorkspaceRelativePath(path, projectRoot->trimmed());
        if (!relative.isEmpty())
            return relative;
    }
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return collapsedSlashes(withoutLeadingSlash(p));
}

bool AiCursorFileDiffHelper::isEmptyDiffStub(const AiFileDiffActivity &card)
{
    // A streaming card is kept even when empty, since its content may still arrive.
    return !card.isStreaming && cardRichness(card) <= 0;
}

QSet<qsizetype> AiCursorFileDiffHelper::fileDiffDedupeKeepIndexes(const AiActivityItemList &items,
                                                                  const std::optional<QString> &projectRoot)
{
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (isFileDiffItem(items.at(i)))
            candidates.append(i);
    }
    if (candidates.isEmpty())
        return {};
    QStringList paths;
    QList<qint64> richness;
    for (const qsizetype i : candidates) {
        const AiFileDiffActivity &card = *items.at(i)->fileDiff();
        paths.append(normalizeActivityPath(card.pathHint, projectRoot));
        richness.append(cardRichness(card));
    }
    // The groups refer to these two lists, and the segment views below point into the paths, so
    // neither list may change from here on.
    DiffGroups groups{{}, richness, paths};
    groups.parent.resize(candidates.size());
    std::iota(groups.parent.begin(), groups.parent.end(), 0);
    // Grouping by suffix is transitive, which no single key per path can
    // express, so pairs are compared; but two paths of one file always share
    // their last segment, so only pairs within a segment's run can match.
    // That keeps a reply with hundreds of file changes from comparing every
    // pair on each streaming refresh. The runs come from sorting views of the
    // segments: this runs on the UI loop for every full parse of a reply.
    QList<std::pair<QStringView, qsizetype>> bySegment;
    bySegment.reserve(candidates.size());
    for (qsizetype c = 0; c < candidates.size(); ++c) {
        const QString &path = paths.at(c);
        // Without a slash lastIndexOf gives -1, so the view starts at 0 and covers the whole name.
        bySegment.append({QStringView(path).sliced(path.lastIndexOf(QLatin1Char('/')) + 1), c});
    }
    // Sorting by segment puts equal ones side by side, which lets the loop below find each run
    // with a single forward scan.
    std::sort(bySegment.begin(), bySegment.end());
    for (qsizetype start = 0; start < bySegment.size();) {
        qsizetype end = start + 1;
        while (end < bySegment.size() && bySegment.at(end).first == bySegment.at(start).first)
            ++end;
        for (qsizetype a = start; a < end; ++a) {
            for (qsizetype b = a + 1; b < end; ++b) {
                if (pathsReferToSameFile(paths.at(bySegment.at(a).second), paths.at(bySegment.at(b).second)))
                    groups.unite(bySegment.at(a).second, bySegment.at(b).second);
            }
        }
        start = end;
    }
    // The kept card of each group, by the group's root.
    QList<qsizetype> keptOfGroup(candidates.size(), -1);
    for (qsizetype c = 0; c < candidates.size(); ++c) {
        qsizetype &kept = keptOfGroup[groups.find(c)];
        // Ranks as unite does, so the richer card wins, then the longer path. Positions are
        // visited in rising order and only a strictly better card takes over, so the earliest
        // stays on a full tie.
        if (kept < 0
            || richness.at(c) > richness.at(kept)
            || (richness.at(c) == richness.at(kept) && paths.at(c).size() > paths.at(kept).size()))
            kept = c;
    }
    QSet<qsizetype> keep;
    // Positions that are not a group's root still hold -1 and are skipped. The set returned holds
    // positions in the caller's list, not candidate numbers.
    for (const qsizetype c : std::as_const(keptOfGroup)) {
        // An empty stub, told from the richness already at hand.
        if (c >= 0 && (items.at(candidates.at(c))->fileDiff()->isStreaming || richness.at(c) > 0))
            keep.insert(candidates.at(c));
    }
    return keep;
}

bool AiCursorFileDiffHelper::isSyncedPath(const QString &path)
{
    // With no scope open nothing is stored, so an answer cannot outlive the work it was cached
    // for.
    if (t_syncAnswers.scopes == 0)
        return ProjectDiskSyncHelper::shouldIncludeInCloudSync(path);
    if (const auto it = t_syncAnswers.synced.constFind(path); it != t_syncAnswers.synced.constEnd())
        return *it;
    const bool synced = ProjectDiskSyncHelper::shouldIncludeInCloudSync(path);
    t_syncAnswers.synced.insert(path, synced);
    return synced;
}

AiCursorFileDiffHelper::SyncAnswerScope::SyncAnswerScope()
{
    ++t_syncAnswers.scopes;
}

AiCursorFileDiffHelper::SyncAnswerScope::~SyncAnswerScope()
{
    // Only the outermost scope empties the cache. The counter is per thread, so a scope has to end
    // on the thread that opened it.
    if (--t_syncAnswers.scopes == 0)
        t_syncAnswers.synced.clear();
}

AiActivityItemList AiCursorFileDiffHelper::dedupeFileDiffActivityItems(const AiActivityItemList &items,
                                                                       const std::optional<QString> &projectRoot)
{
    AiActivityItemList synced;
    bool droppedAny = false;
    for (const auto &item : items) {
        if (isFileDiffItem(item) && !isSyncedFileDiff(item)) {
            droppedAny = true;
            continue;
        }
        synced.append(item);
    }
    // Takes the caller's list back, so an unchanged result is not a rebuilt copy.
    if (!droppedAny)
        synced = items;
    // The positions returned refer to the filtered list, which is why the loop below walks synced
    // and not items.
    const QSet<qsizetype> keep = fileDiffDedupeKeepIndexes(synced, projectRoot);
    if (keep.isEmpty())
        return withoutEmptyFileDiffStubs(synced);
    AiActivityItemList kept;
    for (qsizetype i = 0; i < synced.size(); ++i) {
        if (!isFileDiffItem(synced.at(i)) || keep.contains(i))
            kept.append(synced.at(i));
    }
    return withoutEmptyFileDiffStubs(kept.size() == synced.size() ? synced : kept);
}

AiChatTimeline AiCursorFileDiffHelper::dedupeTimelineFileDiffs(const AiChatTimeline &timeline,
                                                               const std::optional<QString> &projectRoot)
{
    // Cards are gathered across all groups, so the same file changed in two groups is still found.
    // Each entry of positions gives the group and the place of the card at the same index in
    // collected.
    AiActivityItemList collected;
    QList<std::pair<qsizetype, qsizetype>> positions;
    qsizetype fileDiffItems = 0;
    for (qsizetype g = 0; g < timeline.size(); ++g) {
        const auto *group = timeline.at(g) ? timeline.at(g)->as<AiChatTimelineActivities>() : nullptr;
        if (!group)
            continue;
        for (qsizetype i = 0; i < group->items.size(); ++i) {
            const auto &item = group->items.at(i);
            if (!isFileDiffItem(item))
                continue;
            ++fileDiffItems;
            if (isSyncedFileDiff(item)) {
                collected.append(item);
                positions.append({g, i});
            }
        }
    }
    if (collected.size() < 2)
        return withoutEmptyFileDiffsInTimeline(timeline);
    const QSet<qsizetype> keep = fileDiffDedupeKeepIndexes(collected, projectRoot);
    // Nothing to drop (the usual case once a reply's changes were deduped):
    // rebuilding every group of a long timeline would only copy it.
    if (keep.size() == collected.size() && collected.size() == fileDiffItems)
        return withoutEmptyFileDiffsInTimeline(timeline);
    QSet<std::pair<qsizetype, qsizetype>> keptPositions;
    for (const qsizetype c : keep)
        keptPositions.insert(positions.at(c));
    AiChatTimeline rebuilt;
    for (qsizetype g = 0; g < timeline.size(); ++g) {
        const auto *group = timeline.at(g) ? timeline.at(g)->as<AiChatTimelineActivities>() : nullptr;
        if (!group) {
            rebuilt.append(timeline.at(g));
            continue;
        }
        AiActivityItemList items;
        for (qsizetype i = 0; i < group->items.size(); ++i) {
            if (!isFileDiffItem(group->items.at(i)) || keptPositions.contains({g, i}))
                items.append(group->items.at(i));
        }
        // A group that held nothing but dropped cards disappears instead of staying as an empty
        // block.
        if (items.isEmpty())
            continue;
        // An untouched group keeps its existing entry; only a group that lost cards gets a new
        // one.
        rebuilt.append(items.size() == group->items.size() ? timeline.at(g)
                                                           : makeTimelineItem(AiChatTimelineActivities{items}));
    }
    return withoutEmptyFileDiffsInTimeline(rebuilt);
}

AiActivityItemList AiCursorFileDiffHelper::withoutEmptyFileDiffStubs(const AiActivityItemList &items)
{
    const auto isStub = [](const AiActivityItemPtr &item) {
        return isFileDiffItem(item) && isEmptyDiffStub(*item->fileDiff());
    };
    // The usual list has no stubs and is returned without building another.
    if (std::none_of(items.begin(), items.end(), isStub))
        return items;
    AiActivityItemList out;
    for (const auto &item : items) {
        if (!isStub(item))
            out.append(item);
    }
    return out;
}

AiChatTimeline AiCursorFileDiffHelper::withoutEmptyFileDiffsInTimeline(const AiChatTimeline &timeline)
{
    AiChatTimeline out;
    bool changed = false;
    for (const auto &entry : timeline) {
        const auto *group = entry ? entry->as<AiChatTimelineActivities>() : nullptr;
        if (!group) {
            out.append(entry);
            continue;
        }
        const AiActivityItemList filtered = withoutEmptyFileDiffStubs(group->items);
        // This also drops a group that was already empty before filtering.
        if (filtered.isEmpty()) {
            changed = true;
            continue;
        }
        if (filtered.size() == group->items.size()) {
            out.append(entry);
        } else {
            changed = true;
            out.append(makeTimelineItem(AiChatTimelineActivities{filtered}));
        }
    }
    return changed ? out : timeline;
}

namespace {

// Counts files, not cards: two cards for one file count once, and a file whose kept card is an
// empty stub does not count.
qint64 countUniqueUserVisibleFileDiffs(const AiActivityItemList &items, const std::optional<QString> &projectRoot)
{
    AiActivityItemList synced;
    for (const auto &item : items) {
        if (isFileDiffItem(item) && isSyncedFileDiff(item))
            synced.append(item);
    }
    return synced.isEmpty() ? 0 : AiCursorFileDiffHelper::fileDiffDedupeKeepIndexes(synced, projectRoot).size();
}

} // namespace

qint64 AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(const AiActivityItemList &items,
                                                              const std::optional<QString> &projectRoot)
{
    // A streaming reply asks this on every tick, mostly of the very list it
    // asked last (a display's ticks share their activities). The entry holds
    // its own reference, so a list that shares its data cannot have changed:
    // its items are immutable records.
    struct Counted {
        AiActivityItemList items;
        std::optional<QString> projectRoot;
        qint64 count = 0;
    };
    thread_local std::array<std::optional<Counted>, 2> counted;
    for (const std::optional<Counted> &entry : counted) {
        // Compares the address of the data and not the items, so a hit costs the same for any
        // length. A list rebuilt with equal items has another address and is counted again.
        if (entry && entry->items.constData() == items.constData() && entry->items.size() == items.size()
            && entry->projectRoot == projectRoot)
            return entry->count;
    }
    const qint64 count = countUniqueUserVisibleFileDiffs(items, projectRoot);
    // One entry per project root: the header asks with the root, the
    // fingerprint without.
    const bool first = !counted[0] || counted[0]->projectRoot == projectRoot;
    counted[first ? 0 : 1] = Counted{items, projectRoot, count};
    return count;
}


std::optional<AiFileDiffActivity> AiCursorFileDiffHelper::fileDiffFromDisplayActivities(
    const AiActivityItemList &items, const QString &path)
{
    QString asked = path;
    asked.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Both sides lose one leading slash, so /app/page.tsx asks for the same card as app/page.tsx.
    asked = withoutLeadingSlash(asked);
    const QString name = asked.section(QLatin1Char('/'), -1);
    // A card of another folder's file with the same name (app/about/page.tsx
    // for app/page.tsx) is a different file: cards that match by name only
    // are taken only when no card matches by path.
    QList<const AiFileDiffActivity *> byPath;
    QList<const AiFileDiffActivity *> byName;
    for (const auto &item : items) {
        if (!isFileDiffItem(item))
            continue;
        QString own = item->fileDiff()->pathHint;
        own.replace(QLatin1Char('\\'), QLatin1Char('/'));
        own = withoutLeadingSlash(own);
        if (own == asked || own.endsWith(QLatin1Char('/') + asked) || asked.endsWith(QLatin1Char('/') + own))
            byPath.append(&*item->fileDiff());
        else if (!name.isEmpty() && own.endsWith(QLatin1Char('/') + name))
            byName.append(&*item->fileDiff());
    }
    std::optional<AiFileDiffActivity> merged;
    // Folds all matching cards into one, each step keeping the richer card and filling its gaps
    // from the other. On equal scores the card merged so far stays primary, and without a match
    // the result is empty.
    for (const AiFileDiffActivity *card : byPath.isEmpty() ? byName : byPath)
        merged = merged ? preferRicher(*merged, *card) : *card;
    return merged;
}

} // namespace orvane
