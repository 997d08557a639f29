// Figures of the embedded document store beside raw SQLite: a batch of
// 10,000 documents, then ordered queries, paging and single reads over them.
// The raw side is a plain sqlite3 program on a copy of the store's own
// tables (same schema, same rows) running the same SQL text the store runs,
// with its statements prepared once; it steps the rows and touches the
// columns the store reads, and decodes nothing. Each read figure runs both
// in turns, several rounds, and prints the best of each with the ratio.
// Run a Release build by hand (CI does not).

#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/sql_query_compiler.h"
#include "app/platform/backend/value_order_key.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using namespace orvane;

namespace {

// Fills a file store and an in-memory store with the same generated batch, then times reads on
// each against plain sqlite3 on a copied database, and last times single updates. The commits come
// first, because the raw copy takes its schema, rows and ids from the store's file. Each read
// figure pairs two callbacks that must return the same row count, and the SQL of the queries is
// compared with the store's before they are timed. A failed check ends the program through
// benchFail, so a printed ratio stands for equal work by row count, not by compared contents.
constexpr int kBenchDocuments = 10000;
constexpr int kBenchRounds = 7;

// Wall time and the process's processor time: on a busy machine the first
// shows the wait for the processor and the disk, the second the work itself.
class BenchTimer {
public:
    BenchTimer() { restart(); }
    void restart()
    {
        // Both clocks start together here, so the two figures cover the same stretch.
        m_wall.start();
        m_cpu = cpuMs();
    }
    double wallMs() const { return double(m_wall.nsecsElapsed()) / 1e6; }
    // This clock adds up the processor time of the whole process, so work done on other threads
    // counts too, and the figure can exceed the wall time.
    double usedCpuMs() const { return cpuMs() - m_cpu; }

private:
    static double cpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

void benchFigure(const char *store, const char *what, double wallMs, double cpuMs, int rows = -1)
{
    std::printf("%-7s %-54s %8.1f ms wall %8.1f ms cpu", store, what, wallMs, cpuMs);
    // The default of -1 leaves the count out, while a count of 0 is still printed.
    if (rows >= 0)
        std::printf("  (%d documents)", rows);
    std::printf("\n");
}

void benchFigure(const char *store, const char *what, const BenchTimer &timer, int rows = -1)
{
    // The timer is read here but not stopped, so a caller that needs the same span later must save
    // it first, as commitFigures does.
    benchFigure(store, what, timer.wallMs(), timer.usedCpuMs(), rows);
}

// Because it never returns, callers go on without an else branch: past a check, the handle or row
// it tested is known to be there.
[[noreturn]] void benchFail(const char *what)
{
    std::fprintf(stderr, "document_store_bench: %s\n", what);
    std::exit(1);
}

// The number is padded to five digits, so 7 gives doc00007 and ids sort as text in the same order
// as their numbers, up to 99999.
QString benchDocumentId(int i) { return QStringLiteral("doc%1").arg(i, 5, 10, QLatin1Char('0')); }

WriteBatch benchBatch()
{
    WriteBatch batch;
    for (int i = 0; i < kBenchDocuments; ++i) {
        // The values are fixed by i, so both stores get equal rows. Score and name are scrambled
        // but without repeats, since 7919 shares no factor with 10007 nor 31 with 10000: i = 2
        // gives 15838 % 10007 = 5831, a score of 583.1. createdAt rises with i, and each of the 50
        // owners has 200 documents.
        batch.set(QStringLiteral("Bench/") + benchDocumentId(i),
                  {{"n", i},
                   {"score", (i * 7919) % 10007 / 10.0},
                   {"name", QStringLiteral("name %1").arg((i * 31) % kBenchDocuments)},
                   {"createdAt", QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(1767225600000000LL +
                                                                                           qint64(i) * 1000003))},
                   {"owner", QStringLiteral("user%1").arg(i % 50)},
                   {"tags", QVariantList{QStringLiteral("t%1").arg(i % 7), QStringLiteral("t%1").arg(i % 11)}},
                   {"meta", QVariantMap{{"size", i * 3}, {"kind", i % 2 ? "odd" : "even"}}}});
    }
    return batch;
}

// The raw side: one sqlite3 connection with the store's pragmas.
class RawDatabase {
public:
    // Copies the schema and rows of the store's file into `path` (":memory:"
    // for an in-memory copy).
    RawDatabase(const QByteArray &path, const QString &storeFile)
    {
        // For a path with no file yet, sqlite3_open creates an empty database, which the rest of
        // the constructor fills.
        if (sqlite3_open(path.constData(), &m_db) != SQLITE_OK)
            benchFail("cannot open the raw database");
        // The journal mode cannot change inside a transaction, so this precedes BEGIN. An
        // in-memory database keeps its own journal mode, and the statement still succeeds.
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA synchronous = NORMAL");
        execute("PRAGMA temp_store = MEMORY");
        // A negative size is counted in KiB rather than pages, so this is 32 MiB whatever the page
        // size; the mapping below is 256 MiB.
        execute("PRAGMA cache_size = -32768");
        execute("PRAGMA mmap_size = 268435456");
        sqlite3_stmt *attach = compile("ATTACH ? AS src");
        const QByteArray file = storeFile.toUtf8();
        // Binding the path instead of pasting it into the SQL means a quote in a folder name needs
        // no escaping.
        sqlite3_bind_text(attach, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(attach) != SQLITE_DONE)
            benchFail("cannot attach the store's file");
        // Statements from compile() that do not go into m_statements are finalised on the spot;
        // one left open would make sqlite3_close refuse to close.
        sqlite3_finalize(attach);
        // Tables first, then their indexes, as the store made them.
        sqlite3_stmt *schema = compile("SELECT type, name, sql FROM src.sqlite_master WHERE sql IS NOT NULL "
                                       "ORDER BY type = 'index', rowid");
        std::vector<std::pair<QByteArray, QByteArray>> objects;
        while (sqlite3_step(schema) == SQLITE_ROW) {
            // The text is copied into byte arrays because the next step invalidates the column
            // pointers.
            objects.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(schema, 1)),
                                 reinterpret_cast<const char *>(sqlite3_column_text(schema, 2)));
            // An empty name marks an object that has SQL to run but no rows to copy, which the
            // second loop below tests for.
            if (QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(schema, 0))) != "table")
                objects.back().first.clear();
        }
        sqlite3_finalize(schema);
        // One transaction around the whole copy avoids a separate commit for each statement.
        execute("BEGIN");
        for (const auto &[table, sql] : objects)
            execute(sql);
        // A second pass, after the whole schema exists. SELECT * matches columns by position,
        // which holds because both tables come from the same CREATE text.
        for (const auto &[table, sql] : objects) {
            if (!table.isEmpty())
                execute("INSERT INTO main." + table + " SELECT * FROM src." + table);
        }
        execute("COMMIT");
        // Must follow COMMIT, as SQLite will not detach a database that an open transaction is
        // using. From here on the raw side reads its own copy alone.
        execute("DETACH src");
    }
    ~RawDatabase()
    {
        // Statements go before the connection, since sqlite3_close fails while one of them is
        // still open.
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    // A copy would finalise the same statements and close the same connection a second time.
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    void execute(const QByteArray &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.constData(), error ? error : "?");
            benchFail("a raw statement failed");
        }
    }

    // Kept for the connection's life, as a program of its own would.
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *statement = compile(sql);
        // The connection owns the statement from here: callers reset and rebind it between runs
        // but must not finalise it.
        m_statements.push_back(statement);
        return statement;
    }

    // Looks up one integer by one text parameter. A missing row ends the program, so callers may
    // use the id unchecked.
    qint64 number(const QByteArray &sql, const QByteArray &text)
    {
        sqlite3_stmt *statement = prepare(sql);
        sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_ROW)
            benchFail("a raw lookup found nothing");
        const qint64 value = sqlite3_column_int64(statement, 0);
        // Ends the read; without it the statement would stay open on its row and hold its read
        // transaction.
        sqlite3_reset(statement);
        return value;
    }

