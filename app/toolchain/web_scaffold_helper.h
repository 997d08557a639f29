#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// The minimal "web" platform folder of a Flutter project whose SDK could not
// make one, enough for a web build once the SDK is there.
class WebScaffoldHelper {
public:
    // Writes "web/index.html" and "web/manifest.json" where missing; existing
    // files are never touched. Write failures reach the caller.
    static QCoro::Task<void> ensureWebPlatform(QString name, QString folder);

    // The page and the manifest for a name (double quotes already removed).
    static QByteArray indexHtml(const QString &name);
    static QByteArray manifestJson(const QString &name);
};

} // namespace orvane
