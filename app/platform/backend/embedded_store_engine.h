#pragma once

#include "app/platform/backend/live_query_result.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/sql_query_compiler.h"
#include "app/platform/backend/sqlite_connection.h"
#include "app/platform/backend/store_path.h"
#include "app/platform/backend/store_value.h"
#include "app/platform/backend/write_batch.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

// One row of the field index: a field's value (kind 0) or one element of a
// list field (kind 1), as an order key.
struct EngineIndexRow {
    qint64 pathId;
    qint64 kind;
    QByteArray key;
};

// A damaged database file found at start-up: it was moved aside, never
// emptied, and the store started afresh.
struct StoreRecovery {
    QString damagedFile;
    QString movedTo;
    QString reason;
};

// A document as stored: its encoded fields and the version of the commit
// that last wrote it.
struct StoredDocument {
    QByteArray data;
    qint64 version = 0;
};

// What one commit did to one document.
struct CommittedDocument {
    QString path;
    QString collectionPath;
    QString id;
    std::optional<QByteArray> before; // none: did not exist
    std::optional<QByteArray> after;  // none: does not exist now
};

// One document a commit is about to change, for a review before anything is
// written: its fields before and after the commit's writes.
struct CommitReviewItem {
    QString path;
    std::optional<StoreValue::Map> before;
    std::optional<StoreValue::Map> after;
};

// The SQLite side of the embedded store: tables, reads, queries and atomic
// commits. Synchronous; the store above it turns calls into tasks and runs
// the listeners.
//
// Tables: `collections` (one row per collection path), `documents` (encoded
// fields and a version per document) and `fields`, which indexes every field
// (nested map entries included) by an order key, and every distinct element
// of a list field a second time for array-contains; `field_paths` numbers the
// field paths. Queries are joins and sub-selects over `fields` with bound
// values.
class EmbeddedStoreEngine {
public:
    // An empty path opens a private in-memory database. A file that SQLite
    // reports as damaged is moved aside (see recovery()) and a new one made;
    // a file that cannot be opened for any other reason is an error.
    explicit EmbeddedStoreEngine(const QString &filePath);

    const std::optional<StoreRecovery> &recovery() const { return m_recovery; }

    std::optional<StoredDocument> read(const StorePath &document);
    // 0 for a missing document; versions only grow, so a document deleted
    // and written again never has its old version.
    qint64 versionOf(const StorePath &document);

    // A live query compares results by their sort keys; a one-time read
    // needs only ids and data.
    enum class QueryRows { WithSortKeys, IdsAndData };
    std::vector<LiveQueryResult::Entry> query(const Query &query, const QStringList *onlyIds = nullptr,
                                              QueryRows rows = QueryRows::WithSortKeys);
    // The same rows as query(), each handed over as it is read: the UTF-8
    // id and the stored bytes are valid only during the call.
    using RowVisitor = std::function<void(QByteArrayView id, QByteArrayView data)>;
    void forEachRow(const Query &query, const RowVisitor &row);

    // Applies the writes in order, all or none. Each `expected` document must
    // still have the version it was read at, else "aborted". `commitMicros`
    // is the time server timestamps take. `review`, when given, sees every
    // change inside the commit's transaction and refuses it by throwing;
    // then nothing is written.
    using Review = std::function<void(const std::vector<CommitReviewItem> &changes)>;
    std::vector<CommittedDocument> commit(const std::vector<DocumentWrite> &writes,
                                          const std::vector<std::pair<QString, qint64>> &expected,
                                          qint64 commitMicros, const Review &review = {});

private:
    void openFile(const QString &filePath);
    void moveDamagedFileAside(const QString &filePath, const QString &reason);
    void prepareSchema();
    // The number a text has in a numbering table (-1 for none), through a cache.
    qint64 numberFor(QHash<QString, qint64> &cache, const QByteArray &selectSql, const QByteArray &insertSql,
                     const QString &text, bool create);
    std::optional<qint64> collectionId(const QString &collectionPath, bool create);
    // Field paths are stored as small numbers; -1 for a path never written.
    qint64 fieldPathId(const QString &canonicalPath, bool create);
    void collectIndexRows(const StoreValue::Map &fields, const QString &prefix, std::vector<EngineIndexRow> &out);
    // The query's statement with its values bound; none when nothing can match.
    std::optional<SqliteStatement> prepareQuery(const Query &query, const QStringList *onlyIds,
                                                CompiledQuery &compiled);
    void insertIndexRows(qint64 rowId, qint64 coll, const QByteArray &id, const std::vector<EngineIndexRow> &rows);

    std::unique_ptr<SqliteConnection> m_db;
    std::optional<StoreRecovery> m_recovery;
    QHash<QString, qint64> m_collectionIds;
    QHash<QString, qint64> m_fieldPathIds;
};

} // namespace orvane