private:
    // The caller finalises it.
    sqlite3_stmt *compile(const QByteArray &sql)
    {
        sqlite3_stmt *statement = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and run many times.
        if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(m_db));
            benchFail("a raw statement did not compile");
        }
        return statement;
    }

    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

void rawBindBlob(sqlite3_stmt *statement, int index, const QByteArray &blob)
{
    // SQLite takes its own copy, so the caller may change or drop the array at once. The paging
    // loop depends on this, as it overwrites its cursor key while the bound one is still being
    // compared.
    sqlite3_bind_blob(statement, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
}

// What a reader of raw rows does: every row's name, data and sort keys are
// touched (summed, so nothing is optimised away). Returns the rows; `last`
// keeps the last row's first sort key and name, for a cursor.
int rawRows(sqlite3_stmt *statement, int sortColumns, quint64 &checksum, QByteArray *lastKey = nullptr,
            QByteArray *lastName = nullptr)
{
    int rows = 0;
    // An error ends the loop just as the last row does; the short count then shows up in
    // readFigure's comparison.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        checksum += quint64(sqlite3_column_bytes(statement, 0));
        const auto *data = static_cast<const unsigned char *>(sqlite3_column_blob(statement, 1));
        const int size = sqlite3_column_bytes(statement, 1);
        // Reading the last byte makes SQLite load the whole value. The size test is needed because
        // the pointer is null for an empty one.
        checksum += size > 0 ? data[size - 1] : 0;
        checksum += quint64(sqlite3_column_int64(statement, 2));
        // Sort columns start at index 3, after name, data and version, so a count of 2 touches the
        // key and the name.
        for (int i = 0; i < sortColumns; ++i)
            checksum += quint64(sqlite3_column_bytes(statement, 3 + i));
        // Both pointers must be given together, as only the first is tested. Each row overwrites
        // them, which leaves the last row's values, and a run with no rows leaves them as they
        // were.
        if (lastKey) {
            *lastKey = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 3)),
                                  sqlite3_column_bytes(statement, 3));
            *lastName = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 4)),
                                   sqlite3_column_bytes(statement, 4));
        }
    }
    // A statement must be reset before it can be bound again. Its old bindings stay in place until
    // then.
    sqlite3_reset(statement);
    return rows;
}

