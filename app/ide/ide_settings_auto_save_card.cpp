/*
 * Lays out the auto-save card and keeps its two chips in line with the cloud auto-save switch of
 * the IDE settings. A tap writes the setting, and the chips are then set from what the settings
 * report, not from the tap. The same happens on each change the settings announce, so a change
 * made elsewhere shows here too.
 */
#include "app/ide/ide_settings_auto_save_card.h"

#include "app/ide/controller_ide_settings.h"
#include "app/project/project_view_widgets.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

IdeSettingsAutoSaveCard::IdeSettingsAutoSaveCard(ControllerIdeSettings &settings, QWidget *parent)
    : IdeSettingsCard(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("ideSettingsAutoSaveCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(projectViewLabel(QStringLiteral("Auto-save"), 14, 600, OrvaneColors::text, this));
    QLabel *description =
        projectViewLabel(QStringLiteral("Automatically save editor edits to disk and cloud after AI turns."), 12, 400,
                         OrvaneColors::mutedText, this);
    description->setWordWrap(true);
    column->addWidget(description);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_on = new OrvaneButton(QStringLiteral("On"), ThemeHelper::orvaneSegmentedButtonStyle(), this);
    m_off = new OrvaneButton(QStringLiteral("Off"), ThemeHelper::orvaneSegmentedButtonStyle(), this);
    for (OrvaneButton *chip : {m_on, m_off}) {
        chip->setCheckable(true);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addSpacing(6);
    column->addLayout(chips);
    // A checkable button unchecks itself on a second tap; the switch decides.
    connect(m_on, &OrvaneButton::clicked, this, [this] {
        m_settings.setCloudAutoSaveEnabled(true);
        // Needed even though the settings announce changes: a tap on the chip that is already
        // selected unchecks it while the setting keeps its value, so there may be no signal to put
        // it right.
        showSwitch();
    });
    connect(m_off, &OrvaneButton::clicked, this, [this] {
        m_settings.setCloudAutoSaveEnabled(false);
        showSwitch();
    });
    connect(&m_settings, &ChangeNotifier::changed, this, [this] { showSwitch(); });
    // No change has been announced yet, so the first state is read directly.
    showSwitch();
}

void IdeSettingsAutoSaveCard::showSwitch()
{
    const bool enabled = m_settings.cloudAutoSaveEnabled();
    // Both chips are set from one value, so exactly one of them ends up checked.
    m_on->setChecked(enabled);
    m_off->setChecked(!enabled);
}

} // namespace orvane
