#pragma once

#include "app/ui/ide_key_binding.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

namespace orvane {

// The IDE's key bindings and their labels in the non-macOS form: "Ctrl",
// "Shift", "Alt" and "Win" in this order, then the key, joined with "+".
class IdeKeymap {
public:
    // All thirteen bindings, in IdeKeyBindingId order.
    static const QList<IdeKeyBinding> &bindings();
    static const IdeKeyBinding &bindingFor(IdeKeyBindingId id);
    // The activator in use: the non-macOS one. A QKeySequence fires on key
    // repeat and is not disturbed by num lock, as the bindings expect.
    static QKeySequence activatorFor(IdeKeyBindingId id);
    // "Ctrl+Shift+F".
    static QString shortcutLabelFor(IdeKeyBindingId id);
    // "Find in files — Ctrl+Shift+F".
    static QString displayLabelFor(IdeKeyBindingId id);

    // Ctrl (the primary modifier here) plus the extra modifiers and the key.
    static QKeyCombination primaryModifierShortcut(Qt::Key key, Qt::KeyboardModifiers extra = {});
    // "Ctrl+Shift+Alt+C"; Enter reads "Enter", Delete "Del", a letter its
    // upper-case letter; Meta reads "Win".
    static QString formatActivator(QKeyCombination activator);
};

} // namespace orvane
