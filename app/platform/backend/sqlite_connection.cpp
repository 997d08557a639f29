/*
 * Wraps one SQLite connection so that callers bind values, step through rows and read columns,
 * with failed binds, steps and prepares thrown as StoreError. prepare() lends a statement from a
 * cache keyed by SQL text and the handle's destructor gives it back; m_inUse is the state both
 * sides share to know which cached statements are busy. A handle reaches into its connection when
 * it dies, so the connection must outlive its handles. WriteTransaction brackets a group of writes
 * and undoes them unless commit() succeeds.
 */
#include "app/platform/backend/sqlite_connection.h"

#include "app/core/log.h"

#include <sqlite3.h>

namespace orvane {

SqliteStatement::SqliteStatement(SqliteConnection &connection, sqlite3_stmt *statement, bool owned)
    : m_connection(&connection), m_statement(statement), m_owned(owned)
{
}

// Leaves the source with a null statement, which its destructor takes as nothing to give back;
// otherwise one statement would be reset or finalised twice.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_connection(other.m_connection), m_statement(std::exchange(other.m_statement, nullptr)),
      m_owned(other.m_owned)
{
}

SqliteStatement::~SqliteStatement()
{
    if (!m_statement)
        return;
    if (m_owned) {
        sqlite3_finalize(m_statement);
        return;
    }
    // The reset comes first because SQLite refuses new bindings on a statement that is still in
    // the middle of its rows. Taking it out of m_inUse last makes it available to prepare() again
    // once it is in its starting state.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_connection->m_inUse.remove(m_statement);
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_statement, index, value);
    if (rc != SQLITE_OK)
        m_connection->fail(rc, QStringLiteral("bind"));
    return *this;
}

SqliteStatement &SqliteStatement::bindBytes(int index, const QByteArray &bytes, bool text, bool copy)
{
    // An empty QByteArray has a null data pointer, which SQLite would store as NULL.
    static const char empty = 0;
    const char *data = bytes.isEmpty() ? &empty : bytes.constData();
    const auto size = sqlite3_uint64(bytes.size());
    const sqlite3_destructor_type lifetime = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    const int rc = text ? sqlite3_bind_text64(m_statement, index, data, size, lifetime, SQLITE_UTF8)
                        : sqlite3_bind_blob64(m_statement, index, data, size, lifetime);
    if (rc != SQLITE_OK)
        m_connection->fail(rc, QStringLiteral("bind"));
    return *this;
}

SqliteStatement &SqliteStatement::bindBlob(int index, const QByteArray &value) { return bindBytes(index, value, false, true); }

SqliteStatement &SqliteStatement::bindText(int index, const QString &value)
{
    // The UTF-8 bytes are a temporary that dies with this statement, so they have to be copied.
    return bindBytes(index, value.toUtf8(), true, true);
}

SqliteStatement &SqliteStatement::bindBorrowedBlob(int index, const QByteArray &value)
{
    return bindBytes(index, value, false, false);
}

SqliteStatement &SqliteStatement::bindBorrowedUtf8(int index, const QByteArray &utf8)
{
    return bindBytes(index, utf8, true, false);
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_statement, index);
    if (rc != SQLITE_OK)
        m_connection->fail(rc, QStringLiteral("bind"));
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_connection->fail(rc, QStringLiteral("step"));
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

// Bindings survive a reset: a parameter that is not bound again keeps its value from the previous
// run. The result code is ignored because it repeats the failure of the last step, which step()
// has already thrown.
void SqliteStatement::reset() { sqlite3_reset(m_statement); }

qint64 SqliteStatement::columnInt64(int column) const { return sqlite3_column_int64(m_statement, column); }

QByteArray SqliteStatement::columnBlob(int column) const
{
    // Pointer first, then size, as the size belongs to the representation the first call produced.
    // A NULL column gives a null pointer and size 0, hence an empty array; columnIsNull() tells
    // the two apart.
    const void *data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return QByteArray(static_cast<const char *>(data), size);
}

QString SqliteStatement::columnText(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return QString::fromUtf8(data, size);
}