// The store's SQL for a query, checked against the raw side's copy of it.
void checkSameSql(const Query &query, const QByteArray &rawSql)
{
    // The fixed 1s are enough because the expected text has a question mark wherever an id goes,
    // so the ids do not affect the comparison. That comparison is byte for byte, spaces included.
    const CompiledQuery compiled = SqlQueryCompiler::compile(query, 1, [](const FieldPath &) { return 1; });
    if (compiled.sql != rawSql) {
        std::fprintf(stderr, "store: %s\nraw:   %s\n", compiled.sql.constData(), rawSql.constData());
        benchFail("the raw SQL is not the store's");
    }
}

struct Figure {
    // Larger than any real time, so the first round always replaces it.
    double wallMs = 1e300;
    double cpuMs = 1e300;
    int rows = 0;
};

// Runs `store` and `raw` in turns and keeps the best round of each: the
// machine is shared, and the best round is the one least disturbed.
void readFigure(const char *label, const char *what, const std::function<int()> &store,
                const std::function<int()> &raw)
{
    Figure s;
    Figure r;
    for (int round = 0; round < kBenchRounds; ++round) {
        // The sides alternate within each round, so a slow spell on the machine tends to hit both
        // rather than one.
        for (int side = 0; side < 2; ++side) {
            Figure &figure = side ? r : s;
            BenchTimer timer;
            const int rows = side ? raw() : store();
            // Wall and processor minimums are kept separately and may come from different rounds.
            // Binding the parameters is inside the timed part for the raw side.
            figure.wallMs = std::min(figure.wallMs, timer.wallMs());
            figure.cpuMs = std::min(figure.cpuMs, timer.usedCpuMs());
            figure.rows = rows;
        }
    }
    // Compares the counts of the last round. A raw query bound with a wrong id or key would
    // typically return too few rows and be caught here.
    if (s.rows != r.rows) {
        std::fprintf(stderr, "%s: store %d rows, raw %d\n", what, s.rows, r.rows);
        benchFail("the store and the raw query disagree");
    }
    // The ratio uses processor time: 30 ms for the store against 10 ms raw prints 3.00x. The lower
    // bound on the divisor avoids dividing by zero.
    std::printf("%-7s %-46s store %7.2f ms cpu (%7.2f wall)  raw %7.2f ms cpu (%7.2f wall)  %5.2fx  (%d)\n",
                label, what, s.cpuMs, s.wallMs, r.cpuMs, r.wallMs, s.cpuMs / std::max(r.cpuMs, 1e-6), s.rows);
}

