#pragma once

#include "app/ide/ide_settings_card.h"

namespace orvane {

class ControllerIdeSettings;
class OrvaneButton;

// The auto-save section: a card with an "On" and an "Off" chip; the chip of
// the current switch is selected.
class IdeSettingsAutoSaveCard : public IdeSettingsCard {
    Q_OBJECT
public:
    explicit IdeSettingsAutoSaveCard(ControllerIdeSettings &settings, QWidget *parent = nullptr);

    OrvaneButton *onChip() const { return m_on; }
    OrvaneButton *offChip() const { return m_off; }

private:
    void showSwitch();

    ControllerIdeSettings &m_settings;
    OrvaneButton *m_on = nullptr;
    OrvaneButton *m_off = nullptr;
};

} // namespace orvane
