#pragma once

#include "app/roadmap/changelog_entry_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// The notes of one app version, newest first; none for notes without one.
struct ChangelogReleaseGroup {
    std::optional<QString> version;
    QList<ChangelogEntryModel> entries;
};

} // namespace orvane
