#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The in-memory mirror of one cloud project's file tree: texts of editable
// files, files listed but not yet read, folders, binary marks and the bytes
// of the 32 most recently used binaries (each at most 16 MiB). Holds one
// project at a time; UI thread only (asserted).
class CloudWorkspaceFileCache {
public:
    static constexpr int maxBinaryEntries = 32;
    static constexpr qint64 maxBinaryBytes = 16777216;
    static constexpr int maxPulledKeyLength = 200;
    // Text files above this are neither held here nor opened in the code
    // editor, which says so instead: reading and laying out such a text
    // would hold the window for seconds and take gigabytes.
    static constexpr qint64 maxTextFileBytes = 16LL * 1024 * 1024;

    static std::optional<QString> content(const QString &path);
    static bool fileExists(const QString &path);
    static bool directoryExists(const QString &path);
    // Listed by the workspace, but neither its text nor its bytes have
    // arrived yet (a pull still reads it).
    static bool isAwaitingContent(const QString &path);
    // Listed, but its text is larger than maxTextFileBytes and is not read.
    static bool isTooLargeToHold(const QString &path);
    static bool pathExists(const QString &path) { return fileExists(path) || directoryExists(path); }
    // Sorted union of held, listed and binary files.
    static QStringList filePaths();
    static QStringList filesUnder(const QString &path);
    // A hit makes the entry the most recently used.
    static std::optional<QByteArray> bytes(const QString &path);
    static std::optional<qint64> byteLength(const QString &path);

    static void putFile(const QString &content, const QString &path, const QString &projectId);
    static void putBinary(const QByteArray &bytes, const QString &path, const QString &projectId);
    static void putDirectory(const QString &path, const QString &projectId);
    static void removePath(const QString &path);
    static void renamePath(const QString &oldPath, const QString &newPath);
    static void publishListing(const QStringList &listing, const QString &projectId);
    static void replaceProject(const QStringList &directories, const QHash<QString, QString> &files,
                               const QString &projectId);

    // Reads the whole tree; fails only when the listing fails.
    static QCoro::Task<void> pullFromGateway(QString projectId, std::function<void()> onListingReady = {});
    // Re-reads these files; a failed read counts as a deleted file.
    static QCoro::Task<void> pullPathsFromGateway(QStringList paths, QString projectId);
    // Never fails: logs and gives none.
    static QCoro::Task<std::optional<QByteArray>> loadBytes(QString path, QString projectId);

    static std::optional<QString> projectId();
    // Backslashes to "/", trimmed, leading "/" removed, one trailing "/" removed.
    static QString _normalize(const QString &path);
    // Forgets everything (tests, sign-out).
    static void clear();

private:
    struct State;
    static State &state();
    static void _ensureProject(const QString &projectId);
    static void _addParentDirs(const QString &key);
    static void _rememberBinary(const QString &key, const QByteArray &bytes);
    static void _noteWrite(const QString &key);
    static bool _isSafeListingEntry(const QString &entry);
};

} // namespace orvane
