/*
 * Fetches a release archive and its detached signature, checks one against the other on a worker
 * thread, and stages both under fixed names for a later apply run. A download runs strictly in
 * order: address check, private folder, partial file, archive, signature, verification, staging. A
 * failure at any step throws, and a scope guard deletes the partial file. Relaunching is a
 * separate call that saves pending data, starts the executable with the apply argument and ends
 * this process. Process-level effects go through hooks, which the constructor fills where the
 * caller left them empty.
 */
#include "app/shell/app_auto_update_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/core/release_signature.h"
#include "app/platform/app_constant.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/safe_process_helper.h"
#include "app/remote/ai_chat_local_transcript_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvane {
namespace {

const QString kUpdaterConnectingDetail = QStringLiteral("Connecting to update server…");
const QString kUpdaterPreparingDetail = QStringLiteral("Preparing installer…");
const QString kUpdaterRestartingDetail = QStringLiteral("Restarting…");

OrvaneError updateFailure(const QString &message) { return OrvaneError(message); }

// Passes progress on at most every 120 ms, unless the fraction moved by a
// whole percent or the report is forced; never lets it go back.
class AppUpdateProgressThrottler {
public:
    explicit AppUpdateProgressThrottler(AppSelfUpdateHelper::ProgressCallback callback)
        : m_callback(std::move(callback))
    {
    }

    void report(const QString &detail, double fraction, bool force = false)
    {
        // The 0.0005 slack lets rounding noise through, while a real step back is dropped. A
        // forced report skips this test and also resets the mark that later reports are measured
        // against.
        if (!force && fraction + 0.0005 < m_lastFraction)
            return;
        // From 0.40, a report of 0.405 after 50 ms is dropped, but 0.42 passes at once. The first
        // report passes because m_lastFraction starts at -1 and m_lastAt is empty.
        const bool bigStep = std::abs(fraction - m_lastFraction) >= 0.01;
        const qint64 now = Clock::instance().nowMs();
        if (!force && !bigStep && m_lastAt && now - *m_lastAt < 120)
            return;
        m_lastAt = now;
        m_lastFraction = fraction;
        if (m_callback)
            m_callback(fraction, detail);
    }

private:
    AppSelfUpdateHelper::ProgressCallback m_callback;
    std::optional<qint64> m_lastAt;
    double m_lastFraction = -1;
};

// Without an announced length the bar creeps towards 0.72 (0.37 at 8 MiB).
double unknownLengthFraction(qint64 received)
{
    // The curve is x / (x + 1) with x counted in units of 8 MiB. At 24 MiB x is 3, which gives
    // 0.02 + 0.7 * 0.75 = 0.545. It keeps rising but never reaches the end, so the jump to 1 is
    // left to the completed download.
    const double fraction = 0.02 + 0.7 * (1.0 - 1.0 / (double(received) / 8388608.0 + 1.0));
    return std::clamp(fraction, 0.0, 0.72);
}

// Failures below HTTP in the updater's own words.
[[noreturn]] void rethrowAsUpdateFailure(const std::exception_ptr &error)
{
    // Rethrowing inside a try block is how a stored exception_ptr gets sorted by type. Whatever
    // matches no case leaves through a bare throw with its original type and message.
    try {
        std::rethrow_exception(error);
    } catch (const HttpDownloadTimeout &timeout) {
        switch (timeout.limit()) {
        case HttpDownloadTimeout::Limit::Connect:
            throw OrvaneError(OrvaneError::Kind::Timeout, QStringLiteral("Timed out connecting to the update server."));
        case HttpDownloadTimeout::Limit::Idle:
            throw OrvaneError(OrvaneError::Kind::Timeout,
                              QStringLiteral("The update server sent nothing for %1 s.")
                                  .arg(AppConstant::installerIdleTimeout.count() / 1000));
        case HttpDownloadTimeout::Limit::Total:
            throw OrvaneError(OrvaneError::Kind::Timeout, QStringLiteral("The update download took too long."));
        }
        // Reached only if the limit is none of the three cases; without it the function could fall
        // off its end, which [[noreturn]] forbids.
        throw;
    } catch (const OrvaneError &failure) {
        if (failure.kind() == OrvaneError::Kind::Handshake)
            throw updateFailure(QStringLiteral("Secure connection to the update server failed."));
        if (failure.kind() == OrvaneError::Kind::Socket)
            throw updateFailure(QStringLiteral("Could not reach the update server (%1).").arg(failure.message()));
        throw;
    }
}

// Shared by the archive and signature downloads, so both go out with the same headers and redirect
// rule.
HttpRequest updateRequest(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    request.followRedirects = true;
    // The received count must match the announced length.
    request.header("accept-encoding", "identity");
    request.header("User-Agent", "OrvaneRezerer-Updater");
    return request;
}

// An empty path or a missing file is a no-op. A failed delete is logged rather than thrown,
// because this also runs from a scope guard while an exception may be unwinding.
void removeUpdateFile(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path))
        log(QStringLiteral("AppAutoUpdateHelper: could not delete ") + path);
}

