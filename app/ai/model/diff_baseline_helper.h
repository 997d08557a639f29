#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace orvane {

// A map of project-relative path to the file's text before an AI change, in
// insertion order. Keys may use "\" or "/" and carry a leading "/".
using DiffBaselineMap = QList<std::pair<QString, QString>>;

// The rules that decide whether a stored baseline can be used, how a path is
// found in a map of baselines, and how an empty stored baseline is repaired.
class DiffBaselineHelper {
public:
    // Stands for a baseline whose text was left out.
    static const QString &placeholder();
    // Present, not empty and not the placeholder.
    static bool isUsableBaselineText(const std::optional<QString> &text);
    // The exact key, then the normalised key, then the one entry whose key
    // ends with the file name (several different keys: none).
    static std::optional<QString> lookupInBaselineMap(const DiffBaselineMap &map, const QString &path);
    // The stored text unless it is empty and a root is given; then the
    // cached HEAD text of a cloud project when present and not empty (a miss
    // starts a fetch for later calls).
    static QString repairStoredBaseline(const std::optional<QString> &projectRoot, const QString &path,
                                        const QString &stored);
    // The same, waiting for the HEAD text when it is not cached yet; an
    // empty stored text stays empty when HEAD cannot be read.
    static QCoro::Task<QString> repairStoredBaselineAsync(std::optional<QString> projectRoot, QString path,
                                                          QString storedBaseline);
    // The text a file had before an edit: the first non-empty of the known
    // before text, the stored text, the file under the root and the cached
    // HEAD text; else empty. The path comes from the agent: the disk read is
    // confined to the root, so a path that leaves it (absolute, "..", a
    // link pointing out) reads nothing.
    static QString resolveBeforeEdit(const QString &before, const std::optional<QString> &projectRoot,
                                     const QString &path, const QString &stored);
};

// The committed (HEAD) text of a file of a cloud project, fetched through the
// workspace gateway and cached for 30 seconds. Local roots have no HEAD here.
// UI thread only.
class GitDiffBaselineHelper {
public:
    using HeadReader = std::function<QCoro::Task<std::optional<QString>>(QString projectId, QString path)>;

    static GitDiffBaselineHelper &instance();
    // The gateway read; the shell installs it at start-up. Without it every
    // fetch finds nothing.
    void setHeadReader(HeadReader reader);
    bool hasHeadReader() const { return bool(m_reader); }

    // The cached text when an unexpired entry exists (which may be absent);
    // otherwise a prefetch starts and the answer is none. Only the
    // normalised form of a plain relative path is ever sent to the gateway;
    // any other path has no HEAD text.
    std::optional<QString> headContent(const std::optional<QString> &projectRoot, const QString &path);
    // The cached text when fresh; otherwise a read of its own (even while
    // a prefetch of the same file runs), stored and given. Same path rules.
    QCoro::Task<std::optional<QString>> headContentAsync(std::optional<QString> projectRoot, QString path);
    // Empties the cache (tests, sign-out).
    void clear();

private:
    struct CachedBaseline {
        std::optional<QString> text;
        qint64 storedAtMs = 0;
    };
    // The cache key of a plain relative path of a cloud project, or none.
    static std::optional<std::pair<QString, QString>> headRequest(const std::optional<QString> &projectRoot,
                                                                  const QString &path);
    const CachedBaseline *freshEntry(const QString &key) const;
    // Starts a read of the key that stores its answer, unless one runs.
    void prefetch(const QString &key, const QString &projectId, const QString &relative);
    QCoro::Task<void> prefetchBody(QString key, QString projectId, QString path);
    // The gateway's answer; an error is logged and reads as none.
    QCoro::Task<std::optional<QString>> readHead(QString projectId, QString path);
    void store(const QString &key, std::optional<QString> text);

    HeadReader m_reader;
    QHash<QString, CachedBaseline> m_cache;
    // Keys whose prefetch has not stored its answer yet.
    QSet<QString> m_inFlight;
};

} // namespace orvane
