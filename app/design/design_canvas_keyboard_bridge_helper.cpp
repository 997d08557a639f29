/*
 * Turns host key events into page scripts that replay them as DOM keyboard events. javaScriptFor
 * first drops keys that belong to the host, then payloadFor maps the key through bridgeKeyFor and
 * writes it as JSON, which the script reads as its event data. The focus functions decide which
 * side receives typing, and the one shared tick tells listeners that the host window regained
 * focus.
 */
#include "app/design/design_canvas_keyboard_bridge_helper.h"

#include "app/core/ordered_json.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace orvane {
namespace {

// X11 key symbols of the right-hand modifiers; everything else counts as left.
constexpr quint32 kKeysymShiftRight = 0xffe2;
constexpr quint32 kKeysymAltRight = 0xffea;

// The DOM identity of one key; location is 0 for a standard key, 1 for the left and 2 for the
// right one of a pair.
struct BridgeKey {
    QString code;
    QString key;
    int keyCode = 0;
    int location = 0;
};

std::optional<BridgeKey> bridgeKeyFor(const QKeyEvent &event, bool shiftHeld)
{
    const int key = event.key();
    // Qt reports both Shift keys as Key_Shift, so the side has to come from the native key symbol.
    const bool right = event.nativeVirtualKey() == kKeysymShiftRight || event.nativeVirtualKey() == kKeysymAltRight;
    switch (key) {
    case Qt::Key_Left:
        return BridgeKey{QStringLiteral("ArrowLeft"), QStringLiteral("ArrowLeft"), 37, 0};
    case Qt::Key_Up:
        return BridgeKey{QStringLiteral("ArrowUp"), QStringLiteral("ArrowUp"), 38, 0};
    case Qt::Key_Right:
        return BridgeKey{QStringLiteral("ArrowRight"), QStringLiteral("ArrowRight"), 39, 0};
    case Qt::Key_Down:
        return BridgeKey{QStringLiteral("ArrowDown"), QStringLiteral("ArrowDown"), 40, 0};
    case Qt::Key_Space:
        return BridgeKey{QStringLiteral("Space"), QStringLiteral(" "), 32, 0};
    case Qt::Key_Shift:
        return right ? BridgeKey{QStringLiteral("ShiftRight"), QStringLiteral("Shift"), 16, 2}
                     : BridgeKey{QStringLiteral("ShiftLeft"), QStringLiteral("Shift"), 16, 1};
    case Qt::Key_Alt:
        return right ? BridgeKey{QStringLiteral("AltRight"), QStringLiteral("Alt"), 18, 2}
                     : BridgeKey{QStringLiteral("AltLeft"), QStringLiteral("Alt"), 18, 1};
    // Qt gives AltGr a key value of its own; the page receives it as the right Alt.
    case Qt::Key_AltGr:
        return BridgeKey{QStringLiteral("AltRight"), QStringLiteral("Alt"), 18, 2};
    default:
        break;
    }
    // Qt's letter values are contiguous, so the offset from Key_A gives the letter. Key_C yields
    // KeyC and 67 in both cases, with "C" while Shift is held and "c" otherwise.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar upper(QLatin1Char(char('A' + (key - Qt::Key_A))));
        return BridgeKey{QStringLiteral("Key") + upper, shiftHeld ? QString(upper) : QString(upper.toLower()),
                         int(upper.unicode()), 0};
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const QChar digit(QLatin1Char(char('0' + (key - Qt::Key_0))));
        return BridgeKey{QStringLiteral("Digit") + digit, QString(digit), int(digit.unicode()), 0};
    }
    return std::nullopt;
}

// Declares t, which the rest of both scripts relies on; each wraps it in a function, so t does not
// leak into the page's globals.
const char *const kFlutterViewLookup =
    "var t=document.querySelector('flutter-view')||document.querySelector('flt-glass-pane');";

} // namespace