void endThisProcess(int code)
{
    // _Exit runs no destructors or atexit handlers and need not flush stdio, so buffered output is
    // pushed out first. Anything else worth saving must already be on disk, which is why
    // relaunchApp awaits the writes before it comes here.
    std::fflush(nullptr);
    std::_Exit(code);
}

QCoro::Task<void> finishUpdateWrites()
{
    // Transcripts go first, so that whatever they put into the boxes is covered by the storage
    // flush after them.
    co_await AiChatLocalTranscriptStore::instance().flushPending();
    (void)co_await GetStorageHelper::instance().flush();
}

} // namespace

QString appUpdateFormatMegabytes(qint64 bytes)
{
    // The precision is chosen before rounding: 1,572,864 bytes give "1.5 MB", 9.96 gives "10.0 MB"
    // and 10.4 gives "10 MB".
    const double megabytes = double(bytes) / 1048576.0;
    return QString::number(megabytes, 'f', megabytes < 10 ? 1 : 0) + QStringLiteral(" MB");
}

QString appUpdateDownloadDetail(qint64 received, qint64 total)
{
    if (total < 1)
        return QStringLiteral("Downloading ") + appUpdateFormatMegabytes(received) + QStringLiteral("…");
    return QStringLiteral("Downloading ") + appUpdateFormatMegabytes(received) + QStringLiteral(" / ") +
           appUpdateFormatMegabytes(total);
}

AppAutoUpdateHelper::AppAutoUpdateHelper(AppUpdateInstall install, Hooks hooks)
    : m_install(std::move(install)), m_hooks(std::move(hooks))
{
    // Each hook is defaulted separately, so a test can replace one and keep the rest. Later code
    // calls them without checking for null. A process id of zero or below counts as not set.
    if (!m_hooks.finishWrites)
        m_hooks.finishWrites = &finishUpdateWrites;
    if (!m_hooks.startDetached)
        m_hooks.startDetached = &SafeProcessHelper::startDetached;
    if (!m_hooks.exitProcess)
        m_hooks.exitProcess = &endThisProcess;
    if (m_hooks.processId <= 0)
        m_hooks.processId = QCoreApplication::applicationPid();
}

bool AppAutoUpdateHelper::installWhenEnabled()
{
    std::optional<AppUpdateInstall> install = AppUpdateInstall::current();
    if (!install)
        return false;
    AppSelfUpdateHelper::install(std::make_shared<AppAutoUpdateHelper>(std::move(*install)));
    return true;
}

QCoro::Task<void> AppAutoUpdateHelper::downloadAndInstall(QString url, ProgressCallback onProgress)
{
    // A second caller joins the run in flight; its address and callback are
    // not used.
    return m_operation.run([this, url = std::move(url), onProgress = std::move(onProgress)]() mutable {
        return _downloadAndInstallBody(std::move(url), std::move(onProgress));
    });
}

