#include "tests/ui/ui_test_helpers.h"

#include "app/core/clock.h"
#include "app/ui/orvane_modal_route.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QTest>
#include <QWidget>

namespace orvane::test {

void renderIfAsked(QWidget *widget, const QString &name)
{
    if (qEnvironmentVariableIntValue("ORVANE_RENDER_PNG") != 1 || !widget)
        return;
    // On the real clock a dialog opened just now is still fading in: wait for
    // it (a fake clock is the test's to advance).
    if (dynamic_cast<RealClock *>(&Clock::instance())) {
        (void)pumpUntil(
            [widget] {
                const auto routes = widget->window()->findChildren<OrvaneModalRoute *>();
                return std::none_of(routes.begin(), routes.end(),
                                    [](const OrvaneModalRoute *r) { return r->isTransitioning(); });
            },
            1000);
    }
    // Pending layout requests first, so the picture shows the settled layout.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/ui-renders"));
    dir.mkpath(QStringLiteral("."));
    widget->grab().save(dir.filePath(name + QStringLiteral(".png")));
}

void sendEnter(QWidget *widget)
{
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