DesignCanvasFocusTick &DesignCanvasKeyboardBridgeHelper::hostWindowFocusTick()
{
    // Created on the first call and shared by later ones, so listeners and noteHostWindowFocused
    // meet at the same object.
    static DesignCanvasFocusTick tick;
    return tick;
}

void DesignCanvasKeyboardBridgeHelper::noteHostWindowFocused()
{
    hostWindowFocusTick().bump();
}

std::optional<QString> DesignCanvasKeyboardBridgeHelper::payloadFor(const QKeyEvent &event, bool altHeld, bool shiftHeld)
{
    const std::optional<BridgeKey> mapped = bridgeKeyFor(event, shiftHeld);
    if (!mapped)
        return std::nullopt;
    // Any event type other than a release is sent as keydown, so callers should pass key events
    // only.
    const bool release = event.type() == QEvent::KeyRelease;
    Json payload = Json::object();
    payload["type"] = release ? "keyup" : "keydown";
    payload["key"] = mapped->key.toStdString();
    payload["code"] = mapped->code.toStdString();
    payload["keyCode"] = mapped->keyCode;
    payload["which"] = mapped->keyCode;
    payload["location"] = mapped->location;
    payload["repeat"] = !release && event.isAutoRepeat();
    payload["shiftKey"] = shiftHeld;
    payload["altKey"] = altHeld;
    // javaScriptFor returns before this point when Control or Meta is held, so both are false for
    // the events it replays.
    payload["ctrlKey"] = false;
    payload["metaKey"] = false;
    return QString::fromStdString(payload.dump());
}

std::optional<QString> DesignCanvasKeyboardBridgeHelper::javaScriptFor(const QKeyEvent &event, bool altHeld,
                                                                       bool controlHeld, bool hostEditingText,
                                                                       bool metaHeld, bool shiftHeld)
{
    if (hostEditingText || controlHeld || metaHeld)
        return std::nullopt;
    const std::optional<QString> payload = payloadFor(event, altHeld, shiftHeld);
    if (!payload)
        return std::nullopt;
    // The payload is pasted in unquoted because JSON text is a valid object literal here. Focus
    // moves to the Flutter view only when nothing in the page holds it, so a focused page field
    // keeps its focus. A negative tabIndex is raised to 0 first, since focus() has no effect on an
    // element that cannot take focus.
    return QStringLiteral("(function(){var p=") + *payload + QStringLiteral(";") + QLatin1String(kFlutterViewLookup) +
           QStringLiteral("var a=document.activeElement;"
                          "if((!a||a===document.body||a===document.documentElement)&&t){if(t.tabIndex<0)t.tabIndex=0;t.focus();}"
                          "var o={key:p.key,code:p.code,keyCode:p.keyCode,which:p.which,location:p.location,repeat:p.repeat,"
                          "shiftKey:p.shiftKey,altKey:p.altKey,ctrlKey:p.ctrlKey,metaKey:p.metaKey,bubbles:true,cancelable:true};"
                          // One event on the innermost target: it bubbles through document
                          // to window, so listeners at every level see each key once.
                          "var d=t||document.activeElement||document;"
                          "d.dispatchEvent(new KeyboardEvent(p.type,o));})();");
}

QString DesignCanvasKeyboardBridgeHelper::focusScript()
{
    // Unlike the replay script, this takes focus even from another page element; without a Flutter
    // view it does nothing.
    return QStringLiteral("(function(){") + QLatin1String(kFlutterViewLookup) +
           QStringLiteral("if(t){if(t.tabIndex<0)t.tabIndex=0;t.focus();}})();");
}

bool DesignCanvasKeyboardBridgeHelper::hostIsEditingText()
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && focused->hasFocus() && focused->testAttribute(Qt::WA_InputMethodEnabled);
}

void DesignCanvasKeyboardBridgeHelper::unfocusHostIfIdle()
{
    // A text field being edited keeps its focus; otherwise clearing it stops a leftover button or
    // list from reacting to keys.
    if (hostIsEditingText())
        return;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

} // namespace orvane
