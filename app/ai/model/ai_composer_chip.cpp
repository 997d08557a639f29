/*
 * Turns slash menu items and explorer entries into context chips and derives each chip's texts:
 * the shown label, the context token and the key that recognises duplicates. A slash item passes
 * its own label and id on to its chip, while an explorer chip works its label out from the path.
 * The category picks the form of most texts, and the label often stands in for a missing path.
 * Chip ids end in a growing time stamp, so adding one thing twice gives two ids but can give the
 * same dedupe key.
 */
#include "app/ai/model/ai_composer_chip.h"

#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/core/clock.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvane {
namespace {

QString withSlashes(const QString &path)
{
    // The replacement works in place, so it is done on a copy and the caller's path stays as it
    // was.
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString lastSegment(const QString &path)
{
    const QString normalized = withSlashes(path);
    // Without a slash the index is -1 and the whole text is returned. A trailing slash gives an
    // empty segment: "src/" yields "", which callers that show folders have to handle.
    return normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString nonEmptyOr(const std::optional<QString> &value, const QString &fallback)
{
    return value && !value->isEmpty() ? *value : fallback;
}

bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// Shared by the chip label and the context token, which differ only in the words for the three
// scopes and in what an unknown id gives.
QString projectScopeFor(const QString &itemId, const char *all, const char *active, const char *tabs,
                        const QString &fallback)
{
    if (itemId == QLatin1String("project:all"))
        return QString::fromLatin1(all);
    if (itemId == QLatin1String("project:active"))
        return QString::fromLatin1(active);
    if (itemId == QLatin1String("project:tabs"))
        return QString::fromLatin1(tabs);
    return fallback;
}

// The clock counts milliseconds: chips made within one millisecond take the
// following microseconds, so that their ids stay unique.
qint64 nowMicroseconds()
{
    static qint64 last = 0;
    // With the clock at 5 ms the first call gives 5000 and the next one 5001. The result grows
    // even if the clock is set back. The static is unguarded, so calls must come from one thread.
    last = std::max(Clock::instance().nowMs() * 1000, last + 1);
    return last;
}

} // namespace

QString AiComposerSlashCategoryX::name(AiComposerSlashCategory category)
{
    switch (category) {
    case AiComposerSlashCategory::commands: return QStringLiteral("commands");
    case AiComposerSlashCategory::files: return QStringLiteral("files");
    case AiComposerSlashCategory::folders: return QStringLiteral("folders");
    case AiComposerSlashCategory::otherProjects: return QStringLiteral("otherProjects");
    case AiComposerSlashCategory::pages: return QStringLiteral("pages");
    case AiComposerSlashCategory::pinnedProjects: return QStringLiteral("pinnedProjects");
    case AiComposerSlashCategory::project: return QStringLiteral("project");
    case AiComposerSlashCategory::recent: return QStringLiteral("recent");
    }
    return QString();
}

QString AiComposerSlashCategoryX::iconName(AiComposerSlashCategory category)
{
    switch (category) {
    case AiComposerSlashCategory::folders: return QStringLiteral("folder");
    case AiComposerSlashCategory::files:
    case AiComposerSlashCategory::pages:
    case AiComposerSlashCategory::recent: return QStringLiteral("description");
    case AiComposerSlashCategory::project: return QStringLiteral("inventory_2");
    case AiComposerSlashCategory::otherProjects:
    case AiComposerSlashCategory::pinnedProjects: return QStringLiteral("folder_special");
    case AiComposerSlashCategory::commands: return QStringLiteral("terminal");
    }
    return QString();
}

QString AiComposerSlashItem::chipLabel() const
{
    const QString base = path ? lastSegment(*path) : label;
    switch (category) {
    case AiComposerSlashCategory::commands: return QLatin1Char('/') + label;
    case AiComposerSlashCategory::pages: return QLatin1Char('/') + base;
    case AiComposerSlashCategory::files: return QLatin1Char('@') + base;
    case AiComposerSlashCategory::folders:
        // Folders keep their whole path, not just the last segment, and end in exactly the slash
        // they have or one that is added: "src/ui" gives "src/ui/".
        if (path && path->endsWith(QLatin1Char('/')))
            return *path;
        return (path ? *path : label) + QLatin1Char('/');
    case AiComposerSlashCategory::project:
        return projectScopeFor(id, "this project", "active file", "open tabs", label);
    case AiComposerSlashCategory::otherProjects:
    case AiComposerSlashCategory::pinnedProjects:
        // For project "Site" and path "css/main.css" this gives "Site · main.css". Without a path
        // the project name stands alone.
        if (projectName && path)
            return *projectName + QStringLiteral(" · ") + base;
        if (projectName)
            return *projectName;
        return label;
    case AiComposerSlashCategory::recent: return label;
    }
    return label;
}

// Every word of the query must occur somewhere in the item's texts, in any order and also inside
// longer words. A blank query matches every item.
bool AiComposerSlashItem::matchesQuery(const QString &query) const
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = query.trimmed().toLower().split(whitespace, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    // The chip label is searched too, so a query typed with its prefix works: "@main" finds the
    // file "src/main.cpp" through "@main.cpp".
    const QString haystack = QStringList{label,
                                         description.value_or(QString()),
                                         path.value_or(QString()),
                                         projectName.value_or(QString()),
                                         chipLabel(),
                                         keywords.join(QLatin1Char(' '))}
                                 .join(QLatin1Char(' '))
                                 .toLower();
    for (const QString &word : words) {
        if (!haystack.contains(word))
            return false;
    }
    return true;
}

AiComposerContextChip AiComposerContextChip::fromSlashItem(const AiComposerSlashItem &item)
{
    AiComposerContextChip chip;
    chip.id = item.id + QLatin1Char(':') + QString::number(nowMicroseconds());
    chip.category = item.category;
    chip.label = item.chipLabel();
    chip.insertText = item.insertText;
    // Keeping the item's id lets dedupeKey treat all chips made from this item as the same one,
    // whatever their time stamps.
    chip.slashItemId = item.id;
    chip.path = item.path;
    chip.projectId = item.projectId;
    chip.projectName = item.projectName;
    return chip;
}

// For the project category the slash item id matters: contextToken looks the scope up by it and
// returns an empty token when it is absent or is not one of the known scopes.
AiComposerContextChip AiComposerContextChip::fromExplorer(AiComposerSlashCategory category, const QString &insertText,
                                                          const QString &path,
                                                          const std::optional<QString> &slashItemId)
{
    const QString normalized = withSlashes(path);
    AiComposerContextChip chip;
    chip.id = QStringLiteral("explorer:") + normalized + QLatin1Char(':') + QString::number(nowMicroseconds());
    chip.category = category;
    if (category == AiComposerSlashCategory::folders)
        chip.label = withTrailingSlash(normalized);
    else if (category == AiComposerSlashCategory::project)
        chip.label = QStringLiteral("this project");
    else
        chip.label = lastSegment(normalized);
    chip.insertText = insertText;
    chip.slashItemId = slashItemId;
    if (!normalized.isEmpty())
        chip.path = normalized;
    return chip;
}

QString AiComposerContextChip::dedupeKey() const
{
    // The item id outranks the path, and the prefixes differ, so a chip with a slash item id never
    // shares a key with a chip that lacks one.
    if (slashItemId)
        return QStringLiteral("slash:") + *slashItemId;
    const QString normalized = withSlashes(path.value_or(QString()));
    const QString categoryName = AiComposerSlashCategoryX::name(category);
    // Project id and name are part of the key so that the same path in two projects stays two
    // chips. A file "src\a.cpp" without a project gives "path:files:null:null:src/a.cpp", the same
    // as with forward slashes.
    if (!normalized.isEmpty())
        return QStringLiteral("path:") + categoryName + QLatin1Char(':') + projectId.value_or(QStringLiteral("null")) +
               QLatin1Char(':') + projectName.value_or(QStringLiteral("null")) + QLatin1Char(':') + normalized;
    return QStringLiteral("label:") + categoryName + QLatin1Char(':') + label;
}

QString AiComposerContextChip::displayLabel() const
{
    QString source = withSlashes(nonEmptyOr(path, label));
    switch (category) {
    case AiComposerSlashCategory::folders: {
        // The slash has to go before the last segment is taken, or the segment would be empty:
        // "src/ui/" becomes "src/ui" and shows as "ui". A bare "/" leaves nothing, and the label
        // is shown instead.
        if (source.endsWith(QLatin1Char('/')))
            source.chop(1);
        const QString segment = lastSegment(source);
        return segment.isEmpty() ? label : segment;
    }
    case AiComposerSlashCategory::files:
    case AiComposerSlashCategory::pages:
    case AiComposerSlashCategory::recent: {
        const QString segment = lastSegment(source);
        return segment.isEmpty() ? label : segment;
    }
    default: return label;
    }
}

// An empty result means the chip has no token of its own, as with commands, unknown project scopes
// and folders that have neither path nor label.
QString AiComposerContextChip::contextToken() const
{
    const QString name = projectName.value_or(QString());
    switch (category) {
    case AiComposerSlashCategory::files:
    case AiComposerSlashCategory::recent:
        return hasText(path) ? AiComposerContextInjection::atAlias(*path, name)
                             : AiComposerMentionFormatter::atTokenFor(label);
    case AiComposerSlashCategory::pages:
        return hasText(path) ? AiComposerMentionFormatter::slashTokenFor(*path) : label;
    case AiComposerSlashCategory::folders: {
        const QString folder = withSlashes(nonEmptyOr(path, label));
        if (folder.isEmpty())
            return QString();
        // The slash is added if missing, so a folder's alias is built from the same text whether
        // or not its path came with one.
        return AiComposerContextInjection::atAlias(withTrailingSlash(folder), name);
    }
    case AiComposerSlashCategory::project:
        return projectScopeFor(slashItemId.value_or(QString()), "/this-project", "/active-file", "/open-tabs",
                               QString());
    case AiComposerSlashCategory::otherProjects:
    case AiComposerSlashCategory::pinnedProjects:
        // The token uses the most specific data present: path within the named project, then "/"
        // and the project name, then the label.
        if (hasText(path) && !name.isEmpty())
            return AiComposerContextInjection::atAlias(*path, name);
        if (!name.isEmpty())
            return QLatin1Char('/') + name;
        return label;
    case AiComposerSlashCategory::commands: return QString();
    }
    return QString();
}

} // namespace orvane
