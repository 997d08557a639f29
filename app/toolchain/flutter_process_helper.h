#pragma once

#include <QMap>
#include <QString>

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

    // Replaces the lookups (tests point them at fake tools).
    static void setSeams(Seams seams);
};

} // namespace orvane
