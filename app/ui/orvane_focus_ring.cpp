/*
 * Keeps one flag, whether the user is moving by keyboard, and draws or withholds the focus ring by
 * it. A single object filters the application's events to set the flag; controls read it through
 * the static helpers while painting themselves, so a change of the flag has to repaint the widgets
 * around the focus. The rest answers keyboard questions for controls: which keys press them, which
 * widgets Tab stops at, and where focus goes next when a container orders its own stops. Those
 * walks follow Qt's focus chain, a closed loop through the window's widgets.
 */
#include "app/ui/orvane_focus_ring.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_tab_order_area.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace orvane {

namespace {

QPointer<OrvaneFocusRing> &focusRingTracker()
{
    static QPointer<OrvaneFocusRing> tracker;
    return tracker;
}

void repaintAroundFocus()
{
    // Fields paint their frame in the widget around the editor that holds focus.
    QWidget *focused = QApplication::focusWidget();
    // Covers the focused widget and at most two ancestors; a ring drawn by a widget further up
    // would not be refreshed here.
    for (int depth = 0; focused && depth < 3; ++depth, focused = focused->parentWidget())
        focused->update();
}

bool takesTabHere(const QWidget *w, const QWidget *within)
{
    // A widget with a focus proxy is left out because the proxy is in the chain itself and could
    // otherwise make a second stop.
    return w->isVisibleTo(within) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

} // namespace

OrvaneFocusRing::OrvaneFocusRing(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

OrvaneFocusRing *OrvaneFocusRing::current()
{
    QPointer<OrvaneFocusRing> &tracker = focusRingTracker();
    // Parented to the application, so a test's next application starts afresh.
    if (!tracker && qApp)
        tracker = new OrvaneFocusRing(qApp);
    return tracker;
}

void OrvaneFocusRing::track() { (void)current(); }

bool OrvaneFocusRing::keyboardNavigation()
{
    const OrvaneFocusRing *tracker = current();
    return tracker && tracker->m_keyboard;
}

bool OrvaneFocusRing::isShownOn(const QWidget *control)
{
    if (!control || !keyboardNavigation())
        return false;
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == control || control->focusProxy() == focused);
}

QColor OrvaneFocusRing::colorOn(const QColor &fill)
{
    const QColor accent = QColor::fromRgba(OrvaneColors::accent);
    if (!fill.isValid() || fill.alphaF() < 0.5)
        return accent;
    // An accent ring on an accent fill shows only as its thin dark line.
    const int distance = std::abs(fill.red() - accent.red()) + std::abs(fill.green() - accent.green()) +
                         std::abs(fill.blue() - accent.blue());
    // The distance sums the three channel differences: a fill 30 off the accent in each gives 90
    // and takes the text colour, 40 off in each gives 120 and keeps the accent.
    return distance < 120 ? QColor::fromRgba(OrvaneColors::text) : accent;
}

void OrvaneFocusRing::paint(QPainter &painter, const QRectF &box, double radius, const QColor &fill)
{
    // A pen is centred on its path, so moving in by half the width keeps the whole stroke inside
    // the box. With a width of 2 and a radius of 8 the ring runs at inset 1 with radius 7, and the
    // dark line at inset 2.5 with radius 5.5, touching the ring's inner edge.
    const double inset = kWidth / 2.0;
    const double r = std::max(0.0, radius - inset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colorOn(fill), kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), r, r);
    // A dark line just inside keeps the ring apart from a control filled in
    // the accent itself.
    const double inner = kWidth + 0.5;
    painter.setPen(QPen(QColor::fromRgba(OrvaneColors::baseSurface), 1.0));
    painter.drawRoundedRect(box.adjusted(inner, inner, -inner, -inner), std::max(0.0, radius - inner),
                            std::max(0.0, radius - inner));
    painter.restore();
}

void OrvaneFocusRing::paintIfShown(const QWidget *control, QPainter &painter, const QRectF &box, double radius,
                                   const QColor &fill)
{
    if (isShownOn(control))
        paint(painter, box, radius, fill);
}

