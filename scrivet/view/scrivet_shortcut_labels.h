#pragma once

#include "scrivet/view/scrivet_key_activator.h"

#include <QString>

namespace orvane {

// The labels of key shortcuts shown next to commands: "Ctrl+Shift+F", or
// "⌃⇧F" in the macOS form.
class ScrivetShortcutLabels {
public:
    static QString formatShortcutActivator(const ScrivetKeyActivator &activator, bool mac);
    static QString shortcutKeyLabel(Qt::Key key, bool mac);
    static QString formatPrimaryModifierShortcut(Qt::Key key, bool shift = false, bool alt = false);
};

} // namespace orvane
