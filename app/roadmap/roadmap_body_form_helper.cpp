/*
 * Writes titled sections as one text and cuts such a text back into sections at its heading lines,
 * so both methods must agree on the "### " prefix.
 */
#include "app/roadmap/roadmap_body_form_helper.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {

QString RoadmapBodyFormHelper::compose(const QList<RoadmapBodySection> &sections)
{
    QStringList parts;
    for (const RoadmapBodySection &section : sections) {
        const QString body = section.body.trimmed();
        if (!body.isEmpty())
            parts.append(QStringLiteral("### ") + section.heading + QLatin1Char('\n') + body);
    }
    return parts.join(QStringLiteral("\n\n"));
}

QList<RoadmapBodySection> RoadmapBodyFormHelper::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Multiline mode lets the anchors match at each line. "#### x" is no heading, because a space
    // must follow the third #, while a body line that starts with "### " and has more text counts
    // as one.
    static const QRegularExpression headingLine(QStringLiteral("^### (.+)$"),
                                                QRegularExpression::MultilineOption);
    QList<QRegularExpressionMatch> headings;
    for (auto it = headingLine.globalMatch(trimmed); it.hasNext();)
        headings.append(it.next());
    const QList<RoadmapBodySection> whole{{QStringLiteral("Details"), trimmed}};
    if (headings.isEmpty())
        return whole;
    QList<RoadmapBodySection> sections;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // A body runs from the end of its heading line to the start of the next heading. With "###
        // A", "x", an empty line and "### B", the first body spans offsets 5 to 9 and trims to x.
        const qsizetype start = headings.at(i).capturedEnd(0);
        const qsizetype end = i + 1 < headings.size() ? headings.at(i + 1).capturedStart(0) : trimmed.size();
        const QString body = trimmed.mid(start, end - start).trimmed();
        if (!body.isEmpty())
            sections.append({headings.at(i).captured(1).trimmed(), body});
    }
    return sections.isEmpty() ? whole : sections;
}

} // namespace orvane
