#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <tuple>

class QAbstractScrollArea;
class QKeyEvent;
class QPainter;
class QWidget;

namespace orvane {

// The kit's keyboard-focus ring: a ring in the accent colour around the
// control that holds focus, drawn only while the user moves through the
// window with the keyboard. Tab or Shift+Tab turns it on, a pointer press
// anywhere turns it off, so a click never draws it.
class OrvaneFocusRing : public QObject {
    Q_OBJECT
public:
    static constexpr double kWidth = 2.0;

    // Starts following the input of the application (once; controls call it
    // when they are made, so the first Tab is seen).
    static void track();
    // Whether `control` (or the editor it forwards focus to) draws its ring now.
    static bool isShownOn(const QWidget *control);
    static bool keyboardNavigation();
    // A control moved focus for a key other than Tab (the arrows of a menu):
    // the ring shows as for Tab.
    static void showForKeyboard();
    // The ring along the inside of `box`, following its corner radius. On a
    // control filled with `fill` the ring takes a colour that stands out
    // from it: the accent, or the text colour on a fill close to the accent.
    static void paint(QPainter &painter, const QRectF &box, double radius, const QColor &fill = QColor());
    static QColor colorOn(const QColor &fill);
    // Paints the ring when `control` shows it.
    static void paintIfShown(const QWidget *control, QPainter &painter, const QRectF &box, double radius,
                             const QColor &fill = QColor());
    // Takes a scroll area that only holds controls out of the Tab order. Qt
    // gives every scroll area Tab focus, but it draws no ring, so the
    // keyboard would stop where nothing shows; Tab reaching a control inside
    // scrolls it into view.
    static void leaveOutOfTabOrder(QAbstractScrollArea *area);
    // Return, Enter or Space with no modifier but the keypad's: the keys
    // that press the focused control, as a click would.
    static bool pressesControl(const QKeyEvent *event);
    // Takes such a key for the control: accepts it and, unless it repeats,
    // runs `press`. False for any other key, left to the control's base.
    // `press` is a copy, so it may replace or delete the control's own.
    static bool pressOnKey(QKeyEvent *event, std::function<void()> press);
    // The controls inside `root` that Tab stops at (shown, enabled, taking
    // Tab, not forwarding their focus), in the order of the window's chain.
    static QList<QWidget *> tabStopsIn(const QWidget *root);
    // The first control outside `root` that Tab (`next`) or Shift+Tab
    // reaches from `from`, passing over everything inside `root`; none when
    // the window holds no other.
    static QWidget *tabStopOutside(const QWidget *root, QWidget *from, bool next);
    // Tab inside a `root` that orders its own `stops`: focuses the stop after
    // (or before) the focused one; past either end the walk goes on in the
    // reading order of the nearest enclosing `OrvaneTabOrderArea`, or
    // without one in the window's chain outside `root`, coming round when
    // there is nothing else. The control focused, or none when the focus was
    // on none of `stops`.
    // `stops` ordered by `place` (a section, then a row and a column),
    // keeping their order among stops of the same place.
    using Place = std::tuple<int, int, int>;
    static QList<QWidget *> sortedByPlace(const QList<QWidget *> &stops,
                                          const std::function<Place(const QWidget *)> &place);
    static QWidget *moveThrough(const QWidget *root, const QList<QWidget *> &stops, bool next);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OrvaneFocusRing(QObject *parent);
    static OrvaneFocusRing *current();
    void setKeyboardNavigation(bool on);

    bool m_keyboard = false;
};

} // namespace orvane
