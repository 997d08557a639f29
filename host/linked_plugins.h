#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvane {

// One platform layer the host installs, under the name the application
// knows it by. A row without an install step is a layer this build lacks;
// it keeps its place so that the order never changes when it arrives.
struct LinkedPlugin {
    QString registrarName;
    std::function<void()> install;
};

class LinkedPlugins {
public:
    static inline const QString kClipboardChannel = QStringLiteral("orvane_rezerer/clipboard");
    static inline const QString kReadAttachmentPaths = QStringLiteral("readAttachmentPaths");

    // The thirteen rows in their fixed order. The document store's row
    // attaches both delivery runners to the calling (main) thread; the
    // window manager's row runs `configureWindowManager`.
    static QList<LinkedPlugin> table(std::function<void()> configureWindowManager);
    // Installs the rows in order; answers the names of those installed.
    static QStringList registerAll(const QList<LinkedPlugin> &rows);
    // The host's own channel, answered from the system clipboard.
    static void registerClipboardChannel();
};

} // namespace orvane
