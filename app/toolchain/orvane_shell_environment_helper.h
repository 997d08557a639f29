#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The environment of every child process: a fresh copy of the program's own
// environment with the real user home, the usual per-user tool folders in
// front of PATH and git's trust of the program's project folders.
class OrvaneShellEnvironmentHelper {
public:
    // HOME when it names an existing folder; none otherwise.
    static std::optional<QString> realUserHome();
    // Names keep their case. Each call builds a new map (and may write the
    // git configuration file).
    static QMap<QString, QString> augmentedShellEnvironment();
    // The folders put in front of PATH, in order.
    static QStringList searchPathPrefix(const std::optional<QString> &home);
    // The search path of the augmented environment, in order, without the
    // git step.
    static QStringList augmentedSearchPath();
    // The full path of the first executable file called `name` in the
    // absolute folders of the environment's PATH (default: a new augmented
    // environment); none when there is none or the name is not a bare
    // program name. Relative entries (".", "") are skipped: they would pick
    // a program from wherever the app was started.
    static QCoro::Task<std::optional<QString>> lookupOnPath(QString name,
                                                            std::optional<QMap<QString, QString>> environment = std::nullopt);
    // The same lookup, answered at once.
    static std::optional<QString> findOnPath(const QString &name, const QMap<QString, QString> &environment);
    // Batch files go through the command shell; everything else starts
    // directly (the kernel reads a script's "#!" line itself).
    static bool requiresWindowsShell(const QString &executable);
};

} // namespace orvane
