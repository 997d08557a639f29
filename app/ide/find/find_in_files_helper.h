#pragma once

#include "app/ide/find/find_in_files_match_model.h"

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Literal, case-sensitive search over the project texts the workspace cache
// holds in memory, one hit per matching line. Nothing is read from disk or the gateway: what the cache
// has not loaded cannot match.
class FindInFilesHelper {
public:
    static constexpr int maxResults = 500;

    // What the cache held when a search began: paths with text, in the
    // cache's path order. Qt's shared strings make this a copy of handles,
    // not of bytes, so a worker can scan it while the cache keeps changing.
    struct Snapshot {
        QString query;
        QList<QPair<QString, QString>> files;
    };

    // Line breaks unified; trimmed; a pasted block searches its first
    // non-blank line.
    static QString normalizeQuery(const QString &raw);

    // Fails with a state error when the root is blank; the root is checked
    // only, the search covers whatever the cache holds.
    static QCoro::Task<QList<FindInFilesMatchModel>> search(QString root, QString query);

    // The whole search on the calling thread (UI thread: it reads the cache).
    static QList<FindInFilesMatchModel> _searchWorkspaceCache(const QString &query);
    static std::optional<FindInFilesMatchModel> _firstLiteralMatch(const QString &text, const QString &query,
                                                                   const QString &path);
    // Each line holding the query gives one hit, at its first occurrence on
    // that line; at most limit hits.
    static QList<FindInFilesMatchModel> _lineMatches(const QString &text, const QString &query, const QString &path,
                                                     qsizetype limit);

    // UI thread.
    static Snapshot _takeSnapshot(const QString &normalizedQuery);
    // Any thread: uses nothing but the snapshot.
    static QList<FindInFilesMatchModel> _scanSnapshot(const Snapshot &snapshot);
};

} // namespace orvane
