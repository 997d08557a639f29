#include "tests/ui/ui_test_helpers.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

namespace orvane::test {

void renderIfAsked(QWidget *widget, const QString &name)
{
    if (qEnvironmentVariableIntValue("ORVANE_RENDER_PNG") != 1 || !widget)
        return;
    // Pending layout requests first, so the picture shows the settled layout.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/ui-renders"));
    dir.mkpath(QStringLiteral("."));
    widget->grab().save(dir.filePath(name + QStringLiteral(".png")));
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
