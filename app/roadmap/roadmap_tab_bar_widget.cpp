/*
 * Builds a row of checkable buttons, one per board tab, with a count from the controller in the
 * caption. Counts and selection are read once, in the constructor, and nothing here updates them
 * later, so showing a new state takes a new widget. A click passes the tab to the callback.
 */
#include "app/roadmap/roadmap_tab_bar_widget.h"

#include "app/roadmap/controller_roadmap.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>

namespace orvane {

RoadmapTabBarWidget::RoadmapTabBarWidget(const ControllerRoadmap &controller, std::function<void(RoadmapTab)> onSelect,
                                         QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Keep these rows in the order of RoadmapTab: chip() uses the enum value as an index into the
    // list filled from them.
    const struct {
        RoadmapTab tab;
        const char *label;
        const char *icon;
        int count;
    } chips[] = {
        {RoadmapTab::features, "Features", "lightbulb_outline", controller.countOpenForType(RoadmapItemType::feature)},
        {RoadmapTab::bugs, "Bugs", "bug_report", controller.countOpenForType(RoadmapItemType::bug)},
        {RoadmapTab::changelog, "Changelog", "history", controller.changelogCount()},
    };
    for (const auto &chip : chips) {
        const bool selected = controller.selectedTab() == chip.tab;
        const QString label = QString::fromLatin1(chip.label) + QStringLiteral("  ") + QString::number(chip.count);
        auto *button = new OrvaneButton(label, selected ? ThemeHelper::orvaneFilledButtonStyle()
                                                        : ThemeHelper::orvaneOutlinedButtonStyle(),
                                        this);
        button->setObjectName(QStringLiteral("RoadmapTabChip:") + QString::fromLatin1(chip.label));
        button->setIconName(QString::fromLatin1(chip.icon));
        button->setCheckable(true);
        button->setChecked(selected);
        // Copied out because the table is local to the constructor, while the click handler runs
        // after it has returned.
        const RoadmapTab tab = chip.tab;
        connect(button, &QAbstractButton::clicked, this, [onSelect, tab] { onSelect(tab); });
        row->addWidget(button);
        m_chips.append(button);
    }
}

// value() gives null for an index outside the list.
QAbstractButton *RoadmapTabBarWidget::chip(RoadmapTab tab) const { return m_chips.value(int(tab)); }

} // namespace orvane
