/*
 * Downloads and deletes stored objects through one FileStore and turns failures into plain
 * results: no bytes, false, or a normal return. Store operations pass through withGate, which runs
 * them one at a time in order of arrival. Downloads are also shared by key: downloadBytes and
 * downloadToFile wait a limited time in joinDownload, while fetchBytes and fetchToFile do the
 * transfer behind it. Caught errors go to reportStorageError, which logs them and passes on only
 * those that shouldReportStorageFailure lets through.
 */
#include "app/remote/crud_firebase_storage.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/app_crash_report_helper.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/file_store.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace orvane {

namespace {

// A case-sensitive substring search: "TimeoutException: 30s" matches the needle
// "TimeoutException", "timeout" does not.
bool textHasAny(const QString &text, std::initializer_list<const char *> needles)
{
    return std::any_of(needles.begin(), needles.end(),
                       [&](const char *needle) { return text.contains(QLatin1String(needle)); });
}

// Joins the download running under key or starts one, and waits for it at
// most timeoutMs; none when the wait ran out (the download goes on, and a
// later call joins it). The entry lives only while its download runs.
template<typename T, typename Factory>
QCoro::Task<std::optional<T>> joinDownload(QHash<QString, std::shared_ptr<SharedOperation<T>>> &inFlight, QString key,
                                           Factory factory, qint64 timeoutMs)
{
    // The shared pointer keeps the operation alive through the wait even if another waiter removes
    // its entry. The hash itself is held by reference, so its owner must outlive this coroutine.
    std::shared_ptr<SharedOperation<T>> download = inFlight.value(key);
    if (!download) {
        download = std::make_shared<SharedOperation<T>>();
        inFlight.insert(key, download);
    }
    // Named, not temporaries: GCC destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<T> joined = download->run(factory);
    std::optional<T> waited = co_await waitAtMost(std::move(joined), timeoutMs);
    // After a timeout the download is still running and its entry must stay for later callers to
    // join. The comparison protects a newer download: if another waiter already removed this one
    // and a new one began under the same key, that entry is left alone.
    if (!download->isRunning() && inFlight.value(key) == download)
        inFlight.remove(key);
    co_return waited;
}

} // namespace

CRUDFirebaseStorage &CRUDFirebaseStorage::instance()
{
    // The store chosen at start-up; a new choice (tests reset the back end)
    // gets a wrapper of its own.
    static std::shared_ptr<FileStore> store;
    static std::unique_ptr<CRUDFirebaseStorage> storage;
    // Must not be null, since it is dereferenced below.
    std::shared_ptr<FileStore> chosen = BackendApp::fileStore();
    if (!storage || chosen != store) {
        // The wrapper holds only a plain reference to the store, so this static pointer is what
        // keeps the store alive.
        store = std::move(chosen);
        // Replacing the wrapper destroys the previous one, so a reference from an earlier
        // instance() call must not be kept across a change of store.
        storage.reset(new CRUDFirebaseStorage(*store));
    }
    return *storage;
}

CRUDFirebaseStorage::CRUDFirebaseStorage(FileStore &store) : m_store(store)
{
    // The report is spawned, so the storage call that failed does not wait for it.
    m_reporter = [](QString code, QString context, QString error, QString stack) {
        spawn(AppCrashReportHelper::report(std::move(code), std::move(context), std::move(error), std::move(stack)),
              QStringLiteral("CRUDFirebaseStorage.report"));
    };
}

// Each call waits for the future of the call before it and leaves its own as the new tail: with A,
// B and C queued, B waits for A and C for B. The gate is not re-entrant: an action that calls
// withGate again would wait for itself forever.
template<typename T>
QCoro::Task<T> CRUDFirebaseStorage::withGate(std::function<QCoro::Task<T>()> action)
{
    QFuture<void> previous = m_gateTail;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The tail is swapped before the first suspension, so calls made on one thread cannot pick up
    // the same predecessor.
    m_gateTail = done->future();
    co_await previous;
    std::exception_ptr error;
    // std::optional cannot hold void, so actions without a result need a branch of their own.
    if constexpr (std::is_void_v<T>) {
        try {
            co_await action();
        } catch (...) {
            // Held back until the gate is released; throwing from here would skip finish().
            error = std::current_exception();
        }
        done->finish();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        try {
            result = co_await action();
        } catch (...) {
            error = std::current_exception();
        }
        // The next call may start whatever became of this one.
        done->finish();
        if (error)
            std::rethrow_exception(error);
        co_return std::move(*result);
    }
}

