#include "app/toolchain/git_safe_directory_helper.h"

#include "app/core/log.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvane {

namespace {

struct GitSafeDirectoryState {
    std::optional<QString> boundRoot;
    std::optional<QString> lastWritten;
};

GitSafeDirectoryState &gitSafeDirectoryState()
{
    static GitSafeDirectoryState state;
    return state;
}

QString gitSafeNormalizedFolder(QString path)
{
    path = path.trimmed();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool gitSafeHasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

QStringList gitSafeCandidateRoots()
{
    QStringList roots;
    const auto add = [&roots](const QString &root) {
        const QString normalized = gitSafeNormalizedFolder(root);
        if (!normalized.isEmpty() && !roots.contains(normalized))
            roots.append(normalized);
    };
    if (gitSafeDirectoryState().boundRoot)
        add(*gitSafeDirectoryState().boundRoot);
    add(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return roots;
}

// The user's global files that the program's file must keep in force, since
// git reads no other global file once "GIT_CONFIG_GLOBAL" names it.
QStringList gitSafeIncludePaths(const QMap<QString, QString> &environment, const QString &ownFile)
{
    QStringList paths;
    const auto add = [&paths](const QString &path) {
        const QString normalized = gitSafeNormalizedFolder(path);
        if (!normalized.isEmpty() && !paths.contains(normalized) && QFileInfo(normalized).isFile())
            paths.append(normalized);
    };
    const QString inherited = environment.value(QStringLiteral("GIT_CONFIG_GLOBAL")).trimmed();
    if (!inherited.isEmpty() && gitSafeNormalizedFolder(inherited) != gitSafeNormalizedFolder(ownFile))
        add(inherited);
    QString home = environment.value(QStringLiteral("HOME"));
    if (home.trimmed().isEmpty())
        home = qEnvironmentVariable("HOME");
    if (!home.trimmed().isEmpty()) {
        add(home + QStringLiteral("/.gitconfig"));
        add(home + QStringLiteral("/.config/git/config"));
    }
    return paths;
}

std::optional<QString> gitSafeWriteConfigFile(const QMap<QString, QString> &environment)
{
    const QStringList roots = gitSafeCandidateRoots();
    if (roots.isEmpty())
        return std::nullopt;
    const QString path = roots.first() + QLatin1Char('/') + GitSafeDirectoryHelper::fileName;
    const QString contents = GitSafeDirectoryHelper::configContents(gitSafeIncludePaths(environment, path),
                                                                    GitSafeDirectoryHelper::collectSafeDirectories(roots));
    GitSafeDirectoryState &state = gitSafeDirectoryState();
    if (state.lastWritten == contents && QFileInfo(path).isFile())
        return path;
    if (!QDir().mkpath(roots.first())) {
        log(QStringLiteral("GitSafeDirectoryHelper: cannot create ") + roots.first());
        return QFileInfo(path).isFile() ? std::optional<QString>(path) : std::nullopt;
    }
    QSaveFile file(path);
    const QByteArray bytes = contents.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        log(QStringLiteral("GitSafeDirectoryHelper: ") + file.errorString());
        return QFileInfo(path).isFile() ? std::optional<QString>(path) : std::nullopt;
    }
    state.lastWritten = contents;
    return path;
}

} // namespace

void GitSafeDirectoryHelper::bindAppDataRoot(const QString &path)
{
    const QString normalized = gitSafeNormalizedFolder(path);
    if (normalized.isEmpty())
        return;
    GitSafeDirectoryState &state = gitSafeDirectoryState();
    if (state.boundRoot == normalized)
        return;
    state.boundRoot = normalized;
    state.lastWritten.reset();
}

void GitSafeDirectoryHelper::applyToEnvironment(QMap<QString, QString> &environment)
{
    const std::optional<QString> file = gitSafeWriteConfigFile(environment);
    if (file)
        environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), *file);
}

QString GitSafeDirectoryHelper::quotedValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString GitSafeDirectoryHelper::configContents(const QStringList &includePaths, const QStringList &trustedFolders)
{
    QString text = QStringLiteral("# Written by Orvane Vivodur. Do not edit.\n"
                                  "# Trusts IDE project folders when Windows reports Administrators as the owner.\n");
    QStringList includes;
    for (const QString &path : includePaths) {
        if (const std::optional<QString> value = toGitConfigPath(path))
            includes.append(*value);
    }
    if (!includes.isEmpty()) {
        text += QStringLiteral("[include]\n");
        for (const QString &path : includes)
            text += QStringLiteral("\tpath = ") + quotedValue(path) + QLatin1Char('\n');
    }
    text += QStringLiteral("[safe]\n");
    for (const QString &folder : trustedFolders) {
        if (const std::optional<QString> value = toGitConfigPath(folder))
            text += QStringLiteral("\tdirectory = ") + quotedValue(*value) + QLatin1Char('\n');
    }
    return text;
}

QStringList GitSafeDirectoryHelper::collectSafeDirectories(const QStringList &roots)
{
    QStringList folders;
    const auto add = [&folders](const QString &folder) {
        const std::optional<QString> value = toGitConfigPath(folder);
        if (value && !folders.contains(*value))
            folders.append(*value);
    };
    for (const QString &rawRoot : roots) {
        const QString root = gitSafeNormalizedFolder(rawRoot);
        if (root.isEmpty())
            continue;
        const QString projects = root + QStringLiteral("/projects");
        add(root);
        add(root + QStringLiteral("/*"));
        add(projects);
        add(projects + QStringLiteral("/*"));
        const QFileInfoList entries =
            QDir(projects).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                         QDir::Unsorted);
        int listed = 0;
        for (const QFileInfo &entry : entries) {
            if (listed == kMaxProjectSubfolders)
                break;
            ++listed;
            add(entry.filePath());
        }
    }
    return folders;
}

std::optional<QString> GitSafeDirectoryHelper::toGitConfigPath(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty() || gitSafeHasControlCharacter(trimmed))
        return std::nullopt;
    return trimmed;
}

} // namespace orvane
