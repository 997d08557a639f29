#pragma once

#include "app/platform/process_result.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// The Flutter SDK as child processes see it.
class FlutterProcessHelper {
public:
    struct Seams {
        // Empty functions keep the default.
        std::function<QString()> resolveDartPath;
        std::function<QMap<QString, QString>()> processEnvironment;
    };

    // The SDK's own "dart" (under FLUTTER_ROOT, else next to the "flutter"
    // found on the search path) when it exists, else the plain name "dart".
    // May fail.
    static QString resolveDartPath();
    // Variables added to the inherited environment of Flutter tools. May fail.
    static QMap<QString, QString> processEnvironment();

    // The "flutter" the augmented search path finds, else the plain name.
    static QString resolveFlutterPath();
    // "flutter create ." for every desktop, mobile and web platform, with the
    // system's organisation; the result as the tool left it (127 when the
    // tool is missing).
    static QCoro::Task<ProcessResult> createProject(QString packageName, QString folder);
    // "flutter pub get" in the folder. A tool that cannot be started fails
    // with the start's ProcessException text.
    static QCoro::Task<ProcessResult> pubGet(QString folder);

    // Replaces the lookups (tests point them at fake tools).
    static void setSeams(Seams seams);
};

} // namespace orvane
