/*
 * Lists the platform layers as rows of a name and an optional install step, runs those steps in
 * order, and answers the host's clipboard channel. Calling table() installs nothing; its rows take
 * effect when they are handed to registerAll(), which skips a row with an empty step. The
 * clipboard channel is separate from the table and needs its own call to
 * registerClipboardChannel().
 */
#include "host/linked_plugins.h"

#include "app/platform/method_channel_registry.h"
#include "app/platform/platform_task_runner.h"
#include "app/platform/clipboard_attachment_reader.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QVariantMap>

namespace orvane {

namespace {

void attachPluginRunner() { PlatformTaskRunner::plugins().ensureAttached(); }

void attachBothRunners()
{
    PlatformTaskRunner::plugins().ensureAttached();
    PlatformTaskRunner::store().ensureAttached();
}

} // namespace

// An empty `configureWindowManager` makes the last row one without an install step, so its name is
// then missing from registerAll()'s answer. With a callback given, five of the thirteen rows are
// installed.
QList<LinkedPlugin> LinkedPlugins::table(std::function<void()> configureWindowManager)
{
    return {
        {QStringLiteral("CloudFirestorePluginCApi"), attachBothRunners},
        {QStringLiteral("DesktopDropPlugin"), {}},
        {QStringLiteral("FirebaseAuthPluginCApi"), attachPluginRunner},
        {QStringLiteral("FirebaseCorePluginCApi"), {}},
        {QStringLiteral("FirebaseRemoteConfigPluginCApi"), attachPluginRunner},
        {QStringLiteral("FirebaseStoragePluginCApi"), attachPluginRunner},
        {QStringLiteral("SecureStoragePlugin"), {}},
        {QStringLiteral("DeviceIdentifierPlugin"), {}},
        {QStringLiteral("PrintingPlugin"), {}},
        {QStringLiteral("ScreenRetrieverWindowsPluginCApi"), {}},
        {QStringLiteral("UrlLauncherWindows"), {}},
        {QStringLiteral("WebviewWindowsPlugin"), {}},
        {QStringLiteral("WindowManagerPlugin"), std::move(configureWindowManager)},
    };
}

QStringList LinkedPlugins::registerAll(const QList<LinkedPlugin> &rows)
{
    QStringList installed;
    for (const LinkedPlugin &row : rows) {
        if (!row.install)
            continue;
        // Runs on the calling thread, and the runners attach to that thread, so the caller's
        // choice of thread matters here.
        row.install();
        installed.append(row.registrarName);
    }
    return installed;
}

void LinkedPlugins::registerClipboardChannel()
{
    MethodChannelRegistry::instance().setHandler(
        kClipboardChannel, [](const QString &method, const QVariant &) -> MethodResult {
            if (method != kReadAttachmentPaths)
                return MethodResult::notImplemented();
            // A missing clipboard is passed on as null mime data, and the call still answers with
            // success and a `paths` entry.
            const QClipboard *clipboard = QGuiApplication::clipboard();
            const QStringList paths = ClipboardAttachmentReader::readAttachmentPaths(
                clipboard ? clipboard->mimeData() : nullptr, QDir::tempPath());
            return MethodResult::success(QVariantMap{{QStringLiteral("paths"), paths}});
        });
}

} // namespace orvane
