/*
 * Repairs misplaced folders in a Flutter project and reports the project-relative paths it
 * touched. The asynchronous entry point runs two fixes in order on a worker: the first deletes the
 * inverted account controller folder, the second moves Dart files from commonly named folders
 * under "lib/" into "lib/utils/helper". The second collects pairs of old and new paths and passes
 * them to the import pass, which edits the sources under "lib", "test" and "integration_test". A
 * failure during moving or rewriting is held until the remaining import work is done, then thrown
 * again.
 */
#include "app/project/project_legacy_layout_cleanup_helper.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/path_confinement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <exception>
#include <optional>

namespace orvane {
namespace {

// Gives the folder forward slashes and no trailing one, since the other helpers append "/" to it:
// "C:\app\" becomes "C:/app". A lone "/" is kept.
QString layoutFolderForm(const QString &folder)
{
    QString f = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

// Empty when the path is not below the folder, which callers treat as a reason to skip it. The
// slash in the prefix keeps "/p/app2/a.dart" from counting as part of "/p/app".
QString layoutRelativePath(const QString &folder, const QString &path)
{
    const QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString prefix = folder + QLatin1Char('/');
    return p.startsWith(prefix) ? p.mid(prefix.size()) : QString();
}

// A real folder (not a link) that stays inside the project, links of its
// parents resolved.
bool isLayoutOwnFolder(const QString &folder, const QString &relative)
{
    const QString path = folder + QLatin1Char('/') + relative;
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder passes it and has to be refused by isSymLink().
    return info.isDir() && !info.isSymLink() &&
           PathConfinement::resolveRelative(folder, relative, PathConfinement::LastLink::AsItself).has_value();
}

// Files below a folder, links listed as entries but never entered, sorted.
QStringList layoutFilesBelow(const QString &root, bool includeLinks)
{
    // The whole list is gathered before returning, so callers can delete or move files while
    // looping over it. Sorting makes the order of moves repeatable, which matters when two files
    // want the same destination.
    QStringList files;
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    if (!includeLinks)
        filters |= QDir::NoSymLinks;
    QDirIterator it(root, filters, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// A file that cannot be opened throws instead of reading as empty. Equal bytes allow a file to be
// deleted as a duplicate, so two unreadable files must not compare equal.
QByteArray readLayoutBytes(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw OrvaneError(QStringLiteral("Cannot open file, path = '") + path + QStringLiteral("'"));
    return in.readAll();
}

// One of these subfolders is enough to mark the folder as a feature of its own, which the
// relocation then leaves whole.
bool isLayoutFeatureModule(const QString &folder)
{
    for (const char *sub : {"controller", "model", "view", "widgets"}) {
        if (QFileInfo(folder + QLatin1Char('/') + QLatin1String(sub)).isDir())
            return true;
    }
    return false;
}

// Takes the name from a line that starts with "name:", so "name: my_app" gives "my_app". Without a
// readable manifest or a match there is none, and "package:" imports are then left alone.
std::optional<QString> layoutManifestPackageName(const QString &folder)
{
    QFile in(folder + QStringLiteral("/pubspec.yaml"));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression name(QStringLiteral("^name:\\s*([a-z0-9_]+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = name.match(QString::fromUtf8(in.readAll()));
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

// std::unique drops only neighbouring equals, so the sort has to come first.
QStringList layoutSortedUnique(QStringList paths)
{
    paths.sort();
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

} // namespace

// Different sources can end at one name: "board.dart" and "board_helper.dart" both give
// "board_helper.dart". The caller therefore checks the destination before each move.
QString ProjectLegacyLayoutCleanupHelper::helperDestFileName(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String("_helper.dart")))
        return fileName;
    const QString stem = fileName.endsWith(QLatin1String(".dart")) ? fileName.chopped(5) : fileName;
    return stem + QStringLiteral("_helper.dart");
}

QStringList ProjectLegacyLayoutCleanupHelper::removeInvertedAccountControllerPaths(const QString &projectFolder)
{
    const QString folder = layoutFolderForm(projectFolder);
    const QString relative = QStringLiteral("lib/controller/controller_account");
    if (!isLayoutOwnFolder(folder, relative))
        return {};
    const QString inverted = folder + QLatin1Char('/') + relative;
    QStringList removed;
    // The paths are noted before the deletion, as they cannot be listed afterwards. Links are
    // included because they are removed too.
    for (const QString &path : layoutFilesBelow(inverted, true)) {
        const QString rel = layoutRelativePath(folder, path);
        if (!rel.isEmpty())
            removed.append(rel);
    }
    // Links go as links, never what they point to.
    if (!FileJobs::removeTreeHere(inverted))
        throw OrvaneError(QStringLiteral("Deletion failed, path = '") + inverted + QStringLiteral("'"));
    removed.sort();
    return removed;
}

QStringList ProjectLegacyLayoutCleanupHelper::relocateMistakenLibRootPaths(const QString &projectFolder)
{
    const QString folder = layoutFolderForm(projectFolder);
    // The order decides who gets a contested name. If "lib/game/board.dart" and
    // "lib/core/board.dart" both exist, the one in "game" moves first, and the one in "core" then
    // finds the destination taken.
    static const QStringList mistakenNames{"game", "chess", "theme", "services", "helpers", "core", "data"};
    QStringList touched;
    QList<std::pair<QString, QString>> relocations;
    // Holds an error from the loop so that the import pass can still run for the files already
    // moved.
    std::exception_ptr failure;
    try {
        for (const QString &name : mistakenNames) {
            const QString relativeDir = QStringLiteral("lib/") + name;
            if (!isLayoutOwnFolder(folder, relativeDir))
                continue;
            const QString dir = folder + QLatin1Char('/') + relativeDir;
            if (isLayoutFeatureModule(dir))
                continue;
            for (const QString &path : layoutFilesBelow(dir, false)) {
                const QString fileName = QFileInfo(path).fileName();
                const QString rel = layoutRelativePath(folder, path);
                if (!fileName.endsWith(QLatin1String(".dart")) || rel.isEmpty())
                    continue;
                const QString destRel = QStringLiteral("lib/utils/helper/") + helperDestFileName(fileName);
                const QString dest = folder + QLatin1Char('/') + destRel;
                const QFileInfo destInfo(dest);
                // exists() is false for a link whose target is gone, so isSymLink() is asked as
                // well; such a link also occupies the name.
                if (destInfo.exists() || destInfo.isSymLink()) {
                    // Only a true duplicate goes; a different file of the
                    // same name is the user's work and stays where it is.
                    if (destInfo.isFile() && !destInfo.isSymLink() && readLayoutBytes(dest) == readLayoutBytes(path)) {
                        if (!QFile::remove(path))
                            throw OrvaneError(QStringLiteral("Deletion failed, path = '") + path + QStringLiteral("'"));
                        touched.append(rel);
                    }
                    continue;
                }
                // Without a permitted write target the file stays where it is and is not reported.
                if (!PathConfinement::resolveWriteTarget(folder, destRel))
                    continue;
                if (!QDir().mkpath(destInfo.path()))
                    throw OrvaneError(QStringLiteral("Creation failed, path = '") + destInfo.path() + QStringLiteral("'"));
                // QFile::rename does not overwrite an existing file, so one that appears after the
                // check above makes the move fail instead of being lost.
                if (!QFile::rename(path, dest))
                    throw OrvaneError(QStringLiteral("Cannot rename file to '") + dest + QStringLiteral("', path = '") +
                                      path + QStringLiteral("'"));
                // Recorded only after the rename succeeded, so imports are never pointed at a file
                // that did not move.
                relocations.append({rel, destRel});
                touched.append(rel);
                touched.append(destRel);
            }
            // Files other than Dart sources keep the folder alive.
            if (layoutFilesBelow(dir, true).isEmpty())
                FileJobs::removeTreeHere(dir);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Moves already made must not leave imports pointing at nothing.
    if (!relocations.isEmpty())
        touched.append(_rewriteImportsForRelocations(folder, relocations));
    if (failure)
        std::rethrow_exception(failure);
    return layoutSortedUnique(touched);
}

// Applies every pair of old and new paths to each Dart source and returns the project-relative
// paths of the files it changed. A file is written at most once, after all pairs have been applied
// to its text.
QStringList ProjectLegacyLayoutCleanupHelper::_rewriteImportsForRelocations(
    const QString &folder, const QList<std::pair<QString, QString>> &relocations)
{
    const std::optional<QString> package = layoutManifestPackageName(folder);
    QList<std::pair<QString, QString>> used;
    for (const auto &[oldPath, newPath] : relocations) {
        // Imports name files relative to "lib", so its four characters are cut:
        // "lib/game/board.dart" becomes "game/board.dart", and the new path becomes
        // "utils/helper/board_helper.dart".
        if (oldPath.startsWith(QLatin1String("lib/")) && newPath.startsWith(QLatin1String("lib/")))
            used.append({oldPath.mid(4), newPath.mid(4)});
    }
    if (used.isEmpty())
        return {};
    // Captures the keyword, the opening quote and the target; the back-reference demands the same
    // quote at the end. It is matched line by line, so the directive must begin in the first
    // column.
    static const QRegularExpression directive(QStringLiteral("^(import|export|part)\\s+(['\"])(.*?)\\2"));
    QStringList rewritten;
    std::exception_ptr failure;
    for (const QString &sub : {QStringLiteral("lib"), QStringLiteral("test"), QStringLiteral("integration_test")}) {
        if (!isLayoutOwnFolder(folder, sub))
            continue;
        for (const QString &path : layoutFilesBelow(folder + QLatin1Char('/') + sub, false)) {
            if (!path.endsWith(QLatin1String(".dart")))
                continue;
            try {
                const QByteArray bytes = readLayoutBytes(path);
                // Stateless decoding reports a sequence cut off at the end of the file as an error
                // instead of waiting for more bytes. Files with invalid UTF-8 are refused before
                // anything is written, since saving the decoded text would replace the bad bytes.
                QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString original = decoder.decode(bytes);
                if (decoder.hasError())
                    throw OrvaneError(QStringLiteral("FormatException: Invalid UTF-8 byte, path = '") + path +
                                      QStringLiteral("'"));
                QString text = original;
                for (const auto &[oldPath, newPath] : used) {
                    if (package) {
                        const QString prefix = QStringLiteral("package:") + *package + QLatin1Char('/');
                        // Works on the whole text, not only on directive lines, so a matching
                        // package path in a comment changes too.
                        text.replace(prefix + oldPath, prefix + newPath);
                    }
                    QStringList lines = text.split(QLatin1Char('\n'));
                    for (QString &line : lines) {
                        const QRegularExpressionMatch match = directive.match(line);
                        if (!match.hasMatch())
                            continue;
                        QString target = match.captured(3);
                        // Another package's file of the same name is not ours
                        // to move; package targets of this one are matched below.
                        const bool packageTarget = target.startsWith(QLatin1String("package:")) ||
                                                   target.startsWith(QLatin1String("dart:"));
                        // The slash keeps "../minigame/board.dart" from matching
                        // "game/board.dart". What precedes the old path is kept, so
                        // "../game/board.dart" becomes "../utils/helper/board_helper.dart".
                        if (target == oldPath || (!packageTarget && target.endsWith(QLatin1Char('/') + oldPath)))
                            target.replace(oldPath, newPath);
                        else if (package && target == QStringLiteral("package:") + *package + QLatin1Char('/') + oldPath)
                            target = QStringLiteral("package:") + *package + QLatin1Char('/') + newPath;
                        // Lines with an unchanged target are left as they are, because rebuilding
                        // one reduces the space after the keyword to a single blank.
                        if (target == match.captured(3))
                            continue;
                        const QString quote = match.captured(2);
                        // The rest of the line after the closing quote is carried over, so "import
                        // '../game/board.dart' as b;" keeps its " as b;".
                        line = match.captured(1) + QLatin1Char(' ') + quote + target + quote + line.mid(match.capturedEnd(0));
                    }
                    text = lines.join(QLatin1Char('\n'));
                }
                // Files whose text did not change are neither written nor reported.
                if (text != original) {
                    writeFileAtomically(path, text.toUtf8());
                    rewritten.append(layoutRelativePath(folder, path));
                }
            } catch (...) {
                // One unreadable file must not leave the others pointing at
                // the old places; the first failure is reported at the end.
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    // Thrown only after every file had its turn; the files rewritten by then stay rewritten, but
    // their list is not returned.
    if (failure)
        std::rethrow_exception(failure);
    rewritten.sort();
    return rewritten;
}

QCoro::Task<QStringList> ProjectLegacyLayoutCleanupHelper::removeLegacyLayoutMistakes(QString projectFolder)
{
    // The folder is captured by value, so the worker has its own copy of the text.
    QCoro::Task<QStringList> repairing = FileJobs::run([projectFolder] {
        // If this fix throws, the relocation does not start.
        QStringList touched = removeInvertedAccountControllerPaths(projectFolder);
        touched.append(relocateMistakenLibRootPaths(projectFolder));
        // Joining two sorted lists does not give a sorted one, so the result is ordered again.
        return layoutSortedUnique(touched);
    });
    QStringList touched = co_await std::move(repairing);
    co_return touched;
}

} // namespace orvane
