/*
 * Reads the text of a report or of a design brief into records, one line at a time. Both parsers
 * trim the body, then remember the last header they recognised, so what a line means depends on
 * the header above it. Known keys decide what counts as a header, and lines that fit nowhere are
 * skipped. The report parser fills its record as it goes and buffers only the open section, while
 * the brief parser collects bullets and sub-keys apart and folds them into the entries after the
 * last line.
 */
#include "app/ai/model/ai_report.h"

#include "app/ai/model/ai_text_pattern.h"

#include <utility>

namespace orvane {
namespace {

// Lower case, because the parser lowers a written key before looking it up here. A word missing
// from this list never starts a new block.
const QStringList &reportKeys()
{
    static const QStringList keys{"title", "verdict", "score", "summary", "scores", "findings",
                                  "strengths", "gaps", "recommendations", "section"};
    return keys;
}

// Serves two purposes: normalizeKey accepts only these keys, and orderedEntries shows entries in
// this sequence, so moving a key changes the display order.
const QStringList &canonicalBriefKeys()
{
    static const QStringList keys{"goal", "business", "surface", "layout", "content", "states",
                                  "design_tokens", "visual_direction", "signature", "anti_clone",
                                  "uniqueness_dna", "motion", "accessibility", "assets", "acceptance"};
    return keys;
}

// Counts characters, not columns: one tab counts as 1, so a line indented by a single tab still
// passes the "less than 2" header tests, while two spaces do not.
qsizetype leadingSpaceCount(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n).isSpace())
        ++n;
    return n;
}

// Index of the first colon when it stands after the first character, else -1.
qsizetype keyColon(const QString &content)
{
    const qsizetype colon = content.indexOf(QLatin1Char(':'));
    return colon > 0 ? colon : -1;
}

void joinLine(QString &into, const QString &line)
{
    if (!into.isEmpty())
        into += QLatin1Char('\n');
    into += line;
}

// A repeated key keeps its first position and takes the last value, which keeps the keys of a
// parsed brief unique.
void upsertBriefEntry(QList<AiDesignBriefEntry> &entries, const QString &key, const QString &value)
{
    for (auto &entry : entries) {
        if (entry.key == key) {
            entry.value = value;
            return;
        }
    }
    entries.append({key, value});
}

using OrderedPairs = QList<std::pair<QString, QString>>;

// Same rule for the sub-keys of a section; they are compared exactly, so "Empty" and "empty" stay
// two pairs.
void upsertPair(OrderedPairs &pairs, const QString &key, const QString &value)
{
    for (auto &pair : pairs) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    pairs.append({key, value});
}

} // namespace

// The note is cut off at the dash first, and only the rest is split at its colon. "Layout: 8/10 -
// tight grid" gives label "Layout", score "8/10" and note "tight grid"; without a colon before the
// dash, the whole head is the label and the score stays empty.
AiReportScoreRow AiReportScoreRow::parse(const QString &bullet)
{
    static const AiTextPattern dash(QStringLiteral("\\s+[\u2014\u2013-]\\s+"));
    const QString text = bullet.trimmed();
    AiReportScoreRow row;
    QString head = text;
    const auto m = dash.match(text);
    if (m.hasMatch()) {
        row.note = text.mid(m.capturedEnd()).trimmed();
        head = text.left(m.capturedStart()).trimmed();
    }
    // Searched in the head only, so a colon inside the note is never taken for the one before the
    // score.
    const qsizetype colon = keyColon(head);
    if (colon > 0) {
        row.label = head.left(colon).trimmed();
        row.score = head.mid(colon + 1).trimmed();
    } else {
        row.label = head;
    }
    return row;
}

