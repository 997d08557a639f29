#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Lets git inside every child process work in the program's own project
// folders, whoever the file system reports as their owner, and nowhere else:
// a global configuration file of the program's own, "orvane.gitconfig" in
// the application-data root, lists those folders and includes the user's own
// global configuration; "GIT_CONFIG_GLOBAL" points at it.
class GitSafeDirectoryHelper {
public:
    static inline const QString fileName = QStringLiteral("orvane.gitconfig");
    static constexpr int kMaxProjectSubfolders = 200;

    // Normalised; an empty result is ignored. A new root forgets what was
    // written for the old one.
    static void bindAppDataRoot(const QString &path);
    // Writes the file when its contents changed (or it is gone) and sets
    // "GIT_CONFIG_GLOBAL"; without a file in place the variable stays as
    // inherited. Other git variables are left alone.
    static void applyToEnvironment(QMap<QString, QString> &environment);

    // The file text: include paths and trusted folders in git's quoted form.
    static QString configContents(const QStringList &includePaths, const QStringList &trustedFolders);
    // For each root R: R, R/*, R/projects, R/projects/* and the folders in
    // R/projects (links not followed, at most 200 per root).
    static QStringList collectSafeDirectories(const QStringList &roots);
    // Trimmed; none for an empty path or one holding a control character,
    // which no quoting can carry safely into a configuration line.
    static std::optional<QString> toGitConfigPath(const std::optional<QString> &path);
    // A value as git reads it back unchanged: in double quotes, with "\" and
    // "\"" escaped.
    static QString quotedValue(const QString &value);
};

} // namespace orvane
