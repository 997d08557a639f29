#pragma once

#include <QKeyEvent>
#include <Qt>

namespace orvane {

// One trigger key with exact modifier flags. It matches a key press or an
// auto-repeat of that key while exactly those modifiers are held; the
// keypad flag never counts, and "Meta" is the Windows key.
struct ScrivetKeyActivator {
    Qt::Key key = Qt::Key_unknown;
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    static ScrivetKeyActivator ctrl(Qt::Key key, bool shift = false, bool alt = false)
    {
        return ScrivetKeyActivator{key, true, shift, alt, false};
    }
    static ScrivetKeyActivator plain(Qt::Key key, bool shift = false, bool alt = false)
    {
        return ScrivetKeyActivator{key, false, shift, alt, false};
    }
    static Qt::KeyboardModifiers relevantModifiers(Qt::KeyboardModifiers modifiers)
    {
        return modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    }
    Qt::KeyboardModifiers modifiers() const
    {
        Qt::KeyboardModifiers m;
        if (control)
            m |= Qt::ControlModifier;
        if (shift)
            m |= Qt::ShiftModifier;
        if (alt)
            m |= Qt::AltModifier;
        if (meta)
            m |= Qt::MetaModifier;
        return m;
    }
    bool accepts(const QKeyEvent &event) const
    {
        if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
            return false;
        return event.key() == key && relevantModifiers(event.modifiers()) == modifiers();
    }
    bool operator==(const ScrivetKeyActivator &) const = default;
};

} // namespace orvane
