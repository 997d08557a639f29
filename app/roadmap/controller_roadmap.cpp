#include "app/roadmap/controller_roadmap.h"

namespace orvane {

void ControllerRoadmap::setChangelog(QList<ChangelogEntryModel> entries)
{
    m_changelog = std::move(entries);
    notifyListeners();
}

void ControllerRoadmap::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    notifyListeners();
}

QList<ChangelogEntryModel> ControllerRoadmap::visibleChangelog() const
{
    const QString needle = m_searchText.trimmed();
    if (needle.isEmpty())
        return m_changelog;
    QList<ChangelogEntryModel> shown;
    for (const ChangelogEntryModel &entry : m_changelog) {
        if (entry.title.contains(needle, Qt::CaseInsensitive) || entry.body.contains(needle, Qt::CaseInsensitive))
            shown.append(entry);
    }
    return shown;
}

std::optional<ChangelogEntryModel> ControllerRoadmap::changelogEntryForVersion(const QString &version) const
{
    const QString wanted = version.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const ChangelogEntryModel &entry : visibleChangelog()) {
        if (entry.version && entry.version->trimmed() == wanted)
            return entry;
    }
    return std::nullopt;
}

} // namespace orvane
