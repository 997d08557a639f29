/*
 * Builds the environment map for child processes and finds programs in its PATH. A copy of the
 * process environment is taken, its PATH is extended, and only the map meant for child processes
 * goes on to the git step. Folder order decides which copy of a tool is found, so lookups and
 * child processes get their PATH from the same function.
 */
#include "app/toolchain/orvane_shell_environment_helper.h"

#include "app/toolchain/git_safe_directory_helper.h"
#include "app/toolchain/orvane_runtime_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace orvane {

namespace {

QMap<QString, QString> shellProcessEnvironmentCopy()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> result;
    for (const QString &key : env.keys())
        result.insert(key, env.value(key));
    return result;
}

// The prefix, the inherited PATH and, last, the folder of the program's own
// copy of the Firebase tools (an installed copy found earlier wins).
void augmentShellPath(QMap<QString, QString> &environment, const std::optional<QString> &home)
{
    // With the home "/home/me" and an inherited "/usr/bin::/bin", PATH runs from
    // "/home/me/.pub-cache/bin" through "/usr/local/bin", "/usr/bin" and "/bin" to the program's
    // own tools.
    QStringList path = OrvaneShellEnvironmentHelper::searchPathPrefix(home);
    // An empty element would mean the current folder.
    path.append(environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts));
    // Uses the root without binding it, so a mere lookup leaves the git helper alone.
    path.append(OrvaneRuntimePaths::firebaseToolsBinPath(OrvaneRuntimePaths::defaultAppDataRoot()));
    environment.insert(QStringLiteral("PATH"), path.join(QLatin1Char(':')));
}

} // namespace

std::optional<QString> OrvaneShellEnvironmentHelper::realUserHome()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.trimmed().isEmpty() || !QFileInfo(home).isDir())
        return std::nullopt;
    return home;
}

QStringList OrvaneShellEnvironmentHelper::searchPathPrefix(const std::optional<QString> &home)
{
    QStringList folders;
    // Without a home only "/usr/local/bin" is put in front.
    if (home) {
        for (const char *folder : {"/.pub-cache/bin", "/.npm-global/bin", "/flutter/bin", "/development/flutter/bin",
                                   "/fvm/default/bin", "/.local/bin"})
            folders.append(*home + QLatin1String(folder));
    }
    folders.append(QStringLiteral("/usr/local/bin"));
    return folders;
}

QMap<QString, QString> OrvaneShellEnvironmentHelper::augmentedShellEnvironment()
{
    QMap<QString, QString> environment = shellProcessEnvironmentCopy();
    const std::optional<QString> home = realUserHome();
    // Without a usable home, HOME keeps its inherited value, if there is one.
    if (home)
        environment.insert(QStringLiteral("HOME"), *home);
    augmentShellPath(environment, home);
    GitSafeDirectoryHelper::applyToEnvironment(environment);
    return environment;
}

QStringList OrvaneShellEnvironmentHelper::augmentedSearchPath()
{
    QMap<QString, QString> environment = shellProcessEnvironmentCopy();
    augmentShellPath(environment, realUserHome());
    return environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

std::optional<QString> OrvaneShellEnvironmentHelper::findOnPath(const QString &rawName,
                                                                const QMap<QString, QString> &environment)
{
    const QString name = rawName.trimmed();
    // A slash would let the name lead out of the folder being searched, and "." or ".." would name
    // a folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    const QStringList folders = environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        // Folders often carry the executable bit too, so the file test is needed; both tests
        // follow symbolic links.
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

// The arguments are taken by value so that the coroutine owns them.
QCoro::Task<std::optional<QString>> OrvaneShellEnvironmentHelper::lookupOnPath(
    QString name, std::optional<QMap<QString, QString>> environment)
{
    if (!environment) {
        QMap<QString, QString> built = shellProcessEnvironmentCopy();
        augmentShellPath(built, realUserHome());
        environment = std::move(built);
    }
    co_return findOnPath(name, *environment);
}

bool OrvaneShellEnvironmentHelper::requiresWindowsShell(const QString &executable)
{
    // Lowered first, so "Firebase.CMD" counts as well.
    const QString name = executable.trimmed().toLower();
    return name.endsWith(QLatin1String(".cmd")) || name.endsWith(QLatin1String(".bat"));
}

} // namespace orvane
