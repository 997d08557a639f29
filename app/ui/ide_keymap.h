#pragma once

#include <QKeyCombination>
#include <QString>

namespace orvane {

// Shortcut labels of the IDE in their non-macOS form: "Ctrl", "Shift" and
// "Alt" in this order, then the key, joined with "+".
class IdeKeymap {
public:
    // Ctrl (the primary modifier here) plus the extra modifiers and the key.
    static QKeyCombination primaryModifierShortcut(Qt::Key key, Qt::KeyboardModifiers extra = {});
    // "Ctrl+Shift+Alt+C"; Enter reads "Enter", Delete "Del", a letter its
    // upper-case letter.
    static QString formatActivator(QKeyCombination activator);
};

} // namespace orvane
