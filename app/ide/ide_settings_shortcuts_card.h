#pragma once

#include "app/ide/ide_settings_card.h"

namespace orvane {

// The keyboard-shortcuts section: the keymap's bindings in its order, each
// with its label, description and shortcut badge.
class IdeSettingsShortcutsCard : public IdeSettingsCard {
    Q_OBJECT
public:
    explicit IdeSettingsShortcutsCard(QWidget *parent = nullptr);

    // The part after " — " of a keymap display label.
    static QString shortcutText(const QString &displayLabel);
};

} // namespace orvane
