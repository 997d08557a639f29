/*
 * Keeps documents in SQLite together with an index of their field values, and answers queries from
 * SQL built by SqlQueryCompiler. The constructor opens the database, checks an existing file for
 * damage and sets up the tables before anything else may use the connection. Reads and queries
 * first turn a collection path into its number and stop early when it has none. A commit works
 * inside one transaction: it compares versions, folds the writes in memory, lets the review look,
 * and only then changes rows. The two number caches are shared by reads and commits, so a failed
 * commit has to empty them.
 */
#include "app/platform/backend/embedded_store_engine.h"

#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/platform/backend/value_codec.h"
#include "app/platform/backend/value_order_key.h"
#include "app/platform/backend/write_applier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvane {
namespace {

// prepareSchema stores this in the file's user_version and refuses a file that carries a higher
// number. A file with a lower one goes through the schema script and is then marked with this
// number.
constexpr int kEngineSchemaVersion = 1;

// The script runs at each opening, so its statements must be repeatable: OR IGNORE keeps the
// version counter from falling back to 0. The primary key of `fields` starts with the document,
// which makes clearing one document's rows a single range, and it admits a repeated list element
// just once. `coll` and `name` are copied from `documents` so that fields_by_value can find names
// by value on its own.
const QByteArray kEngineSchema = R"SQL(
CREATE TABLE IF NOT EXISTS store_meta(
  key TEXT PRIMARY KEY,
  value INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS collections(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS documents(
  id INTEGER PRIMARY KEY,
  coll INTEGER NOT NULL,
  name TEXT NOT NULL,
  data BLOB NOT NULL,
  version INTEGER NOT NULL,
  create_time INTEGER NOT NULL,
  update_time INTEGER NOT NULL,
  UNIQUE(coll, name)
);
CREATE TABLE IF NOT EXISTS field_paths(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS fields(
  doc INTEGER NOT NULL,
  path INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  key BLOB NOT NULL,
  coll INTEGER NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY(doc, path, kind, key)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS fields_by_value ON fields(coll, path, kind, key, name);
INSERT OR IGNORE INTO store_meta(key, value) VALUES('version', 0);
)SQL";

// Where a damaged file goes: next to it, named by the time it was found.
QString damagedFileTarget(const QString &filePath)
{
    const QString stamp = Clock::instance().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = filePath + QStringLiteral(".damaged-") + stamp;
    // The stamp is only exact to the second. If the plain name is taken, the next tries end in -2,
    // -3 and so on, so an earlier damaged file is not overwritten.
    for (int n = 2; QFile::exists(target); ++n)
        target = filePath + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    return target;
}

// Both failures raise DataLoss, the code by which openFile tells a damaged file from one it merely
// could not open. The argument 1 makes SQLite stop at the first problem, and a sound file gives
// the single row "ok".
void checkEngineIntegrity(SqliteConnection &db)
{
    SqliteStatement check = db.prepare("PRAGMA quick_check(1)");
    if (!check.step())
        throw StoreError(StoreCode::DataLoss, QStringLiteral("the integrity check gave no answer"));
    // The verdict can run over several lines; a log line keeps to one.
    const QString verdict = check.columnText(0).simplified();
    if (verdict != QLatin1String("ok"))
        throw StoreError(StoreCode::DataLoss, verdict);
}

// Rows per INSERT statement: one statement per document (or per this many
// rows) costs far less than one per row.
constexpr int kEngineRowsPerInsert = 32;

// Needs at least one row, since zero would leave VALUES without a list. Two rows give twelve
// placeholders, numbered 1 to 12; the full 32 give 192, well under SQLite's limit on bound values.
QByteArray engineInsertRowsSql(int rows)
{
    QByteArray sql = "INSERT OR IGNORE INTO fields(doc, path, kind, key, coll, name) VALUES ";
    for (int i = 0; i < rows; ++i)
        sql += i ? ", (?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?)";
    return sql;
}

} // namespace

// Appends to `out` without clearing it, and calls itself for nested maps. The fields {a: {b: 1}}
// give a row for `a` holding the whole map and another for `a.b`. Maps inside a list are indexed
// as whole elements and not entered.
void EmbeddedStoreEngine::collectIndexRows(const StoreValue::Map &fields, const QString &prefix,
                                           std::vector<EngineIndexRow> &out)
{
    for (const auto &[name, value] : fields) {
        const QString segment = FieldPath::segmentText(name);
        // prepareQuery looks fields up by FieldPath::canonical(), so the text joined here has to
        // match that spelling, or queries would not find the field.
        const QString path = prefix.isEmpty() ? segment : prefix + QLatin1Char('.') + segment;
        // May insert a row into field_paths, so this has to run inside the commit's transaction.
        const qint64 pathId = fieldPathId(path, true);
        out.push_back(EngineIndexRow{pathId, 0, ValueOrderKey::encodeForIndex(value)});
        if (value.type() == StoreValue::Type::Map) {
            collectIndexRows(value.mapValue(), path, out);
        } else if (value.type() == StoreValue::Type::List) {
            // The list [1, 1, 2] gives one row of kind 0 for the whole list and three of kind 1.
            // The repeated 1 is dropped by INSERT OR IGNORE later, not here.
            for (const auto &element : value.listValue())
                out.push_back(EngineIndexRow{pathId, 1, ValueOrderKey::encodeForIndex(element)});
        }
    }
}

void EmbeddedStoreEngine::insertIndexRows(qint64 rowId, qint64 coll, const QByteArray &id,
                                          const std::vector<EngineIndexRow> &rows)
{
    // Seventy rows go out as statements of 32, 32 and 6. An empty vector runs no statement at all.
    for (size_t start = 0; start < rows.size(); start += kEngineRowsPerInsert) {
        const int count = int(std::min<size_t>(kEngineRowsPerInsert, rows.size() - start));
        SqliteStatement insert = m_db->prepare(engineInsertRowsSql(count));
        for (int i = 0; i < count; ++i) {
            const EngineIndexRow &row = rows[start + size_t(i)];
            // SQLite counts placeholders from 1 and each row takes six, so the second row (i = 1)
            // fills numbers 7 to 12.
            const int base = i * 6;
            insert.bind(base + 1, rowId).bind(base + 2, row.pathId).bind(base + 3, row.kind);
            // The key and the id are bound as borrowed bytes, so `rows` and `id` must stay alive
            // and unchanged until insert.run() below.
            insert.bindBorrowedBlob(base + 4, row.key).bind(base + 5, coll).bindBorrowedUtf8(base + 6, id);
        }
        insert.run();
    }
}

EmbeddedStoreEngine::EmbeddedStoreEngine(const QString &filePath)
{
    // An in-memory database has no earlier content, so it skips the damage check and recovery()
    // stays empty.
    if (filePath.isEmpty()) {
        m_db = std::make_unique<SqliteConnection>(QStringLiteral(":memory:"));
        prepareSchema();
        return;
    }
    openFile(filePath);
}

void EmbeddedStoreEngine::openFile(const QString &filePath)
{
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // `checked` means that no integrity check is still owed. A file that does not exist yet has
    // nothing to check.
    bool checked = !QFile::exists(filePath);
    if (!checked) {
        // Checked read-only first: a writing connection could fold the
        // write-ahead log into a damaged file, or delete it, when it closes.
        std::optional<StoreError> damage;
        try {
            SqliteConnection probe(filePath, SqliteConnection::Access::ReadOnly);
            checkEngineIntegrity(probe);
            checked = true;
        } catch (const StoreError &error) {
            if (error.code() == StoreCode::DataLoss)
                damage = error;
        }
        // The probe is closed by now, so it does not hold the file while it is renamed. After the
        // move the path is free, and the connection below starts a new file there.
        if (damage) {
            moveDamagedFileAside(filePath, damage->detail());
            checked = true;
        }
    }
    m_db = std::make_unique<SqliteConnection>(filePath);
    if (!checked) {
        // The read-only look was refused (a read-only folder, for one): the
        // check runs on the writing connection instead.
        try {
            checkEngineIntegrity(*m_db);
        } catch (const StoreError &error) {
            // Errors other than damage leave the constructor with the file still in place; only a
            // DataLoss verdict may lead to an empty store.
            if (error.code() != StoreCode::DataLoss)
                throw;
            // The connection must be closed before the rename: Windows does not normally let an
            // open database file be renamed, and elsewhere the connection would go on using the
            // moved file.
            m_db.reset();
            moveDamagedFileAside(filePath, error.detail());
            m_db = std::make_unique<SqliteConnection>(filePath);
        }
    }
    // Comes last because it writes to the file, which must not happen before the damage check is
    // settled.
    prepareSchema();
}

void EmbeddedStoreEngine::moveDamagedFileAside(const QString &filePath, const QString &reason)
{
    // One target name serves the whole set. SQLite finds a log by the database name plus its
    // suffix, so the moved files still belong together.
    const QString target = damagedFileTarget(filePath);
    // The write-ahead log holds committed data too: it moves with the file.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        // The companion files exist only in some states of the database, so a missing one is
        // normal.
        if (!QFile::exists(filePath + suffix))
            continue;
        if (!QFile::rename(filePath + suffix, target + suffix)) {
            throw StoreError(StoreCode::DataLoss,
                             QStringLiteral("The document database %1 is damaged (%2) and could not be moved aside "
                                            "to %3; it was left untouched")
                                 .arg(filePath + suffix, reason, target + suffix));
        }
    }
    // Set only once every rename has succeeded, so recovery() never reports a move that failed.
    m_recovery = StoreRecovery{filePath, target, reason};
    log(QStringLiteral("DocumentStore: the database file %1 is damaged (%2); moved it to %3 and started an empty "
                       "store")
            .arg(filePath, reason, target));
}

void EmbeddedStoreEngine::prepareSchema()
{
    qint64 version = 0;
    {
        SqliteStatement statement = m_db->prepare("PRAGMA user_version");
        if (statement.step())
            version = statement.columnInt64(0);
    }
    if (version > kEngineSchemaVersion) {
        throw StoreError(StoreCode::FailedPrecondition,
                         QStringLiteral("The document database was written by a newer version of the program "
                                        "(format %1, this version reads %2)")
                             .arg(version)
                             .arg(kEngineSchemaVersion));
    }
    m_db->execute("PRAGMA journal_mode = WAL");
    // With a write-ahead log, NORMAL skips the sync at each commit: a power cut may lose the
    // latest commits but does not corrupt the file.
    m_db->execute("PRAGMA synchronous = NORMAL");
    m_db->execute("PRAGMA temp_store = MEMORY");
    // Pages in memory (32 MiB) and reads through a mapping: queries of large
    // collections stop going to the file for every page.
    m_db->execute("PRAGMA cache_size = -32768");
    m_db->execute("PRAGMA mmap_size = 268435456");
    m_db->execute(kEngineSchema);
    m_db->execute("PRAGMA user_version = " + QByteArray::number(kEngineSchemaVersion));
}

// Looks in the cache, then in the table, and inserts only when `create` is set. A missing text
// gives -1 and is not cached, so a later commit that adds it is noticed.
qint64 EmbeddedStoreEngine::numberFor(QHash<QString, qint64> &cache, const QByteArray &selectSql,
                                      const QByteArray &insertSql, const QString &text, bool create)
{
    if (auto it = cache.constFind(text); it != cache.constEnd())
        return *it;
    qint64 id = -1;
    {
        SqliteStatement select = m_db->prepare(selectSql);
        select.bindText(1, text);
        if (select.step())
            id = select.columnInt64(0);
    }
    if (id < 0 && create) {
        m_db->prepare(insertSql).bindText(1, text).run();
        id = m_db->lastInsertRowId();
    }
    // A number created here is cached before the surrounding transaction commits, which is why
    // commit() clears the caches when it fails.
    if (id >= 0)
        cache.insert(text, id);
    return id;
}

std::optional<qint64> EmbeddedStoreEngine::collectionId(const QString &collectionPath, bool create)
{
    // Literals: a read asks for its collection's number every time, and a
    // QByteArray made from a C string would be allocated and copied each time.
    const qint64 id = numberFor(m_collectionIds, QByteArrayLiteral("SELECT id FROM collections WHERE path = ?"),
                                QByteArrayLiteral("INSERT INTO collections(path) VALUES(?)"), collectionPath, create);
    return id < 0 ? std::nullopt : std::optional<qint64>(id);
}

qint64 EmbeddedStoreEngine::fieldPathId(const QString &canonicalPath, bool create)
{
    return numberFor(m_fieldPathIds, QByteArrayLiteral("SELECT id FROM field_paths WHERE path = ?"),
                     QByteArrayLiteral("INSERT INTO field_paths(path) VALUES(?)"), canonicalPath, create);
}

std::optional<StoredDocument> EmbeddedStoreEngine::read(const StorePath &document)
{
    // Looking up without creating keeps reads from adding rows: an unknown collection simply means
    // that the document does not exist.
    const auto coll = collectionId(document.parentPath(), false);
    if (!coll)
        return std::nullopt;
    SqliteStatement select = m_db->prepare(QByteArrayLiteral("SELECT data, version FROM documents WHERE coll = ? AND name = ?"));
    select.bind(1, *coll).bindText(2, document.id());
    if (!select.step())
        return std::nullopt;
    return StoredDocument{select.columnBlob(0), select.columnInt64(1)};
}

// Commits hand out versions from 1 upwards, so 0 is free to mean "missing". An expected version of
// 0 in commit() thus demands that the document still does not exist.
qint64 EmbeddedStoreEngine::versionOf(const StorePath &document)
{
    const auto coll = collectionId(document.parentPath(), false);
    if (!coll)
        return 0;
    SqliteStatement select = m_db->prepare(QByteArrayLiteral("SELECT version FROM documents WHERE coll = ? AND name = ?"));
    select.bind(1, *coll).bindText(2, document.id());
    return select.step() ? select.columnInt64(0) : 0;
}

// The returned statement borrows blobs from `compiled`, so the caller must keep that object
// unchanged until it has finished stepping.
std::optional<SqliteStatement> EmbeddedStoreEngine::prepareQuery(const Query &query, const QStringList *onlyIds,
                                                                 CompiledQuery &compiled)
{
    const auto coll = collectionId(query.collectionPath(), false);
    // Compiled first: that checks the cursors, so a bad query fails even on an empty collection.
    compiled = SqlQueryCompiler::compile(
        query, coll.value_or(0), [this](const FieldPath &field) { return fieldPathId(field.canonical(), false); },
        onlyIds);
    // An unknown collection was compiled with the number 0, which SQLite does not hand out by
    // itself. That statement is dropped here and never run.
    if (!coll || (onlyIds && onlyIds->isEmpty()))
        return std::nullopt;
    SqliteStatement statement = m_db->prepare(compiled.sql);
    int index = 1;
    for (const auto &binding : compiled.bindings) {
        if (const auto *n = std::get_if<qint64>(&binding))
            statement.bind(index, *n);
        else if (const auto *blob = std::get_if<QByteArray>(&binding))
            statement.bindBorrowedBlob(index, *blob);
        else
            statement.bindText(index, std::get<QString>(binding));
        ++index;
    }
    return statement;
}

std::vector<LiveQueryResult::Entry> EmbeddedStoreEngine::query(const Query &query, const QStringList *onlyIds,
                                                               QueryRows rows)
{
    // Declared before the statement so that it is destroyed after it, as the borrowed blobs
    // require.
    CompiledQuery compiled;
    std::optional<SqliteStatement> statement = prepareQuery(query, onlyIds, compiled);
    if (!statement)
        return {};
    std::vector<LiveQueryResult::Entry> out;
    // The limit is an upper bound on the rows. With an id filter the result may be far smaller, so
    // no space is set aside for it.
    if (const auto limit = query.limitCount(); limit && !onlyIds)
        out.reserve(size_t(*limit));
    const bool sortKeys = rows == QueryRows::WithSortKeys;
    while (statement->step()) {
        LiveQueryResult::Entry entry;
        entry.id = statement->columnText(SqlQueryCompiler::NameColumn);
        entry.data = statement->columnBlob(SqlQueryCompiler::DataColumn);
        if (sortKeys)
            entry.sortKeys.reserve(compiled.orders.size());
        // Keys follow the query's orders. The column number counts document-id orders too, so the
        // third order reads FirstSortColumn + 2 even if an earlier one was the id. An id order
        // takes the UTF-8 id itself.
        for (size_t i = 0; sortKeys && i < compiled.orders.size(); ++i) {
            const int column = SqlQueryCompiler::FirstSortColumn + int(i);
            entry.sortKeys.push_back(compiled.orders[i].field.isDocumentId() ? entry.id.toUtf8()
                                                                             : statement->columnBlob(column));
        }
        out.push_back(std::move(entry));
    }
    return out;
}

void EmbeddedStoreEngine::forEachRow(const Query &query, const RowVisitor &row)
{
    CompiledQuery compiled;
    std::optional<SqliteStatement> statement = prepareQuery(query, nullptr, compiled);
    if (!statement)
        return;
    // The views point into the statement's current row and the next step() replaces it, so a
    // visitor has to copy what it wants to keep.
    while (statement->step())
        row(statement->columnBytes(SqlQueryCompiler::NameColumn), statement->columnBytes(SqlQueryCompiler::DataColumn));
}

// Writes are first folded into one Pending per document, and rows change only after the version
// check and the review. An exception at any point rolls back the transaction and reaches the
// caller.
std::vector<CommittedDocument> EmbeddedStoreEngine::commit(const std::vector<DocumentWrite> &writes,
                                                           const std::vector<std::pair<QString, qint64>> &expected,
                                                           qint64 commitMicros, const Review &review)
{
    // `beforeData` stays as the store held it, while `after` moves on with each write. A rowId of
    // 0 means there is no row yet, as SQLite numbers rows from 1.
    struct Pending {
        StorePath path;
        qint64 rowId = 0;
        std::optional<QByteArray> beforeData;
        std::optional<StoreValue::Map> after;
    };

    try {
        SqliteConnection::WriteTransaction transaction(*m_db);
        // Versions are compared inside the transaction that will write. A document read at version
        // 7 and since rewritten at 8 ends the commit with Aborted.
        for (const auto &[path, version] : expected) {
            if (versionOf(StorePath::document(path)) != version) {
                throw StoreError(StoreCode::Aborted,
                                 QStringLiteral("The document %1 changed after the transaction read it").arg(path));
            }
        }
        // With no writes the call only confirms the expected versions, and the store's version
        // counter stays where it was.
        if (writes.empty()) {
            transaction.commit();
            return {};
        }

        qint64 version = 0;
        {
            SqliteStatement select = m_db->prepare("SELECT value FROM store_meta WHERE key = 'version'");
            if (select.step())
                version = select.columnInt64(0);
        }
        // The counter belongs to the store, not to a document: if it stood at 41, every document
        // written here gets 42. Because deletes do not lower it, a document made anew cannot
        // repeat an old version.
        ++version;
        const Timestamp commitTime = Timestamp::fromMicrosecondsSinceEpoch(commitMicros);

        std::vector<Pending> pending;
        pending.reserve(writes.size());
        QHash<QString, size_t> pendingIndex;
        pendingIndex.reserve(qsizetype(writes.size()));
        for (const DocumentWrite &write : writes) {
            auto found = pendingIndex.constFind(write.path);
            size_t index = 0;
            // Only the first write to a path loads the document; later ones build on the result so
            // far. Setting a document and then updating it therefore gives one row change and one
            // CommittedDocument.
            if (found == pendingIndex.constEnd()) {
                Pending entry{StorePath::document(write.path), 0, std::nullopt, std::nullopt};
                if (const auto coll = collectionId(entry.path.parentPath(), false)) {
                    SqliteStatement select = m_db->prepare("SELECT id, data FROM documents WHERE coll = ? AND name = ?");
                    select.bind(1, *coll).bindText(2, entry.path.id());
                    if (select.step()) {
                        entry.rowId = select.columnInt64(0);
                        entry.beforeData = select.columnBlob(1);
                        entry.after = ValueCodec::decodeDocument(*entry.beforeData);
                    }
                }
                index = pending.size();
                pending.push_back(std::move(entry));
                pendingIndex.insert(write.path, index);
            } else {
                index = *found;
            }
            Pending &entry = pending[index];
            entry.after = WriteApplier::apply(write, entry.after, commitTime);
        }

        if (review) {
            std::vector<CommitReviewItem> changes;
            changes.reserve(pending.size());
            for (const Pending &entry : pending) {
                // The old fields are decoded again from `beforeData`, because `entry.after`
                // already carries the effect of the writes.
                changes.push_back({entry.path.path(),
                                   entry.beforeData ? std::optional<StoreValue::Map>(
                                                          ValueCodec::decodeDocument(*entry.beforeData))
                                                    : std::nullopt,
                                   entry.after});
            }
            review(changes);
        }

        std::vector<CommittedDocument> committed;
        committed.reserve(pending.size());
        std::vector<EngineIndexRow> rows;
        for (Pending &entry : pending) {
            // The document was missing and still is, for example created and deleted in the same
            // batch. It touches no row and is left out of the result.
            if (!entry.after && !entry.beforeData)
                continue;
            CommittedDocument change{entry.path.path(), entry.path.parentPath(), entry.path.id(), entry.beforeData,
                                     std::nullopt};
            if (!entry.after) {
                // The schema declares no cascade, so the index rows have to be removed explicitly,
                // or queries could still find the deleted document through them.
                m_db->prepare("DELETE FROM fields WHERE doc = ?").bind(1, entry.rowId).run();
                m_db->prepare("DELETE FROM documents WHERE id = ?").bind(1, entry.rowId).run();
                committed.push_back(std::move(change));
                continue;
            }
            const qint64 size = ValueCodec::documentSize(entry.path.path(), *entry.after);
            // Documents earlier in the loop may already be written when this throws; the rollback
            // takes them back.
            if (size > ValueCodec::kMaxDocumentBytes) {
                throw StoreError(StoreCode::InvalidArgument,
                                 QStringLiteral("The document %1 would be %2 bytes, more than the %3 a document may hold")
                                     .arg(entry.path.path())
                                     .arg(size)
                                     .arg(ValueCodec::kMaxDocumentBytes));
            }
            const QByteArray data = ValueCodec::encodeDocument(*entry.after);
            const qint64 coll = *collectionId(entry.path.parentPath(), true);
            if (entry.rowId) {
                // Updating in place keeps the row id and create_time.
                m_db->prepare("UPDATE documents SET data = ?, version = ?, update_time = ? WHERE id = ?")
                    .bindBlob(1, data)
                    .bind(2, version)
                    .bind(3, commitMicros)
                    .bind(4, entry.rowId)
                    .run();
                // The index is rebuilt from nothing. Rows left from the old content would let the
                // document match values it no longer holds.
                m_db->prepare("DELETE FROM fields WHERE doc = ?").bind(1, entry.rowId).run();
            } else {
                m_db->prepare("INSERT INTO documents(coll, name, data, version, create_time, update_time) "
                              "VALUES(?, ?, ?, ?, ?, ?)")
                    .bind(1, coll)
                    .bindText(2, entry.path.id())
                    .bindBlob(3, data)
                    .bind(4, version)
                    .bind(5, commitMicros)
                    .bind(6, commitMicros)
                    .run();
                // Must be read before collectIndexRows, which may insert into field_paths and so
                // change the last row id.
                entry.rowId = m_db->lastInsertRowId();
            }
            rows.clear();
            collectIndexRows(*entry.after, QString(), rows);
            // The temporary UTF-8 id lives until this call returns, which covers the borrowed
            // binds inside it.
            insertIndexRows(entry.rowId, coll, entry.path.id().toUtf8(), rows);
            change.after = data;
            committed.push_back(std::move(change));
        }
        m_db->prepare("UPDATE store_meta SET value = ? WHERE key = 'version'").bind(1, version).run();
        transaction.commit();
        return committed;
    } catch (...) {
        // Collections and field paths numbered inside the rolled-back
        // transaction are gone again.
        m_collectionIds.clear();
        // Both caches are emptied whole, since they do not record which entries are new. A stale
        // number could later be given to a different path and mix up their rows; the next lookups
        // refill the caches from the tables.
        m_fieldPathIds.clear();
        throw;
    }
}

} // namespace orvane