// The wait gives two layers: an empty outer optional means the time ran out, an empty inner one
// means the fetch failed. The caller sees no bytes in both cases; only the timeout is logged here,
// as fetchBytes has handled its own error.
QCoro::Task<std::optional<QByteArray>> CRUDFirebaseStorage::downloadBytes(QString path)
{
    auto factory = [this, path] { return fetchBytes(path); };
    auto waited = co_await joinDownload(m_downloads, path, factory, kDownloadBytesTimeoutMs);
    if (!waited) {
        log(QStringLiteral("CRUDFirebaseStorage.downloadBytes(") + path +
            QStringLiteral("): timeout (native fetch may still finish; retries will coalesce)"));
        co_return std::nullopt;
    }
    co_return std::move(*waited);
}

QCoro::Task<std::optional<QByteArray>> CRUDFirebaseStorage::fetchBytes(QString path)
{
    try {
        // The path is captured by value because the action may start much later, once the calls
        // ahead in the gate are done.
        std::function<QCoro::Task<QByteArray>()> action = [this, path] {
            return m_store.getData(path, AppConstant::maxDownloadBytes);
        };
        QByteArray bytes = co_await withGate<QByteArray>(std::move(action));
        co_return bytes;
    } catch (...) {
        reportStorageError(std::current_exception(), QStringLiteral("CRUDFirebaseStorage.downloadBytes(") + path + u')',
                           QString(), path);
        co_return std::nullopt;
    }
}

QCoro::Task<bool> CRUDFirebaseStorage::downloadToFile(QString localFile, QString path)
{
    // The target belongs to the key, so one object saved to two files is two downloads. The
    // absolute form lets "x.png" and "/tmp/x.png" share one when the working directory is /tmp.
    const QString key = path + u'|' + QFileInfo(localFile).absoluteFilePath();
    auto factory = [this, localFile, path] { return fetchToFile(localFile, path); };
    const auto waited = co_await joinDownload(m_fileDownloads, key, factory, kDownloadToFileTimeoutMs);
    if (!waited) {
        log(QStringLiteral("CRUDFirebaseStorage.downloadToFile(") + path +
            QStringLiteral("): timeout (native fetch may still finish; retries will coalesce)"));
        // The transfer may still complete after this false, so the file can appear later.
        co_return false;
    }
    co_return *waited;
}

QCoro::Task<bool> CRUDFirebaseStorage::fetchToFile(QString localFile, QString path)
{
    try {
        // Done before queueing, so a folder that cannot be created fails without waiting for the
        // gate.
        if (!QDir().mkpath(QFileInfo(localFile).absolutePath()))
            throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot create the folder of ") + localFile);
        std::function<QCoro::Task<void>()> action = [this, path, localFile] {
            return m_store.writeToFile(path, localFile);
        };
        co_await withGate<void>(std::move(action));
        // Success is judged by what is on disk: an empty file gives false even though nothing was
        // thrown, and no error is reported for it.
        const QFileInfo written(localFile);
        co_return written.exists() && written.size() > 0;
    } catch (...) {
        reportStorageError(std::current_exception(),
                           QStringLiteral("CRUDFirebaseStorage.downloadToFile(") + path + u')', QString(), path);
        co_return false;
    }
}

QCoro::Task<void> CRUDFirebaseStorage::deleteFile(QString path)
{
    try {
        std::function<QCoro::Task<void>()> action = [this, path] { return m_store.deleteObject(path); };
        co_await withGate<void>(std::move(action));
    } catch (const FileStoreError &error) {
        // An object that is already gone is the result the caller wanted, so this is neither
        // logged nor reported.
        if (error.code() == QLatin1String("object-not-found"))
            co_return;
        reportStorageError(std::current_exception(), QStringLiteral("CRUDFirebaseStorage.deleteFile"), QString());
    } catch (...) {
        reportStorageError(std::current_exception(), QStringLiteral("CRUDFirebaseStorage.deleteFile"), QString());
    }
}

