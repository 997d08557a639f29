/*
 * Compares a note's title with its version, trimmed and without regard to case, so that a header
 * need not show the same thing twice.
 */
#include "app/roadmap/changelog_entry_preview_helper.h"

namespace orvane {

bool ChangelogEntryPreviewHelper::titleRepeatsVersion(const QString &title, const std::optional<QString> &version)
{
    const QString shownTitle = title.trimmed().toLower();
    const QString shownVersion = version.value_or(QString()).trimmed().toLower();
    // Without this check an empty title and a missing version would compare equal and count as a
    // repeat.
    if (shownTitle.isEmpty() || shownVersion.isEmpty())
        return false;
    // The space before the version makes it match as a whole word: "Release 1.4.0" repeats 1.4.0,
    // but "Release 11.4.0" does not.
    return shownTitle == shownVersion || shownTitle.endsWith(QLatin1Char(' ') + shownVersion);
}

} // namespace orvane
