/*
 * Collects the file paths a paste should attach. The handler on the method channel is asked first,
 * and the clipboard of this process is read only when there is no handler or it does not implement
 * the method. Paths from the handler are trimmed but not looked up on disk, while paths read
 * locally are kept only if they exist. parseFileUriList stands apart from this route and works on
 * text alone.
 */
#include "app/remote/clipboard_paste_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/clipboard_attachment_reader.h"
#include "app/platform/method_channel_registry.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>

namespace orvane {

// Nothing is awaited in the body, so the whole read runs in the calling thread. That must be the
// GUI thread, where QClipboard may be used.
QCoro::Task<QStringList> ClipboardPasteHelper::readAttachmentPaths()
{
    try {
        const NativeResult native = _readNativePluginResult();
        // The host saves a copied image itself: its answer stands, empty or not.
        if (native.registered)
            co_return native.paths;
        co_return _readLocalClipboardPaths();
    } catch (...) {
        log(QStringLiteral("ClipboardPasteHelper.readAttachmentPaths: ") + errorText(std::current_exception()));
    }
    co_return QStringList();
}

// An error answer still counts as registered: the caller then gets an empty list and does not try
// the local clipboard. Only notImplemented is treated like a missing handler.
ClipboardPasteHelper::NativeResult ClipboardPasteHelper::_readNativePluginResult()
{
    MethodChannelRegistry &registry = MethodChannelRegistry::instance();
    if (!registry.hasHandler(channelName))
        return {{}, false};
    const MethodResult result = registry.invoke(channelName, methodName);
    switch (result.kind) {
    case MethodResult::Kind::value:
        return {_stringList(result.value.toMap().value(QStringLiteral("paths"))), true};
    case MethodResult::Kind::error:
        log(QStringLiteral("ClipboardPasteHelper._readNativePluginResult: ") + result.errorCode +
            QStringLiteral(": ") + result.errorMessage);
        return {{}, true};
    case MethodResult::Kind::notImplemented:
        break;
    }
    return {{}, false};
}

QStringList ClipboardPasteHelper::_readLocalClipboardPaths()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {};
    return _existingPaths(ClipboardAttachmentReader::readAttachmentPaths(clipboard->mimeData(), QDir::tempPath()));
}

QStringList ClipboardPasteHelper::parseFileUriList(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
    QStringList paths;
    for (const QString &raw : text.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!line.toLower().startsWith(QLatin1String("file:"))) {
            paths.append(line);
            continue;
        }
        // Strict mode makes a malformed URI invalid instead of repairing it, so such a line is
        // dropped rather than turned into a guessed path.
        const QUrl url(line, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            continue;
        const QString local = url.toLocalFile();
        if (!local.isEmpty())
            paths.append(local);
    }
    return paths;
}

// Folders pass as well as files, so callers must be ready for a directory path.
QStringList ClipboardPasteHelper::_existingPaths(const QStringList &paths)
{
    QStringList existing;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!path.isEmpty() && (info.isFile() || info.isDir()))
            existing.append(path);
    }
    return existing;
}

QStringList ClipboardPasteHelper::_stringList(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return {};
    QStringList texts;
    for (const QVariant &element : value.toList()) {
        // Elements that are not texts are converted where QVariant can do so: the number 7 becomes
        // "7".
        const QString text = element.isNull() ? QString() : element.toString().trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

} // namespace orvane
