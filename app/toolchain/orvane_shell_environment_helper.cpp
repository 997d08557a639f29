#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QFileInfo>

#include <QDir>
#include <QProcessEnvironment>

namespace orvane {

QStringList OrvaneShellEnvironmentHelper::augmentedSearchPath()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList path = env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString home = env.value(QStringLiteral("HOME"), QDir::homePath());
    // Tools installed per user or by package managers outside the system
    // folders, which a program started from the desktop does not see.
    for (const QString &folder : {home + QStringLiteral("/.local/bin"), QStringLiteral("/usr/local/bin"),
                                  QStringLiteral("/opt/homebrew/bin")}) {
        if (!path.contains(folder))
            path.append(folder);
    }
    return path;
}

QMap<QString, QString> OrvaneShellEnvironmentHelper::augmentedShellEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> result;
    for (const QString &key : env.keys())
        result.insert(key, env.value(key));
    if (result.value(QStringLiteral("HOME")).isEmpty())
        result.insert(QStringLiteral("HOME"), QDir::homePath());
    result.insert(QStringLiteral("PATH"), augmentedSearchPath().join(QLatin1Char(':')));
    return result;
}

std::optional<QString> OrvaneShellEnvironmentHelper::realUserHome()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.trimmed().isEmpty() || !QFileInfo(home).isDir())
        return std::nullopt;
    return home;
}

QCoro::Task<std::optional<QString>> OrvaneShellEnvironmentHelper::lookupOnPath(QString name)
{
    name = name.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        co_return std::nullopt;
    for (const QString &folder : augmentedSearchPath()) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            co_return candidate.absoluteFilePath();
    }
    co_return std::nullopt;
}

} // namespace orvane
