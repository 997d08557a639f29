/*
 * Builds the changelog page from what the controller holds at the moment of construction: a
 * heading, a subtitle, and either an empty message or a scrolling column of release groups.
 * Nothing here listens to the controller, so showing later changes takes a new widget. The delete
 * callback and the id of the note being deleted are handed on to each group.
 */
#include "app/roadmap/changelog_tab_widget.h"

#include "app/roadmap/controller_roadmap.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

ChangelogTabWidget::ChangelogTabWidget(const ControllerRoadmap &controller, std::optional<QString> deletingId,
                                       ChangelogVersionGroupWidget::DeleteAction onDelete, QWidget *parent)
    : QWidget(parent)
{
    // The groups arrive already filtered by the search text and sorted, and the order is kept as
    // it is below.
    const QList<ChangelogReleaseGroup> groups = controller.changelogEntriesByVersion();
    auto *column = new QVBoxLayout(this);
    // The bottom margin is 0 because the scrolling list brings its own 20 pixels, which then
    // scroll along with the cards instead of cutting a fixed strip off the page.
    column->setContentsMargins(24, 20, 24, 0);
    column->setSpacing(4);
    auto *heading = new QLabel(QStringLiteral("Changelog"), this);
    heading->setFont(orvaneFont(24, 700));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::text).name(QColor::HexArgb)));
    column->addWidget(heading);
    auto *subtitle = new QLabel(groups.isEmpty() ? QStringLiteral("What shipped in each release")
                                                 : QStringLiteral("What's new in Orvane Vivodur"),
                                this);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::mutedText).name(QColor::HexArgb)));
    column->addWidget(subtitle);
    column->addSpacing(12);
    if (groups.isEmpty()) {
        // Those who can manage items are also told how to fill the page. This is a wider right
        // than the deletion right used for the groups: a dev has the first but not the second.
        auto *empty = new QLabel(controller.canManageItems() ? QStringLiteral("No releases yet. Publish a release to add notes.")
                                                             : QStringLiteral("No releases yet."),
                                 this);
        empty->setObjectName(QStringLiteral("ChangelogEmpty"));
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::mutedText).name(QColor::HexArgb)));
        column->addWidget(empty, 0, Qt::AlignLeft | Qt::AlignTop);
        // The stretch takes up the remaining height so that the heading and message stay at the
        // top.
        column->addStretch(1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    // Lets the list follow the width of the viewport; otherwise it would keep its own size hint
    // and the cards would not fill the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from card to card, not to the scrolling frame around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new QWidget(scroll);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 20);
    listColumn->setSpacing(20);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const ChangelogReleaseGroup &group = groups.at(i);
        // Each group gets the same deletingId and compares it with its own notes, so only the
        // group that holds the note shows the busy mark.
        auto *widget = new ChangelogVersionGroupWidget(group.version, group.entries, controller.canDeleteItems(),
                                                       deletingId, onDelete, list);
        // The index keeps the name of a group without a version distinct: as the third group it is
        // called "unversioned-2".
        widget->setObjectName(group.version ? *group.version : QStringLiteral("unversioned-%1").arg(i));
        listColumn->addWidget(widget);
    }
    // With few releases the stretch absorbs the spare height, so the cards are not pulled apart.
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

} // namespace orvane
