/*
 * Searches the cached project texts for a literal query in two stages: a snapshot of the cache is
 * taken on the calling thread, then scanned without touching the cache again. The coroutine search
 * hands the scan to a background worker, while _searchWorkspaceCache runs both stages in place.
 * Both normalise the query first, and the line counting relies on that: a query must not contain a
 * line break.
 */
#include "app/ide/find/find_in_files_helper.h"

#include "app/core/errors.h"
#include "app/platform/background_isolate_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <algorithm>

namespace orvane {

QString FindInFilesHelper::normalizeQuery(const QString &raw)
{
    QString text = raw;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Trimming comes before the cut at the first break, so leading blank lines do not leave an
    // empty query. "\r\n  foo \r\nbar" becomes "foo \nbar" and then "foo".
    text = text.trimmed();
    const qsizetype feed = text.indexOf(QLatin1Char('\n'));
    if (feed >= 0)
        text = text.left(feed).trimmed();
    return text;
}

std::optional<FindInFilesMatchModel> FindInFilesHelper::_firstLiteralMatch(const QString &text, const QString &query,
                                                                           const QString &path)
{
    QList<FindInFilesMatchModel> hits = _lineMatches(text, query, path, 1);
    if (hits.isEmpty())
        return std::nullopt;
    return hits.takeFirst();
}

QList<FindInFilesMatchModel> FindInFilesHelper::_lineMatches(const QString &text, const QString &query,
                                                             const QString &path, qsizetype limit)
{
    QList<FindInFilesMatchModel> hits;
    if (query.isEmpty() || limit <= 0)
        return hits;
    // A normalised query holds no line break, so each occurrence lies on one
    // line: breaks are counted only once, from one hit's line to the next,
    // and a file is never split into lines as a whole.
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    int line = 1;
    qsizetype lineStart = 0;
    // Everything before this offset has had its line breaks counted.
    qsizetype counted = 0;
    qsizetype from = 0;
    while (hits.size() < limit) {
        const qsizetype hit = text.indexOf(query, from, Qt::CaseSensitive);
        if (hit < 0)
            break;
        // For "b" in "a\r\nbb b" the hit is at 3. The "\r" at 1 takes the "\n" at 2 along as one
        // break, so line becomes 2, lineStart 3 and the column 1.
        for (qsizetype i = counted; i < hit; ++i) {
            const char16_t c = chars[i].unicode();
            if (c == u'\r') {
                if (i + 1 < hit && chars[i + 1].unicode() == u'\n')
                    ++i;
                ++line;
                lineStart = i + 1;
            } else if (c == u'\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        // Starts behind the hit, which holds no break itself, and runs to the next break or the
        // end of the text.
        qsizetype lineEnd = hit + query.size();
        while (lineEnd < size && chars[lineEnd].unicode() != u'\n' && chars[lineEnd].unicode() != u'\r')
            ++lineEnd;
        FindInFilesMatchModel match;
        match.path = path;
        match.line = line;
        match.column = int(hit - lineStart) + 1;
        match.lineText = text.mid(lineStart, lineEnd - lineStart);
        hits.append(std::move(match));
        // One hit per line, at its first occurrence: the row shows the line.
        counted = lineEnd;
        // Both offsets stop on the break itself, so the next round counts it and continues the
        // search on a later line.
        from = lineEnd;
    }
    return hits;
}

FindInFilesHelper::Snapshot FindInFilesHelper::_takeSnapshot(const QString &normalizedQuery)
{
    // Must run on the thread that owns the cache; the snapshot can then move to another one.
    Snapshot snapshot;
    snapshot.query = normalizedQuery;
    const QStringList paths = CloudWorkspaceFileCache::filePaths();
    snapshot.files.reserve(paths.size());
    for (const QString &path : paths) {
        // Listed but never loaded, or binary: no text, so nothing to match.
        std::optional<QString> text = CloudWorkspaceFileCache::content(path);
        if (text)
            snapshot.files.append({path, std::move(*text)});
    }
    return snapshot;
}

QList<FindInFilesMatchModel> FindInFilesHelper::_scanSnapshot(const Snapshot &snapshot)
{
    QList<FindInFilesMatchModel> hits;
    if (snapshot.query.isEmpty())
        return hits;
    for (const auto &[path, text] : snapshot.files) {
        if (hits.size() >= maxResults)
            break;
        // The limit passed is what remains of the total: with 480 hits so far, a file may add 20.
        // The cap therefore falls in the cache's path order, before the sort below.
        hits.append(_lineMatches(text, snapshot.query, path, maxResults - hits.size()));
    }
    // Ordered by path and then by line. One file's hits are already in line order and there is one
    // per line, so ties matter only if a path is listed twice.
    std::stable_sort(hits.begin(), hits.end(), [](const FindInFilesMatchModel &a, const FindInFilesMatchModel &b) {
        const int byPath = QString::compare(a.path, b.path, Qt::CaseSensitive);
        if (byPath != 0)
            return byPath < 0;
        return a.line < b.line;
    });
    return hits;
}

QList<FindInFilesMatchModel> FindInFilesHelper::_searchWorkspaceCache(const QString &query)
{
    const QString needle = normalizeQuery(query);
    if (needle.isEmpty())
        return {};
    return _scanSnapshot(_takeSnapshot(needle));
}

// The parameters are taken by value because the coroutine may outlive the caller's strings. A
// blank root throws inside the coroutine, so the error reaches whoever awaits the task.
QCoro::Task<QList<FindInFilesMatchModel>> FindInFilesHelper::search(QString root, QString query)
{
    if (root.trimmed().isEmpty())
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("No project folder linked"));
    const QString needle = normalizeQuery(query);
    if (needle.isEmpty())
        co_return {};
    // Taken here, before the first suspension, so that what the worker scans
    // is the cache as it stood when the search began.
    Snapshot snapshot = _takeSnapshot(needle);
    // Summed before the snapshot is moved away. A QChar takes two bytes, so a text of 1000 code
    // units adds 2000.
    qint64 payload = 0;
    for (const auto &file : snapshot.files)
        payload += file.second.size() * qint64(sizeof(QChar));
    BackgroundRunOptions options;
    options.payloadBytes = payload;
    QCoro::Task<QList<FindInFilesMatchModel>> scan =
        BackgroundIsolateHelper::instance().run(&FindInFilesHelper::_scanSnapshot, std::move(snapshot), options);
    QList<FindInFilesMatchModel> hits = co_await std::move(scan);
    co_return hits;
}

} // namespace orvane
