#include "app/ui/ide_keymap.h"

#include <QKeySequence>
#include <QStringList>

namespace orvane {

QKeyCombination IdeKeymap::primaryModifierShortcut(Qt::Key key, Qt::KeyboardModifiers extra)
{
    return QKeyCombination(Qt::ControlModifier | extra, key);
}

QString IdeKeymap::formatActivator(QKeyCombination activator)
{
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = activator.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts.append(QStringLiteral("Ctrl"));
    if (modifiers & Qt::ShiftModifier)
        parts.append(QStringLiteral("Shift"));
    if (modifiers & Qt::AltModifier)
        parts.append(QStringLiteral("Alt"));
    const Qt::Key key = activator.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        parts.append(QStringLiteral("Enter"));
    else if (key == Qt::Key_Delete)
        parts.append(QStringLiteral("Del"));
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        parts.append(QChar(char16_t(u'A' + (key - Qt::Key_A))));
    else
        parts.append(QKeySequence(key).toString(QKeySequence::PortableText));
    return parts.join(QLatin1Char('+'));
}

} // namespace orvane