// The column order in these joined queries is what rawRows expects: name, data, version, sort key,
// sort name. The name as second sort column gives equal keys a fixed order.
const QByteArray kRawOrderedSql =
    "SELECT d.name, d.data, d.version, o0.key, o0.name FROM documents d JOIN fields o0 ON o0.doc = d.id AND "
    "o0.coll = ? AND o0.path = ? AND o0.kind = ? WHERE d.coll = ? ORDER BY o0.key ASC, o0.name ASC";
const QByteArray kRawLatestSql =
    "SELECT d.name, d.data, d.version, o0.key, o0.name FROM documents d JOIN fields o0 ON o0.doc = d.id AND "
    "o0.coll = ? AND o0.path = ? AND o0.kind = ? WHERE d.coll = ? ORDER BY o0.key DESC, o0.name DESC LIMIT ?";
const QByteArray kRawFilteredSql =
    "SELECT d.name, d.data, d.version, o0.key, o0.name FROM documents d JOIN fields o0 ON o0.doc = d.id AND "
    "o0.coll = ? AND o0.path = ? AND o0.kind = ? WHERE d.coll = ? AND d.id IN (SELECT f.doc FROM fields f WHERE "
    "f.coll = ? AND f.path = ? AND f.kind = ? AND f.key = ?) ORDER BY o0.key DESC, o0.name DESC LIMIT ?";
const QByteArray kRawPageSql =
    "SELECT d.name, d.data, d.version, o0.key, o0.name FROM documents d JOIN fields o0 ON o0.doc = d.id AND "
    "o0.coll = ? AND o0.path = ? AND o0.kind = ? WHERE d.coll = ? ORDER BY o0.key ASC, o0.name ASC LIMIT ?";
// The row comparison takes rows with a greater key, or with an equal key and a greater name, so a
// page can start in the middle of a run of equal keys.
const QByteArray kRawNextPageSql =
    "SELECT d.name, d.data, d.version, o0.key, o0.name FROM documents d JOIN fields o0 ON o0.doc = d.id AND "
    "o0.coll = ? AND o0.path = ? AND o0.kind = ? WHERE d.coll = ? AND (o0.key, o0.name) > (?, ?) ORDER BY "
    "o0.key ASC, o0.name ASC LIMIT ?";
// Data and version are columns 0 and 1 here, so the reading loop for this statement is its own and
// not rawRows.
const QByteArray kRawSingleSql = "SELECT data, version FROM documents WHERE coll = ? AND name = ?";

// Fills parameters 1 to 4, which the joined queries share; the collection appears twice because
// both tables are narrowed by it. Filters, cursor and limit start at 5 and are the caller's to
// bind.
void bindOrdered(sqlite3_stmt *statement, qint64 coll, qint64 path)
{
    sqlite3_bind_int64(statement, 1, coll);
    sqlite3_bind_int64(statement, 2, path);
    sqlite3_bind_int64(statement, 3, 0);
    sqlite3_bind_int64(statement, 4, coll);
}

