/*
 * Turns a key activator into the text shown for its shortcut. The held modifiers come first in a
 * fixed order and the key's own label last; the mac flag chooses the symbols and whether a plus
 * sign joins the parts. The code keeps no state, so a label depends on the arguments alone.
 */
#include "scrivet/view/scrivet_shortcut_labels.h"

#include <QKeySequence>
#include <QStringList>

namespace orvane {

QString ScrivetShortcutLabels::formatShortcutActivator(const ScrivetKeyActivator &activator, bool mac)
{
    QStringList parts;
    if (mac) {
        if (activator.control)
            parts << QStringLiteral("⌃");
        if (activator.alt)
            parts << QStringLiteral("⌥");
        if (activator.shift)
            parts << QStringLiteral("⇧");
        if (activator.meta)
            parts << QStringLiteral("⌘");
    } else {
        if (activator.control)
            parts << QStringLiteral("Ctrl");
        if (activator.shift)
            parts << QStringLiteral("Shift");
        if (activator.alt)
            parts << QStringLiteral("Alt");
        if (activator.meta)
            parts << QStringLiteral("Win");
    }
    // Control, Alt and Delete give "Ctrl+Alt+Del" with mac false and "⌃⌥⌦" with mac true, where
    // the join string is empty.
    parts << shortcutKeyLabel(activator.key, mac);
    return parts.join(mac ? QString() : QStringLiteral("+"));
}

QString ScrivetShortcutLabels::shortcutKeyLabel(Qt::Key key, bool mac)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return mac ? QStringLiteral("↩") : QStringLiteral("Enter");
    case Qt::Key_Escape:
        return mac ? QStringLiteral("esc") : QStringLiteral("Esc");
    case Qt::Key_Backspace:
        return mac ? QStringLiteral("⌫") : QStringLiteral("Backspace");
    case Qt::Key_Delete:
        return mac ? QStringLiteral("⌦") : QStringLiteral("Del");
    case Qt::Key_Slash:
        return QStringLiteral("/");
    case Qt::Key_Period:
        return QStringLiteral(".");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    default:
        break;
    }
    // Keys without a case above take Qt's portable name, which is neither translated nor
    // platform-specific. A one-character name is raised to upper case; longer ones such as "F5"
    // keep their spelling.
    const QString label = QKeySequence(key).toString(QKeySequence::PortableText);
    return label.size() == 1 ? label.toUpper() : label;
}

// The mac flag is fixed to false, so the result has the plus-joined form on every platform.
QString ScrivetShortcutLabels::formatPrimaryModifierShortcut(Qt::Key key, bool shift, bool alt)
{
    return formatShortcutActivator(ScrivetKeyActivator::ctrl(key, shift, alt), false);
}

} // namespace orvane