QByteArrayView SqliteStatement::columnBytes(int column) const
{
    // Asked for first: the size call may convert the value and move its bytes.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return QByteArrayView(data, size);
}

bool SqliteStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

SqliteConnection::SqliteConnection(const QString &path, Access access)
{
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    const int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        // SQLite usually hands back a handle even when opening fails, and it must be closed. It is
        // done here because a constructor that throws never gets its destructor run; the message
        // is read before, while the handle still exists.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw StoreError(rc == SQLITE_CANTOPEN ? StoreCode::Unavailable : codeForResult(rc),
                         QStringLiteral("Cannot open the document database %1: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another process holding the file waits this long before "unavailable".
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteConnection::~SqliteConnection()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *SqliteConnection::compile(const QByteArray &sql, unsigned flags)
{
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), flags, &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("prepare"));
    return statement;
}

SqliteStatement SqliteConnection::prepare(const QByteArray &sql)
{
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd()) {
        // The cached statement is in the middle of another user's rows, so this caller gets a
        // private one that is finalised with its handle and never enters the cache.
        if (m_inUse.contains(*it))
            return SqliteStatement(*this, compile(sql, 0), true);
        m_inUse.insert(*it);
        return SqliteStatement(*this, *it, false);
    }
    // Generated query texts vary with the shape of the query; keep the cache bounded.
    if (m_statements.size() > 256 && m_inUse.isEmpty()) {
        // Reached with 257 or more cached texts and none lent out. While a cached statement is in
        // use the cache may grow past that size, and a later call does the clearing.
        for (sqlite3_stmt *statement : std::as_const(m_statements))
            sqlite3_finalize(statement);
        m_statements.clear();
    }
    sqlite3_stmt *statement = compile(sql, SQLITE_PREPARE_PERSISTENT);
    m_statements.insert(sql, statement);
    m_inUse.insert(statement);
    return SqliteStatement(*this, statement, false);
}

void SqliteConnection::execute(const QByteArray &sql)
{
    char *error = nullptr;
    // Unlike prepare(), this runs several statements separated by semicolons in one call. SQLite
    // allocates the error text, which is copied into the message before it is freed.
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw StoreError(codeForResult(rc), QStringLiteral("Document database failure: %1").arg(message));
    }
}

qint64 SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int SqliteConnection::changes() const { return sqlite3_changes(m_db); }

StoreCode SqliteConnection::codeForResult(int resultCode)
{
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xFF is 5, SQLITE_BUSY, so it maps to Unavailable.
    switch (resultCode & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreCode::DataLoss;
    case SQLITE_FULL:
    case SQLITE_NOMEM:
        return StoreCode::ResourceExhausted;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreCode::Unavailable;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return StoreCode::PermissionDenied;
    default:
        return StoreCode::Internal;
    }
}

void SqliteConnection::fail(int resultCode, const QString &what) const
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw StoreError(codeForResult(resultCode),
                     QStringLiteral("Document database failure (%1): %2").arg(what, message));
}

SqliteConnection::WriteTransaction::WriteTransaction(SqliteConnection &connection) : m_connection(connection)
{
    // IMMEDIATE takes the write lock at once, so a busy database is reported here and not halfway
    // through the writes. If this throws, no transaction is open and the destructor does not run.
    m_connection.execute("BEGIN IMMEDIATE");
}

SqliteConnection::WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    // A failed rollback is logged, not thrown, since an exception leaving a destructor would end
    // the program.
    char *error = nullptr;
    if (sqlite3_exec(m_connection.m_db, "ROLLBACK", nullptr, nullptr, &error) != SQLITE_OK)
        log(QStringLiteral("DocumentStore: rollback failed: %1").arg(QString::fromUtf8(error ? error : "")));
    sqlite3_free(error);
}

void SqliteConnection::WriteTransaction::commit()
{
    // The flag falls only after COMMIT succeeded; when it throws, m_open stays true and the
    // destructor rolls back.
    m_connection.execute("COMMIT");
    m_open = false;
}

} // namespace orvane
