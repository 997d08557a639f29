#pragma once

#include "app/platform/backend/store_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace orvane {

class SqliteConnection;

// A prepared statement borrowed from the connection's cache; it is reset
// (bindings cleared) when the handle goes, so the next user starts clean.
// Values reach SQL only through bind(); statement texts are constants.
class SqliteStatement {
public:
    // `owned` statements are finalised with the handle instead of going back to the cache.
    SqliteStatement(SqliteConnection &connection, sqlite3_stmt *statement, bool owned);
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    // Parameters count from 1, as in SQLite.
    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bindBlob(int index, const QByteArray &value);
    SqliteStatement &bindText(int index, const QString &value);
    // Bytes that stay alive and unchanged until the statement is reset:
    // SQLite reads them in place instead of copying them.
    SqliteStatement &bindBorrowedBlob(int index, const QByteArray &value);
    SqliteStatement &bindBorrowedUtf8(int index, const QByteArray &utf8);
    SqliteStatement &bindNull(int index);

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    qint64 columnInt64(int column) const;
    QByteArray columnBlob(int column) const;
    QString columnText(int column) const;
    // The column's bytes in place: valid until the next step() or reset().
    QByteArrayView columnBytes(int column) const;
    bool columnIsNull(int column) const;

private:
    SqliteStatement &bindBytes(int index, const QByteArray &bytes, bool text, bool copy);

    SqliteConnection *m_connection;
    sqlite3_stmt *m_statement;
    bool m_owned;
};

// One SQLite database connection with a cache of prepared statements.
// Failures are StoreErrors: a damaged file is "data-loss", a full disk
// "resource-exhausted", a lock held too long by another process
// "unavailable", anything else "internal".
class SqliteConnection {
public:
    enum class Access { ReadWrite, ReadOnly };

    // ":memory:" opens a private in-memory database. A read-only connection
    // never writes the file or its log, not even when it closes.
    explicit SqliteConnection(const QString &path, Access access = Access::ReadWrite);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    SqliteStatement prepare(const QByteArray &sql);
    // Runs fixed statements (schema, pragmas) that take no values.
    void execute(const QByteArray &sql);

    qint64 lastInsertRowId() const;
    int changes() const;

    [[noreturn]] void fail(int resultCode, const QString &what) const;
    static StoreCode codeForResult(int resultCode);

    // BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() is reached.
    class WriteTransaction {
    public:
        explicit WriteTransaction(SqliteConnection &connection);
        ~WriteTransaction();
        void commit();

    private:
        SqliteConnection &m_connection;
        bool m_open = true;
    };

private:
    friend class SqliteStatement;

    sqlite3_stmt *compile(const QByteArray &sql, unsigned flags);

    sqlite3 *m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt *> m_statements;
    // Cached statements lent out right now: a second user of the same text
    // gets a statement of its own, and the cache is never cleared under a user.
    QSet<sqlite3_stmt *> m_inUse;
};

} // namespace orvane
