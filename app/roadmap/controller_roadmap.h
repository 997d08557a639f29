#pragma once

#include "app/core/change_notifier.h"
#include "app/roadmap/changelog_entry_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// The roadmap's state: the published changelog and the feedback board's
// search text. The board that fills it lives in this folder as well.
class ControllerRoadmap : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerRoadmap() = default;

    const QList<ChangelogEntryModel> &changelog() const { return m_changelog; }
    void setChangelog(QList<ChangelogEntryModel> entries);
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    // The changelog as the board shows it: filtered on title and body by the
    // search text when one is set.
    QList<ChangelogEntryModel> visibleChangelog() const;
    // The first visible entry whose trimmed version equals `version`
    // trimmed; none for an empty version.
    std::optional<ChangelogEntryModel> changelogEntryForVersion(const QString &version) const;

private:
    QList<ChangelogEntryModel> m_changelog;
    QString m_searchText;
};

} // namespace orvane