void OrvaneFocusRing::showForKeyboard() { current()->setKeyboardNavigation(true); }

void OrvaneFocusRing::setKeyboardNavigation(bool on)
{
    // Returning early spares a repaint on every click or Tab that changes nothing.
    if (on == m_keyboard)
        return;
    m_keyboard = on;
    repaintAroundFocus();
}

bool OrvaneFocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Qt hands a key to the window object before the widget, so only the delivery to a widget
        // counts.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && watched->isWidgetType())
            setKeyboardNavigation(true);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        setKeyboardNavigation(false);
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The field around an editor draws the ring, and hears nothing of its
        // editor's focus on its own.
        if (m_keyboard && watched->isWidgetType()) {
            if (QWidget *parent = static_cast<QWidget *>(watched)->parentWidget())
                parent->update();
        }
        break;
    default:
        break;
    }
    // False lets the event go on to its receiver: the filter only watches.
    return false;
}

bool OrvaneFocusRing::pressesControl(const QKeyEvent *event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    return press && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool OrvaneFocusRing::pressOnKey(QKeyEvent *event, std::function<void()> press)
{
    if (!pressesControl(event))
        return false;
    event->accept();
    // A held key is still swallowed but presses only once.
    if (!event->isAutoRepeat() && press)
        press();
    return true;
}

QList<QWidget *> OrvaneFocusRing::tabStopsIn(const QWidget *root)
{
    QList<QWidget *> stops;
    // The chain is a loop, so the walk ends on returning to `root`, which is never a stop itself.
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && takesTabHere(w, root))
            stops.append(w);
    }
    return stops;
}

QWidget *OrvaneFocusRing::tabStopOutside(const QWidget *root, QWidget *from, bool next)
{
    const QWidget *window = root->window();
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // isAncestorOf is false for the window itself, so the window is never returned as a stop.
        if (w != root && !root->isAncestorOf(w) && w->window() == window && window->isAncestorOf(w) &&
            takesTabHere(w, window))
            return w;
    }
    return nullptr;
}

QList<QWidget *> OrvaneFocusRing::sortedByPlace(const QList<QWidget *> &stops,
                                                const std::function<Place(const QWidget *)> &place)
{
    QList<std::pair<Place, QWidget *>> placed;
    placed.reserve(stops.size());
    for (QWidget *stop : stops)
        placed.append({place(stop), stop});
    // Tuples compare section first, then row, then column: (0, 1, 5) comes before (0, 2, 0), and
    // both before (1, 0, 0).
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> sorted;
    sorted.reserve(placed.size());
    for (const auto &entry : placed)
        sorted.append(entry.second);
    return sorted;
}

QWidget *OrvaneFocusRing::moveThrough(const QWidget *root, const QList<QWidget *> &stops, bool next)
{
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // This also covers an empty list, so first() and last() below always have an element.
    if (at < 0)
        return nullptr;
    // With three stops and focus on the last, Tab gives 3, which is past the end, so the search
    // leaves `root`; if nothing is found outside, focus comes round to the first.
    const qsizetype to = at + (next ? 1 : -1);
    QWidget *target = nullptr;
    if (to >= 0 && to < stops.size())
        target = stops.at(to);
    else if (const OrvaneTabOrderArea *around = OrvaneTabOrderArea::enclosing(root))
        // An enclosing area that reads in its own order decides where the
        // walk goes on, so leaving `root` follows what the user reads.
        target = around->stopPast(root, next);
    else
        target = tabStopOutside(root, next ? stops.last() : stops.first(), next);
    if (!target)
        target = next ? stops.first() : stops.last();
    // The reason tells the target that focus came by Tab, as it would from Qt's own walk.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return target;
}

void OrvaneFocusRing::leaveOutOfTabOrder(QAbstractScrollArea *area) { area->setFocusPolicy(Qt::NoFocus); }

} // namespace orvane
