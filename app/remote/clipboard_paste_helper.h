#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

namespace orvane {

// The file paths on the clipboard, for pastes that attach files. The host
// program answers on its clipboard channel; without a handler there the
// clipboard is read in process, a copied image saved as "screenshot.png" in a
// new private folder under the temporary directory.
class ClipboardPasteHelper {
public:
    static inline const QString channelName = QStringLiteral("orvane_rezerer/clipboard");
    static inline const QString methodName = QStringLiteral("readAttachmentPaths");

    // Empty when there are none or on any failure; never fails.
    static QCoro::Task<QStringList> readAttachmentPaths();
    // The paths in the lines of a URI list: "#" lines and blank lines
    // skipped, "file:" URIs turned into local paths, other lines kept as
    // they are.
    static QStringList parseFileUriList(const QString &text);

    // What the host answered, and whether it answered at all.
    struct NativeResult {
        QStringList paths;
        bool registered = false;
    };
    static NativeResult _readNativePluginResult();
    // The clipboard of this process, for a host without the channel.
    static QStringList _readLocalClipboardPaths();
    static QStringList _existingPaths(const QStringList &paths);
    // A list's elements as trimmed texts, empty ones dropped; anything but a
    // list gives none.
    static QStringList _stringList(const QVariant &value);
};

} // namespace orvane
