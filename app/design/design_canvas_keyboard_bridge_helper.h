#pragma once

#include "app/core/change_notifier.h"

#include <QString>

#include <optional>

class QKeyEvent;

namespace orvane {

// The host window's focus tick: grows each time the window gains focus or
// the application comes back to the foreground.
class DesignCanvasFocusTick : public ChangeNotifier {
    Q_OBJECT
public:
    int value() const { return m_value; }
    void bump()
    {
        ++m_value;
        notifyListeners();
    }

private:
    int m_value = 0;
};

// Carries host keystrokes into the hosted preview page: which keys are
// replayed, the script that replays one, and where host focus stands.
class DesignCanvasKeyboardBridgeHelper {
public:
    static DesignCanvasFocusTick &hostWindowFocusTick();
    static void noteHostWindowFocused();

    // The DOM event members in their fixed order, or none for a key that is
    // not replayed.
    static std::optional<QString> payloadFor(const QKeyEvent &event, bool altHeld, bool shiftHeld);
    // The page script replaying one host key event, or none: no script while
    // the host edits text or Control or Meta is held.
    static std::optional<QString> javaScriptFor(const QKeyEvent &event, bool altHeld, bool controlHeld,
                                                bool hostEditingText, bool metaHeld, bool shiftHeld);
    // Hands focus to the page's Flutter view.
    static QString focusScript();

    // The focused widget takes text input (a line or text editor, the code
    // editor, the composer).
    static bool hostIsEditingText();
    static void unfocusHostIfIdle();
};

} // namespace orvane