void readFigures(const char *label, const std::shared_ptr<EmbeddedDocumentStore> &store, RawDatabase &raw)
{
    quint64 checksum = 0;
    // Ids are looked up in the raw copy, since that is the database they will be bound against.
    const qint64 coll = raw.number("SELECT id FROM collections WHERE path = ?", "Bench");
    auto pathId = [&raw](const char *path) {
        return raw.number("SELECT id FROM field_paths WHERE path = ?", path);
    };
    const qint64 scorePath = pathId("score");
    const qint64 createdPath = pathId("createdAt");
    const qint64 ownerPath = pathId("owner");
    const qint64 tagsPath = pathId("tags");
    const qint64 nPath = pathId("n");
    const qint64 namePath = pathId("name");

    const Query ordered = Query("Bench").orderBy("score");
    checkSameSql(ordered, kRawOrderedSql);
    sqlite3_stmt *rawOrdered = raw.prepare(kRawOrderedSql);
    readFigure(
        label, "query ordered by a real field, all documents",
        [&] { return QCoro::waitFor(store->get(ordered)).size(); },
        [&] {
            bindOrdered(rawOrdered, coll, scorePath);
            return rawRows(rawOrdered, 2, checksum);
        });

    const Query latest = Query("Bench").orderBy("createdAt", true).limit(20);
    checkSameSql(latest, kRawLatestSql);
    sqlite3_stmt *rawLatest = raw.prepare(kRawLatestSql);
    readFigure(
        label, "ordered by a timestamp, descending, limit 20",
        [&] { return QCoro::waitFor(store->get(latest)).size(); },
        [&] {
            bindOrdered(rawLatest, coll, createdPath);
            sqlite3_bind_int64(rawLatest, 5, 20);
            return rawRows(rawLatest, 2, checksum);
        });

    const Query filtered =
        Query("Bench").where("owner", QueryOperator::Equal, "user7").orderBy("createdAt", true).limit(20);
    checkSameSql(filtered, kRawFilteredSql);
    sqlite3_stmt *rawFiltered = raw.prepare(kRawFilteredSql);
    // The key is made with the store's own encoder, so the raw equality test compares the same
    // bytes that the index holds.
    const QByteArray ownerKey = ValueOrderKey::encodeForIndex(StoreValue::string(QStringLiteral("user7")));
    readFigure(
        label, "== filter + ordering + limit 20",
        [&] { return QCoro::waitFor(store->get(filtered)).size(); },
        [&] {
            // user7 owns documents 7, 57 and so on up to 9957. With the newest first, the 20 rows
            // run from 9957 down to 9007.
            bindOrdered(rawFiltered, coll, createdPath);
            sqlite3_bind_int64(rawFiltered, 5, coll);
            sqlite3_bind_int64(rawFiltered, 6, ownerPath);
            sqlite3_bind_int64(rawFiltered, 7, 0);
            rawBindBlob(rawFiltered, 8, ownerKey);
            sqlite3_bind_int64(rawFiltered, 9, 20);
            return rawRows(rawFiltered, 2, checksum);
        });

    // Matches where i % 7 or i % 11 is 3, which is 1428 + 909 - 130 = 2207 documents. Document 80
    // carries t3 twice, yet the IN subquery yields it once.
    const Query tagged = Query("Bench").where("tags", QueryOperator::ArrayContains, "t3").orderBy("n");
    const QByteArray rawTaggedSql =
        "SELECT d.name, d.data, d.version, o0.key, o0.name FROM documents d JOIN fields o0 ON o0.doc = d.id AND "
        "o0.coll = ? AND o0.path = ? AND o0.kind = ? WHERE d.coll = ? AND d.id IN (SELECT f.doc FROM fields f "
        "WHERE f.coll = ? AND f.path = ? AND f.kind = ? AND f.key = ?) ORDER BY o0.key ASC, o0.name ASC";
    checkSameSql(tagged, rawTaggedSql);
    sqlite3_stmt *rawTagged = raw.prepare(rawTaggedSql);
    const QByteArray tagKey = ValueOrderKey::encodeForIndex(StoreValue::string(QStringLiteral("t3")));
    readFigure(
        label, "array-contains + ordering",
        [&] { return QCoro::waitFor(store->get(tagged)).size(); },
        [&] {
            bindOrdered(rawTagged, coll, nPath);
            sqlite3_bind_int64(rawTagged, 5, coll);
            sqlite3_bind_int64(rawTagged, 6, tagsPath);
            // Array elements are looked up under kind 1, whereas the ordering and equality lookups
            // bind kind 0.
            sqlite3_bind_int64(rawTagged, 7, 1);
            rawBindBlob(rawTagged, 8, tagKey);
            return rawRows(rawTagged, 2, checksum);
        });

    const Query paged = Query("Bench").orderBy("name").limit(20);
    checkSameSql(paged, kRawPageSql);
    // The cursor values are arbitrary, as they are bound and only the shape of the SQL is
    // compared: one for the sort field and one for the document id that breaks ties.
    checkSameSql(paged.startAfter({QStringLiteral("name 1"), QStringLiteral("doc00001")}), kRawNextPageSql);
    // The reads are awaited in one coroutine, as the program awaits them.
    auto storePages = [&]() -> QCoro::Task<int> {
        // A lambda coroutine reaches its captures through the lambda object, so storePages has to
        // stay alive until the task finishes. It is a named local and waitFor runs the task to its
        // end, which ensures that.
        int pages = 0;
        int seen = 0;
        QuerySnapshot current = co_await store->get(paged);
        while (!current.isEmpty() && pages < 50) {
            ++pages;
            seen += current.size();
            // The next page is fetched before the limit is tested, so 50 counted pages cost 51
            // reads: 1,000 documents are counted and the last page is dropped. The raw loop below
            // does the same.
            current = co_await store->get(paged.startAfterDocument(current.docs.last()));
        }
        co_return seen;
    };
    sqlite3_stmt *rawFirstPage = raw.prepare(kRawPageSql);
    sqlite3_stmt *rawNextPage = raw.prepare(kRawNextPageSql);
    readFigure(
        label, "50 pages of 20 by a text field (startAfter)",
        [&] { return QCoro::waitFor(storePages()); },
        [&] {
            QByteArray key;
            QByteArray name;
            bindOrdered(rawFirstPage, coll, namePath);
            sqlite3_bind_int64(rawFirstPage, 5, 20);
            int rows = rawRows(rawFirstPage, 2, checksum, &key, &name);
            int seen = 0;
            for (int pages = 0; rows > 0 && pages < 50; ++pages) {
                seen += rows;
                bindOrdered(rawNextPage, coll, namePath);
                rawBindBlob(rawNextPage, 5, key);
                // Copied for the same reason as the key: rawRows writes the new last name into
                // this array while the statement is still running.
                sqlite3_bind_text(rawNextPage, 6, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(rawNextPage, 7, 20);
                rows = rawRows(rawNextPage, 2, checksum, &key, &name);
            }
            return seen;
        });

    std::vector<QString> paths;
    std::vector<QByteArray> ids;
    for (int i = 0; i < 1000; ++i) {
        // 37 shares no factor with 10000, so the 1,000 ids are distinct and jump about: 0, 37, 74,
        // and after 9990 comes 27. Ids and paths are built before timing, so neither side pays for
        // the formatting.
        ids.push_back(benchDocumentId((i * 37) % kBenchDocuments).toUtf8());
        paths.push_back(QStringLiteral("Bench/") + QString::fromUtf8(ids.back()));
    }
    auto storeSingles = [&]() -> QCoro::Task<int> {
        int found = 0;
        for (const QString &path : paths) {
            const DocumentSnapshot doc = co_await store->get(path);
            found += doc.exists ? 1 : 0;
        }
        co_return found;
    };
    sqlite3_stmt *rawSingle = raw.prepare(kRawSingleSql);
    readFigure(
        label, "1,000 single-document reads",
        [&] { return QCoro::waitFor(storeSingles()); },
        [&] {
            int found = 0;
            for (const QByteArray &id : ids) {
                sqlite3_bind_int64(rawSingle, 1, coll);
                // No copy is needed here, because ids is not changed while the statement runs.
                sqlite3_bind_text(rawSingle, 2, id.constData(), int(id.size()), SQLITE_STATIC);
                if (sqlite3_step(rawSingle) == SQLITE_ROW) {
                    ++found;
                    checksum += quint64(sqlite3_column_bytes(rawSingle, 0));
                    checksum += quint64(sqlite3_column_int64(rawSingle, 1));
                }
                // Needed on a miss as well as on a hit, since the next pass binds again.
                sqlite3_reset(rawSingle);
            }
            return found;
        });
    // The sum runs over the raw reads of all the figures, and using it here keeps those column
    // reads from being dropped as dead code.
    if (checksum == 0)
        benchFail("the raw side read nothing");
}

void writeFigures(const char *label, const std::shared_ptr<EmbeddedDocumentStore> &store)
{
    // Declared before the subscription, so it is destroyed after it and the callback's reference
    // stays valid that long.
    int events = 0;
    Subscription live = store->listenQuery(Query("Bench").orderBy("createdAt", true).limit(20),
                                           [&events](const QuerySnapshot &) { ++events; });
    // Handles events already queued, so they do not fall into the timed part.
    QCoreApplication::processEvents();
    BenchTimer timer;
    for (int i = 0; i < 200; ++i) {
        // Cycles through documents 9999 down to 9980, the 20 newest and so exactly the live
        // query's result. Each is updated ten times with a new score, which changes its contents
        // but not its place in the order.
        QCoro::waitFor(store->update(QStringLiteral("Bench/") + benchDocumentId(kBenchDocuments - 1 - (i % 20)),
                                     {{"score", i}}));
    }
    // Still inside the timed part, so notifications left in the queue are counted and paid for.
    QCoreApplication::processEvents();
    benchFigure(label, "200 single updates with a live limit-20 query", timer, events);
}

// Commits the batch and times the first query after it (the one that pays
// for whatever the commit left behind).
void commitFigures(const char *label, const std::shared_ptr<EmbeddedDocumentStore> &store)
{
    // Built before the timer starts, so generating the documents is not part of the commit figure.
    WriteBatch batch = benchBatch();
    BenchTimer timer;
    QCoro::waitFor(store->commit(std::move(batch)));
    // Saved now because the timer is restarted for the query, and the combined line at the end
    // needs both parts.
    const double writeWall = timer.wallMs();
    const double writeCpu = timer.usedCpuMs();
    benchFigure(label, "commit of one batch of 10,000 documents", timer, kBenchDocuments);
    timer.restart();
    QuerySnapshot all = QCoro::waitFor(store->get(Query("Bench").orderBy("score")));
    benchFigure(label, "first ordered query after the commit", timer, all.size());
    benchFigure(label, "batch write + ordered query together", writeWall + timer.wallMs(), writeCpu + timer.usedCpuMs());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each figure as soon as it is printed, even when the output goes to a
    // pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Declared before the stores, so the folder is removed after they have been destroyed.
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.sqlite3");
    auto fileStore = EmbeddedDocumentStore::openFile(file);
    commitFigures("file", fileStore);
    auto memoryStore = EmbeddedDocumentStore::openInMemory();
    commitFigures("memory", memoryStore);
    {
        RawDatabase rawFile(dir.filePath("raw.sqlite3").toUtf8(), file);
        readFigures("file", fileStore, rawFile);
    }
    {
        // Copied from the file store, as another connection's private in-memory database cannot be
        // attached by path. Both stores hold the same batch, so the row counts still agree.
        RawDatabase rawMemory(":memory:", file);
        readFigures("memory", memoryStore, rawMemory);
    }
    // The updates come last because they change scores, and the reads and the raw copies above
    // rely on the rows as committed.
    writeFigures("file", fileStore);
    writeFigures("memory", memoryStore);
    return 0;
}