// Only a blank body gives no value. Text without a single known header still gives a report, one
// for which isEmpty() is true, so callers need both checks.
std::optional<AiReport> AiReport::parse(const QString &body)
{
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    AiReport report;
    QString key;
    std::optional<AiReportSection> open;
    // Moves the buffered section into the report. One with neither a name nor lines is dropped,
    // and calling this with nothing open does nothing.
    const auto closeSection = [&] {
        if (open && (!open->name.isEmpty() || !open->lines.isEmpty()))
            report.sections.append(*open);
        open.reset();
    };
    // Trimming the whole body also removed the first line's indentation, so that line can be a
    // header however far it was indented.
    for (const QString &line : trimmed.split(QLatin1Char('\n'))) {
        const QString content = line.trimmed();
        if (content.isEmpty())
            continue;
        const qsizetype colon = keyColon(content);
        // Two or more leading blanks make a line content: "  summary: short" below a section
        // header stays a line of that section instead of replacing the summary.
        if (leadingSpaceCount(line) < 2 && colon > 0) {
            const QString candidate = content.left(colon).trimmed().toLower();
            if (reportKeys().contains(candidate)) {
                // Any known header ends the open section, not just another "section".
                closeSection();
                const QString value = content.mid(colon + 1).trimmed();
                // A bare "title:" leaves an earlier title as it was; a later non-empty one
                // replaces it.
                if (!value.isEmpty()) {
                    if (candidate == QLatin1String("title"))
                        report.title = value;
                    else if (candidate == QLatin1String("verdict"))
                        report.verdict = value;
                    else if (candidate == QLatin1String("score"))
                        report.score = value;
                    else if (candidate == QLatin1String("summary"))
                        report.summary = value;
                    else if (candidate == QLatin1String("section"))
                        open = AiReportSection{value, {}};
                }
                // Set even when the value is empty, so that the lines below a bare "summary:" or
                // "section:" find their target.
                key = candidate;
                continue;
            }
        }
        if (key.isEmpty())
            continue;
        if (content.startsWith(QLatin1String("- "))) {
            const QString item = content.mid(2).trimmed();
            if (item.isEmpty())
                continue;
            if (key == QLatin1String("scores")) {
                report.scoreRows.append(AiReportScoreRow::parse(item));
            } else if (key == QLatin1String("findings") || key == QLatin1String("strengths")
                       || key == QLatin1String("gaps")) {
                // Strengths and gaps share one list with the findings, in written order; the
                // record does not keep which header an item came from.
                report.findings.append(item);
            } else if (key == QLatin1String("recommendations")) {
                report.recommendations.append(item);
            } else if (key == QLatin1String("section")) {
                // A "section:" without a name opened nothing above; its first line opens an
                // unnamed section here.
                if (!open)
                    open = AiReportSection{};
                open->lines.append(item);
            } else if (key == QLatin1String("summary")) {
                joinLine(report.summary, item);
            }
            // A bullet ends here under every key, so one below "title", "verdict" or "score" is
            // dropped.
            continue;
        }
        // An unbulleted line with a colon reads as an unknown key and is left out of the summary,
        // whereas a bullet may contain one.
        if (key == QLatin1String("summary") && !content.contains(QLatin1Char(':'))) {
            joinLine(report.summary, content);
        } else if (key == QLatin1String("section")) {
            if (!open)
                open = AiReportSection{};
            open->lines.append(content);
        }
    }
    // The last section has no header after it to close it.
    closeSection();
    return report;
}

bool AiReport::isEmpty() const
{
    return title.isEmpty() && verdict.isEmpty() && score.isEmpty() && summary.isEmpty()
        && scoreRows.isEmpty() && findings.isEmpty() && recommendations.isEmpty() && sections.isEmpty();
}

QString AiReport::displayTitle() const
{
    const QString t = title.trimmed();
    return t.isEmpty() ? QStringLiteral("Report") : t;
}

// Expects a trimmed key, since each blank becomes an underscore and a leading one would spoil the
// lookup. "Design Tokens" becomes "design_tokens" and is found in the list; "DesignTokens" becomes
// "designtokens" and needs the alias below.
QString AiDesignBrief::normalizeKey(const QString &key)
{
    QString k = key.toLower();
    k.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (k == QLatin1String("a11y"))
        return QStringLiteral("accessibility");
    if (k == QLatin1String("designtokens"))
        return QStringLiteral("design_tokens");
    if (k == QLatin1String("visualdirection"))
        return QStringLiteral("visual_direction");
    if (k == QLatin1String("anticlone"))
        return QStringLiteral("anti_clone");
    if (k == QLatin1String("uniquenessdna"))
        return QStringLiteral("uniqueness_dna");
    return canonicalBriefKeys().contains(k) ? k : QString();
}

