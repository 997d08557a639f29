/*
 * Prepares a Qt process for GoogleTest and runs the registered tests, returning their result as
 * the exit code.
 */
#include "app/core/orvane_assert.h"

#include "app/shell/guarded_application.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Qt reads the platform choice while the application object is constructed, so this must come
    // before app.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep tests away from the user's real data folders and settings.
    qputenv("XDG_DATA_HOME", QByteArray("/tmp/orvane-test-data-") + QByteArray::number(qint64(getpid())));
    // The process id keeps test processes running side by side out of each other's folders.
    qputenv("XDG_CONFIG_HOME", QByteArray("/tmp/orvane-test-config-") + QByteArray::number(qint64(getpid())));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    orvane::GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("OrvaneTest"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvaneVivodurTest"));
    orvane::setAssertThrows(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
