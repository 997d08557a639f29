/*
 * Builds a narrow column of clickable app tiles, one for each project, inside a vertical scroll
 * area. All the work happens in the constructor: the projects and the selected id are read once
 * and nothing here updates the tiles afterwards, so a change in either needs a new widget. A click
 * hands the project's uid to the callback.
 */
#include "app/support/support_projects_sidebar_widget.h"

#include "app/project/dashboard/project_icon_widget.h"
#include "app/support/support_label.h"
#include "app/support/support_tile_button.h"
#include "app/ui/orvane_colors.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

SupportProjectsSidebarWidget::SupportProjectsSidebarWidget(const QList<ProjectModel> &projects,
                                                           const std::optional<QString> &selectedProjectId,
                                                           std::function<void(const QString &)> onSelect,
                                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SupportProjectsSidebar"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 12, 6, 8);
    column->setSpacing(10);
    QLabel *heading = supportLabel(QStringLiteral("Apps"), OrvaneColors::mutedText, 12, 700, this);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // With no projects the scroll area is not built and the list of tiles stays empty; the two
    // stretches centre the notice vertically.
    if (projects.isEmpty()) {
        column->addStretch(1);
        auto *none = supportLabel(QStringLiteral("No apps yet"), OrvaneColors::faintText, 11, 500, this);
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        column->addWidget(none);
        column->addStretch(1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const ProjectModel &project : projects) {
        // No selected id, or one that matches no project, leaves the tiles unselected.
        const bool selected = selectedProjectId && *selectedProjectId == project.uid;
        auto *tile = new SupportTileButton(selected, list);
        tile->setObjectName(QStringLiteral("SupportAppTile-") + project.uid);
        tile->setToolTip(project.name);
        tile->setAccessibleName(project.name);
        auto *stack = new QVBoxLayout(tile);
        stack->setContentsMargins(4, 8, 4, 8);
        stack->setSpacing(4);
        auto *icon = new ProjectIconWidget(project, 36, tile);
        // Without this the icon could take the press itself, and the tile under it would miss the
        // click.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(icon, 0, Qt::AlignHCenter);
        auto *name = supportLabel(QString(), selected ? OrvaneColors::text : OrvaneColors::mutedText, 11,
                                  selected ? 700 : 500, tile);
        name->setAlignment(Qt::AlignCenter);
        // The label is made empty first so that its own font can measure the name. The 20 px are
        // the side margins, 6 + 6 from the column and 4 + 4 from the tile, which leaves 76 - 20 =
        // 56; a longer name ends in an ellipsis, and the tooltip has it in full.
        name->setText(name->fontMetrics().elidedText(project.name, Qt::ElideRight, kWidth - 20));
        stack->addWidget(name);
        if (project.supportTier == SupportTier::premium) {
            auto *pro = supportLabel(QStringLiteral("Pro"), OrvaneColors::amber, 9, 800, tile);
            pro->setAlignment(Qt::AlignCenter);
            pro->setObjectName(QStringLiteral("SupportProBadge"));
            stack->addWidget(pro);
        }
        // Copied because the handler outlives the loop's reference to the project. The callback is
        // copied too, and an empty one makes the click do nothing.
        const QString uid = project.uid;
        connect(tile, &QAbstractButton::clicked, this, [onSelect, uid] {
            if (onSelect)
                onSelect(uid);
        });
        rows->addWidget(tile);
        m_tiles.append(tile);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

} // namespace orvane
