/*
 * Fills a margin-free row with one gear chip whose press opens the settings dialog, parented here,
 * for the project copy taken at construction.
 */
#include "app/ide/workbench/ide_mode_bar_settings_button.h"

#include "app/core/spawn.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/ide/workbench/ide_toolbar_glyph_label.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_toolbar_lone_chip.h"

#include <QHBoxLayout>
#include <QPointer>

namespace orvane {

IdeModeBarSettingsButton::IdeModeBarSettingsButton(ProjectModel project, QWidget *parent)
    : QWidget(parent), m_project(std::move(project))
{
    setObjectName(QStringLiteral("modeBarSettings"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *content = new IdeToolbarGlyphLabel(QStringLiteral("settings"), QString(), rgba(OrvaneColors::mutedText));
    // The press callback holds a guarded pointer, which turns null once this widget is destroyed,
    // so a late call does nothing instead of reaching a dead object.
    QPointer<IdeModeBarSettingsButton> self(this);
    m_chip = new OrvaneToolbarLoneChip(
        content,
        [self] {
            if (self)
                spawn(showIdeSettingsDialog(self, self->m_project), QStringLiteral("IdeModeBarSettingsButton.open"));
        },
        QStringLiteral("Settings"), QMarginsF(8, 8, 8, 8), std::nullopt, std::nullopt, this);
    // The chip has an object name of its own, so it can be found apart from the widget around it.
    m_chip->setObjectName(QStringLiteral("modeBarSettingsChip"));
    row->addWidget(m_chip);
}

} // namespace orvane