QCoro::Task<void> AppAutoUpdateHelper::_downloadAndInstallBody(QString address, ProgressCallback onProgress)
{
    // Strict parsing refuses malformed addresses instead of repairing them. A relative one such as
    // "app.zip" parses but has no scheme, so it is refused as well.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !HttpClient::isSecureOrLoopback(url))
        throw updateFailure(QStringLiteral("Invalid download URL."));
    const QString folder = m_install.pendingFolder;
    // mkpath also succeeds when the folder already exists, so the owner-only permissions are set
    // again on every run. The owner needs the execute bit to open files inside.
    if (folder.isEmpty() || !QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw updateFailure(QStringLiteral("Could not create the update folder."));
    // Goes straight to the callback, past the throttler, which lives only inside _downloadArchive.
    // The captured reference is to this coroutine's own parameter and holds for the whole run.
    auto report = [&onProgress](double fraction, const QString &detail) {
        if (onProgress)
            onProgress(fraction, detail);
    };
    report(0.0, kUpdaterConnectingDetail);

    // A private, unpredictable name: nothing else may write where the
    // archive lands before it is verified.
    QString partialPath;
    {
        QTemporaryFile partial(QDir(folder).filePath(QStringLiteral("download-XXXXXX.partial")));
        // The file must stay on disk after this block, which ends only to close the handle. The
        // download then writes to it by name.
        partial.setAutoRemove(false);
        if (!partial.open())
            throw updateFailure(QStringLiteral("Could not create the update folder."));
        partialPath = partial.fileName();
    }
    bool staged = false;
    // Covers every way out from here on, including a failed download, a bad signature and an error
    // in _stage. It is set up only once the file exists.
    const auto dropPartial = qScopeGuard([&] {
        if (!staged)
            removeUpdateFile(partialPath);
    });

    co_await _downloadArchive(url, partialPath, onProgress);
    report(1.0, kUpdaterPreparingDetail);
    // Requested only after the archive has passed its size checks, so a failed download costs no
    // second request.
    const QString signature = co_await _downloadSignature(url);
    // Copied into a local so that the worker thread holds its own key and does not read the
    // member.
    const QByteArray key = m_install.publicKey;
    // Named, not a temporary of the co_await: g++ 12 destroys a lambda's
    // copies there twice.
    QFuture<bool> verifying = QtConcurrent::run(
        [partialPath, key, signature] { return ReleaseSignature::verifyFile(partialPath, key, signature); });
    const bool verified = co_await verifying;
    if (!verified)
        throw updateFailure(verificationFailedMessage);
    _stage(partialPath, signature);
    // Set only after _stage returned: if it throws, the guard still deletes the partial file.
    staged = true;
    report(1.0, kUpdaterRestartingDetail);
}

QCoro::Task<qint64> AppAutoUpdateHelper::_downloadArchive(QUrl url, QString partialPath, ProgressCallback onProgress)
{
    // Lives in this coroutine's frame, which outlasts the awaited download, so onBytes can hold it
    // by reference.
    AppUpdateProgressThrottler throttler(std::move(onProgress));
    throttler.report(kUpdaterConnectingDetail, 0, true);
    HttpDownloadLimits limits;
    limits.connectTimeoutMs = AppConstant::installerConnectTimeout.count();
    limits.idleTimeoutMs = AppConstant::installerIdleTimeout.count();
    limits.totalTimeoutMs = kDownloadTotalLimitMs;
    // The address check in _downloadAndInstallBody sees only the first URL. Redirects are
    // followed, so the later hops need this rule of their own.
    limits.secureHopsOnly = true;
    auto onBytes = [&throttler](qint64 received, std::optional<qint64> total) {
        // The forced 0.05 shows that the server has answered. Byte reports below about 0.0495 are
        // then dropped as steps back: for a 10 MiB archive the bar rests until roughly 0.5 MiB has
        // arrived.
        if (received == 0) {
            throttler.report(total ? appUpdateDownloadDetail(0, *total) : QStringLiteral("Downloading update…"), 0.05,
                             true);
            return;
        }
        // A total of zero is treated like a missing one, which also avoids dividing by it. With 3
        // MiB of 12 MiB received the fraction is 0.25.
        if (total && *total > 0)
            throttler.report(appUpdateDownloadDetail(received, *total),
                             std::clamp(double(received) / double(*total), 0.0, 1.0));
        else
            throttler.report(appUpdateDownloadDetail(received, 0), unknownLengthFraction(received));
    };
    HttpDownloadResult result;
    std::exception_ptr failure;
    try {
        QCoro::Task<HttpDownloadResult> downloading =
            HttpClient::download(updateRequest(url), partialPath, limits, onBytes);
        result = co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rethrowAsUpdateFailure(failure);
    // The status is judged before the size, so a short error page is reported as a failed request
    // and not as a small file.
    const int status = result.response.status;
    if (status == 404)
        throw updateFailure(QStringLiteral(
            "Installer not found on the server (404). Publish a desktop release before forcing an update."));
    if (!result.response.isSuccess())
        throw updateFailure(QStringLiteral("Download failed (%1).").arg(status));
    if (result.received < kMinimumArchiveBytes)
        throw updateFailure(
            QStringLiteral("Downloaded file is too small to be an installer (%1 bytes).").arg(result.received));
    // Compared only when the server announced a length; otherwise the minimum size is the only
    // size check here.
    if (result.contentLength && result.received < *result.contentLength)
        throw updateFailure(QStringLiteral("Download incomplete (%1 / %2 bytes).")
                                .arg(result.received)
                                .arg(*result.contentLength));
    // Forced, since the last byte report may have reached 1.0 less than 120 ms ago and this text
    // would be dropped.
    throttler.report(QStringLiteral("Download complete (") + appUpdateFormatMegabytes(result.received) +
                         QLatin1Char(')'),
                     1, true);
    co_return result.received;
}

QCoro::Task<QString> AppAutoUpdateHelper::_downloadSignature(QUrl url)
{
    QUrl signatureUrl = url;
    // The suffix goes on the path alone, so a query survives: "/app.zip?x=1" becomes
    // "/app.zip.sig?x=1". Working on the encoded path keeps percent escapes as they were.
    signatureUrl.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::StrictMode);
    HttpRequest request = updateRequest(signatureUrl);
    request.timeoutMs = AppConstant::installerConnectTimeout.count();
    HttpResponse response;
    std::exception_ptr failure;
    try {
        response = co_await HttpClient::send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rethrowAsUpdateFailure(failure);
    // Missing or not a signature: the archive cannot be trusted.
    if (!response.isSuccess() || response.body.size() > kSignatureMaxBytes)
        throw updateFailure(verificationFailedMessage);
    co_return QString::fromLatin1(response.body).trimmed();
}

void AppAutoUpdateHelper::_stage(const QString &partialPath, const QString &signature)
{
    // Checked before anything staged is touched, because relaunchApp has to start this very
    // executable.
    if (m_install.executablePath.trimmed().isEmpty() || !QFileInfo(m_install.executablePath).isFile())
        throw updateFailure(QStringLiteral("Could not resolve the running app executable."));
    const QString archive = m_install.stagedArchivePath();
    const QString signatureFile = m_install.stagedSignaturePath();
    // QFile::rename does not overwrite, so an older archive must be gone before the new one can
    // take its name. It is removed ahead of its signature, which keeps the pairing rule below
    // intact.
    removeUpdateFile(archive);
    removeUpdateFile(signatureFile);
    QSaveFile sig(signatureFile);
    const QByteArray bytes = signature.toLatin1() + '\n';
    // QSaveFile puts the file in place only on commit, so a failed write leaves no half signature
    // behind.
    if (!sig.open(QIODevice::WriteOnly) || sig.write(bytes) != bytes.size() || !sig.commit())
        throw updateFailure(QStringLiteral("Could not stage the update (%1).").arg(sig.errorString()));
    // The archive takes its fixed name last: a staged archive always has its
    // signature beside it.
    if (!QFile::rename(partialPath, archive)) {
        // Without its archive the signature is useless. The partial file is left to the guard in
        // _downloadAndInstallBody.
        removeUpdateFile(signatureFile);
        throw updateFailure(QStringLiteral("Could not stage the update."));
    }
}

QCoro::Task<void> AppAutoUpdateHelper::relaunchApp()
{
    const qint64 startedAt = Clock::instance().nowMs();
    // Written before anything else, within the relaunch's own 400 ms: the
    // process ends without returning to the event loop.
    try {
        (void)co_await waitAtMost(m_hooks.finishWrites(), kRelaunchDelayMs);
    } catch (...) {
        // A failed save is logged and does not hold up the update.
        log(QStringLiteral("AppAutoUpdateHelper.relaunchApp: ") + errorText(std::current_exception()));
    }
    std::exception_ptr failure;
    try {
        // The new process gets this one's id so that it can wait for it to end.
        const QStringList arguments{AppConstant::applyUpdateArgument, QString::number(m_hooks.processId)};
        co_await m_hooks.startDetached(m_install.executablePath, arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    // Throwing here leaves the program running, since exitProcess is not reached.
    if (failure)
        throw updateFailure(QStringLiteral("Could not start the update (%1).").arg(errorText(failure)));
    // Saving and starting count towards the 400 ms: if they took 150 ms, 250 remain, and if they
    // took 400 or more there is no wait.
    const qint64 left = kRelaunchDelayMs - (Clock::instance().nowMs() - startedAt);
    if (left > 0)
        co_await Clock::delay(left);
    m_hooks.exitProcess(0);
}

} // namespace orvane
