/*
 * Pulls mermaid sources out of a text, judges whether such a source looks drawable, and thins
 * repeated file changes out of activity lists and timelines. Both dedupe functions work in two
 * passes: the first records the position of the last visible change of a path, the second keeps a
 * file change only at a recorded position and only when it is no empty stub. Positions are the
 * sole link between the passes, so both must count the same items in the same order, null ones
 * included. The inputs are never changed; results are new lists that share the kept items.
 */
#include "app/ai/markup/ai_chat_display_neighbours.h"

#include "app/ai/markup/ai_markup_fence.h"
#include "app/platform/project_disk_sync_helper.h"

#include <QSet>

namespace orvane::displayneighbours {
namespace {

// New content of white space alone counts as none. With no additions, deletions or preview lines
// and new content " \n", a finished diff is a stub, while the same diff still streaming is kept
// because its lines may yet come.
bool isEmptyStub(const AiFileDiffActivity &diff)
{
    const bool hasNewContent = diff.newContent && !diff.newContent->trimmed().isEmpty();
    return diff.additions == 0 && diff.deletions == 0 && diff.previewLines.isEmpty() && !hasNewContent
        && !diff.isStreaming;
}

// The null and kind checks come first, so callers may pass any entry. A path refused here is never
// recorded by lastChangePerPath, which makes both dedupe functions drop its changes.
bool isVisibleFileDiff(const AiActivityItemPtr &item)
{
    return item && item->fileDiff() && ProjectDiskSyncHelper::shouldIncludeInCloudSync(item->fileDiff()->pathHint);
}

// Index of the last visible change of every path across `items`.
QSet<qsizetype> lastChangePerPath(const QList<AiActivityItemPtr> &items)
{
    // Walking upwards and overwriting leaves the highest index of a path: changes to a, b, a at 0,
    // 1, 2 give {1, 2}.
    QHash<QString, qsizetype> last;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (isVisibleFileDiff(items.at(i)))
            last.insert(items.at(i)->fileDiff()->pathHint, i);
    }
    QSet<qsizetype> keep;
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        keep.insert(it.value());
    return keep;
}

} // namespace

QStringList extractDiagrams(const QString &text)
{
    QStringList out;
    if (!text.contains(QLatin1String("```"))) return out;
    static const QStringList tags{QStringLiteral("mermaid")};
    // The tag is matched in any case: fold a lower-cased copy, whose offsets
    // are those of the text for the ASCII tag.
    const QString folded = text.toLower();
    // Some letters change length when lower-cased. Block offsets found in the copy would then cut
    // the text at the wrong places, so such a text yields no diagrams.
    if (folded.size() != text.size())
        return out;
    for (const auto &block : AiMarkupFence::closedBlocks(folded, tags)) {
        // The body is cut from the original text, as labels and keywords such as sequenceDiagram
        // need their own case.
        const QString source = block.body(text).trimmed();
        if (!source.isEmpty() && !out.contains(source))
            out.append(source);
    }
    // A closed block with a blank body adds nothing, so it also leads here; once one source is
    // found, a later open block waits until it closes.
    if (out.isEmpty()) {
        if (const auto open = AiMarkupFence::openBlock(folded, tags)) {
            const QString source = AiMarkupFence::cutOpenBody(open->body(text)).trimmed();
            if (!source.isEmpty())
                out.append(source);
        }
    }
    return out;
}

bool isRenderableSource(const QString &source)
{
    static const QStringList kinds{
        QStringLiteral("graph"), QStringLiteral("flowchart"), QStringLiteral("sequenceDiagram"),
        QStringLiteral("classDiagram"), QStringLiteral("stateDiagram"), QStringLiteral("stateDiagram-v2"),
        QStringLiteral("erDiagram"), QStringLiteral("journey"), QStringLiteral("gantt"), QStringLiteral("pie"),
        QStringLiteral("gitGraph"), QStringLiteral("mindmap"), QStringLiteral("timeline"),
        QStringLiteral("quadrantChart"), QStringLiteral("requirementDiagram"), QStringLiteral("C4Context"),
        QStringLiteral("xychart-beta"), QStringLiteral("sankey-beta"), QStringLiteral("block-beta")};
    // Blank lines and "%%" comments go first, so that "%% note" above "graph TD" does not hide the
    // kind line.
    QStringList lines;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("%%")))
            lines.append(t);
    }
    if (lines.isEmpty())
        return false;
    // The kind is the first word, matched with its case. A known kind settles the answer alone:
    // "graph TD" with no second line is refused without trying the connectors.
    const QString kind = lines.first().section(QLatin1Char(' '), 0, 0);
    if (kinds.contains(kind))
        return lines.size() > 1;
    static const QStringList connectors{QStringLiteral("-->"), QStringLiteral("---"), QStringLiteral("==>"),
                                        QStringLiteral("-.->"), QStringLiteral("->>")};
    qsizetype syntaxLines = 0;
    for (const QString &line : lines) {
        for (const QString &connector : connectors) {
            if (line.contains(connector)) {
                ++syntaxLines;
                break;
            }
        }
    }
    return syntaxLines >= 1;
}

AiActivityItemList dedupeFileDiffActivityItems(const AiActivityItemList &items)
{
    const QSet<qsizetype> keep = lastChangePerPath(items);
    AiActivityItemList out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto &item = items.at(i);
        if (item && item->fileDiff()) {
            // The last change is chosen before the stub test, so a path whose last change is a
            // stub leaves no item.
            if (!keep.contains(i) || isEmptyStub(*item->fileDiff()))
                continue;
        }
        out.append(item);
    }
    return out;
}

AiChatTimeline dedupeTimelineFileDiffs(const AiChatTimeline &timeline)
{
    // Groups are joined into one list so that a path changed in two groups survives only in the
    // later one.
    QList<AiActivityItemPtr> all;
    for (const auto &entry : timeline) {
        if (const auto *group = entry->as<AiChatTimelineActivities>())
            all.append(group->items);
    }
    const QSet<qsizetype> keep = lastChangePerPath(all);
    AiChatTimeline out;
    qsizetype index = 0;
    for (const auto &entry : timeline) {
        const auto *group = entry->as<AiChatTimelineActivities>();
        if (!group) {
            out.append(entry);
            continue;
        }
        AiActivityItemList items;
        bool changed = false;
        for (const auto &item : group->items) {
            // The index must advance for dropped and null items too, or every later item would be
            // checked against another one's position.
            const qsizetype at = index++;
            if (item && item->fileDiff() && (!keep.contains(at) || isEmptyStub(*item->fileDiff()))) {
                changed = true;
                continue;
            }
            items.append(item);
        }
        // An untouched group keeps its own entry, even if it was empty from the start; a group
        // that lost items is rebuilt, and one that lost them all disappears.
        if (!changed)
            out.append(entry);
        else if (!items.isEmpty())
            out.append(makeTimelineItem(AiChatTimelineActivities{items}));
    }
    return out;
}

qint64 uniqueUserVisibleFileDiffCount(const AiActivityItemList &items)
{
    QSet<QString> paths;
    for (const auto &item : dedupeFileDiffActivityItems(items)) {
        if (isVisibleFileDiff(item))
            paths.insert(item->fileDiff()->pathHint);
    }
    return paths.size();
}

} // namespace orvane::displayneighbours
