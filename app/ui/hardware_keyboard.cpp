#include "app/ui/hardware_keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace orvane {

HardwareKeyboard &HardwareKeyboard::instance()
{
    static HardwareKeyboard keyboard;
    return keyboard;
}

HardwareKeyboard::HardwareKeyboard() = default;

int HardwareKeyboard::addHandler(Handler handler)
{
    if (!m_installed && qApp) {
        qApp->installEventFilter(this);
        m_installed = true;
    }
    const int handle = m_nextHandle++;
    m_handlers.append(Entry{handle, std::move(handler)});
    return handle;
}

void HardwareKeyboard::removeHandler(int handle)
{
    m_handlers.removeIf([handle](const Entry &entry) { return entry.handle == handle; });
}

bool HardwareKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // A key event passes the window, then the focused widget, then its
    // parents while unaccepted: only the focused widget's delivery counts, so
    // every handler sees each key once.
    QWidget *focused = QApplication::focusWidget();
    if (!watched->isWidgetType() || (focused && watched != focused))
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const KeyPhase phase = type == QEvent::KeyRelease ? KeyPhase::up
                           : key->isAutoRepeat()      ? KeyPhase::repeat
                                                      : KeyPhase::down;
    // A handler may unregister itself (or another) while it runs.
    const QList<Entry> handlers = m_handlers;
    for (const Entry &entry : handlers) {
        const bool stillRegistered = std::any_of(m_handlers.cbegin(), m_handlers.cend(),
                                                 [&entry](const Entry &e) { return e.handle == entry.handle; });
        if (stillRegistered && entry.handler && entry.handler(*key, phase))
            return true;
    }
    return false;
}

} // namespace orvane
