#pragma once

#include "app/roadmap/changelog_entry_model.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

// One release of the changelog: its newest note as a card, and for those who
// may delete notes, the release's earlier notes under it.
class ChangelogVersionGroupWidget : public QWidget {
    Q_OBJECT
public:
    using DeleteAction = std::function<void(const ChangelogEntryModel &)>;

    ChangelogVersionGroupWidget(std::optional<QString> version, QList<ChangelogEntryModel> entries, bool canDelete,
                                std::optional<QString> deletingId, DeleteAction onDelete, QWidget *parent = nullptr);

    static QString versionLabel(const std::optional<QString> &version);
    static QString earlierNoteLine(const ChangelogEntryModel &entry);
};

} // namespace orvane