// Gives no value when no entry was found, not just for a blank body. Values written beside their
// key are stored at once; bullets and sub-keys wait until the end and then win: "Layout: grid"
// followed by "layout:" with "- hero" and "- footer" ends as "hero; footer".
std::optional<AiDesignBrief> AiDesignBrief::parse(const QString &body)
{
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QList<AiDesignBriefEntry> entries;
    QString section;
    QStringList layoutItems, motionItems, acceptanceItems;
    OrderedPairs states, tokens, accessibility;
    // Keeps "sub-key: value" for the three sections that hold pairs; under any other section the
    // text is dropped.
    const auto storeSubEntry = [&](const QString &text) {
        const qsizetype colon = keyColon(text);
        if (colon <= 0)
            return;
        const QString sub = text.left(colon).trimmed();
        const QString value = text.mid(colon + 1).trimmed();
        if (section == QLatin1String("states"))
            upsertPair(states, sub, value);
        else if (section == QLatin1String("design_tokens"))
            upsertPair(tokens, sub, value);
        else if (section == QLatin1String("accessibility"))
            upsertPair(accessibility, sub, value);
    };
    for (const QString &line : trimmed.split(QLatin1Char('\n'))) {
        const QString content = line.trimmed();
        if (content.isEmpty())
            continue;
        // Bullet and bold marks are removed first, so "- **Goal:** ship it" reads as key "goal"
        // with value "ship it".
        QString flat = content;
        if (flat.startsWith(QLatin1String("- ")) || flat.startsWith(QLatin1String("* ")))
            flat = flat.mid(2).trimmed();
        flat.remove(QStringLiteral("**"));
        const qsizetype flatColon = keyColon(flat);
        if (flatColon > 0) {
            const QString key = normalizeKey(flat.left(flatColon).trimmed());
            const QString value = flat.mid(flatColon + 1).trimmed();
            if (!key.isEmpty() && !value.isEmpty()) {
                upsertBriefEntry(entries, key, value);
                // The entry is complete, so the lines after it must not fall into the section that
                // was open before.
                section.clear();
                continue;
            }
        }
        // A known key reaching this point has no value beside it and opens a section. The bullet
        // mark is still in place here, so "- layout:" does not count as a header.
        if (leadingSpaceCount(line) < 2) {
            QString header = content;
            header.remove(QStringLiteral("**"));
            const qsizetype colon = keyColon(header);
            if (colon > 0) {
                const QString key = normalizeKey(header.left(colon).trimmed());
                if (!key.isEmpty()) {
                    section = key;
                    continue;
                }
            }
        }
        if (section.isEmpty())
            continue;
        if (content.startsWith(QLatin1String("- "))) {
            const QString item = content.mid(2).trimmed();
            if (item.isEmpty())
                continue;
            if (section == QLatin1String("layout")) {
                layoutItems.append(item);
                continue;
            }
            if (section == QLatin1String("motion")) {
                motionItems.append(item);
                continue;
            }
            if (section == QLatin1String("acceptance")) {
                acceptanceItems.append(item);
                continue;
            }
            // Other sections read a bullet as "sub-key: value".
            storeSubEntry(item);
            continue;
        }
        storeSubEntry(content);
    }
    // Runs after the loop, when the lists are complete; an empty list leaves an entry written
    // beside its key alone.
    const auto addItems = [&](const QString &key, const QStringList &items) {
        if (!items.isEmpty())
            upsertBriefEntry(entries, key, items.join(QStringLiteral("; ")));
    };
    const auto addPairs = [&](const QString &key, const OrderedPairs &pairs) {
        if (pairs.isEmpty())
            return;
        QStringList parts;
        for (const auto &pair : pairs)
            parts.append(pair.first + QStringLiteral(": ") + pair.second);
        upsertBriefEntry(entries, key, parts.join(QStringLiteral("; ")));
    };
    addItems(QStringLiteral("layout"), layoutItems);
    addItems(QStringLiteral("motion"), motionItems);
    addItems(QStringLiteral("acceptance"), acceptanceItems);
    addPairs(QStringLiteral("states"), states);
    addPairs(QStringLiteral("design_tokens"), tokens);
    addPairs(QStringLiteral("accessibility"), accessibility);
    if (entries.isEmpty())
        return std::nullopt;
    return AiDesignBrief{entries};
}

// Copies the entries and leaves the stored order unchanged. Should the list hold a key twice, both
// entries are shown.
QList<AiDesignBriefEntry> AiDesignBrief::orderedEntries() const
{
    QList<AiDesignBriefEntry> ordered;
    for (const QString &key : canonicalBriefKeys()) {
        for (const auto &entry : entries) {
            if (entry.key == key)
                ordered.append(entry);
        }
    }
    // Keys outside the fixed order follow in their stored order: a brief
    // shown without them would silently lose entries.
    for (const auto &entry : entries) {
        if (!canonicalBriefKeys().contains(entry.key))
            ordered.append(entry);
    }
    return ordered;
}

} // namespace orvane