// The whole tree is deleted in one turn of the gate, so other storage calls wait until it ends. If
// an error stops it halfway, the objects deleted before stay deleted.
QCoro::Task<void> CRUDFirebaseStorage::deletePrefix(QString folder)
{
    try {
        std::function<QCoro::Task<void>()> action = [this, folder] { return deleteAllUnder(folder); };
        co_await withGate<void>(std::move(action));
    } catch (...) {
        reportStorageError(std::current_exception(), QStringLiteral("CRUDFirebaseStorage.deletePrefix(") + folder + u')',
                           QString(), folder);
    }
}

// Calls the store directly because deletePrefix already holds the gate, and queueing here would
// block forever. For "a" holding "a/1" and the prefix "a/b", it deletes "a/1", empties "a/b", then
// asks for the next page of "a".
QCoro::Task<void> CRUDFirebaseStorage::deleteAllUnder(QString folder)
{
    // Unset asks for the first page; the loop ends when a page brings no further token.
    std::optional<QString> pageToken;
    do {
        const FileStoreListing page = co_await m_store.list(folder, kListPageSize, pageToken);
        for (const QString &item : page.items)
            co_await m_store.deleteObject(item);
        for (const QString &sub : page.prefixes)
            co_await deleteAllUnder(sub);
        pageToken = page.nextPageToken;
    } while (pageToken);
}

// The kind is tested first, then the text, which catches errors that carry only a name such as
// "SocketException" in their message.
bool CRUDFirebaseStorage::isTransientNetworkError(const std::exception_ptr &error)
{
    if (isErrorKind(error, OrvaneError::Kind::Timeout) || isErrorKind(error, OrvaneError::Kind::Socket))
        return true;
    return textHasAny(errorText(error), {"HandshakeException", "Connection terminated", "Connection reset",
                                         "Connection closed", "SocketException", "TimeoutException",
                                         "ClientException"});
}

// Filters from the general to the specific: network trouble, telling texts, store codes, then the
// path. What no rule silences is reported.
bool CRUDFirebaseStorage::shouldReportStorageFailure(const std::exception_ptr &error, const QString &storagePath)
{
    if (isTransientNetworkError(error))
        return false;
    const QString text = errorText(error);
    if (isErrorKind(error, OrvaneError::Kind::Timeout) ||
        textHasAny(text, {"TimeoutException", "ClientException", "HttpException", "maximum size of data"}))
        return false;
    try {
        // Rethrowing is how the typed error is reached inside an exception_ptr; other types fall
        // into the empty handler and go on to the path rule.
        std::rethrow_exception(error);
    } catch (const FileStoreError &storeError) {
        static const QStringList quietCodes{QStringLiteral("object-not-found"), QStringLiteral("canceled"),
                                            QStringLiteral("cancelled"), QStringLiteral("retry-limit-exceeded")};
        if (quietCodes.contains(storeError.code()))
            return false;
        // A substring test, so a message containing "1500" counts as well.
        if (textHasAny(storeError.message(), {"500", "503"}))
            return false;
    } catch (...) {
    }
    QString path = storagePath;
    // Unifies the separators so that "Skills\a.md" is matched by the prefix test below;
    // "SkillsOld/a.md" is not.
    path.replace(u'\\', u'/');
    if (path == QLatin1String("Skills") || path.startsWith(QLatin1String("Skills/")))
        return !text.contains(QLatin1String("500"));
    return true;
}

void CRUDFirebaseStorage::reportStorageError(const std::exception_ptr &error, const QString &context,
                                             const QString &stack, const QString &storagePath)
{
    const QString text = errorText(error);
    // Logged before the filter, so failures that are not reported still leave a trace.
    log(context + QStringLiteral(": ") + text);
    if (shouldReportStorageFailure(error, storagePath) && m_reporter)
        m_reporter(kReportCode, context, text, stack);
}

} // namespace orvane
