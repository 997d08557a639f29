/*
 * Delivers hover events straight to a widget and brings a window to the front before a test goes
 * on.
 */
#include "tests/ui/ui_test_helpers.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QWidget>

namespace orvane::test {

void sendEnter(QWidget *widget)
{
    // sendEvent returns only after delivery, so the event can live on the stack.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

void showAndActivate(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowExposed(window);
    (void)QTest::qWaitForWindowActive(window);
}

} // namespace orvane::test
