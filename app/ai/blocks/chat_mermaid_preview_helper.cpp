/*
 * Builds and recognises the virtual paths of chat diagrams and derives tab names from them.
 */
#include "app/ai/blocks/chat_mermaid_preview_helper.h"

#include <QRegularExpression>

namespace orvane {
namespace {

// Collapses each run of other characters to one dash, so "My  Chart!" becomes "my-chart-" and then
// "my-chart". Because runs are already single, removing one dash at each end is enough. A label
// with nothing usable left gives "diagram".
QString chatMermaidSlug(const QString &label)
{
    static const QRegularExpression unsafeRun(QStringLiteral("[^a-z0-9_-]+"));
    static const QRegularExpression dashRun(QStringLiteral("-+"));
    QString slug = label.toLower();
    slug.replace(unsafeRun, QStringLiteral("-"));
    slug.replace(dashRun, QStringLiteral("-"));
    if (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    if (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    return slug.isEmpty() ? QStringLiteral("diagram") : slug;
}

} // namespace

bool ChatMermaidPreviewHelper::isPreviewPath(const QString &path)
{
    // The replacement works on a copy, so the caller's path keeps its backslashes.
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).startsWith(pathPrefix);
}

QString ChatMermaidPreviewHelper::buildPath(int counter)
{
    return pathPrefix + chatMermaidSlug(QStringLiteral("diagram")) + QLatin1Char('-') + QString::number(counter) +
           QStringLiteral(".mmd");
}

QString ChatMermaidPreviewHelper::tabLabelForPath(const QString &path)
{
    const QString segment = path.section(QLatin1Char('/'), -1);
    // The 4 is the length of ".mmd"; a segment without that ending is returned whole.
    return segment.endsWith(QLatin1String(".mmd")) ? segment.chopped(4) : segment;
}

} // namespace orvane
