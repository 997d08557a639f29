#pragma once

#include "app/platform/process_result.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// How to start one `flutter` command.
struct FlutterToolLaunch {
    QString executable;
    QStringList arguments;
    bool runInShell = false;
    QMap<QString, QString> environment;
};

// The user's Flutter SDK as child processes see it: its `flutter` and `dart`,
// and the environment they run in (the shell environment with the SDK first
// on PATH and a Gradle user home of the program's own, so Android builds'
// Gradle daemons stay apart from other IDEs').
class FlutterProcessHelper {
public:
    static inline const QString sdkNotFoundMessage = QStringLiteral("Flutter SDK not found on this computer.");
    static inline const QString gradleIdleTimeoutOption = QStringLiteral("-Dorg.gradle.daemon.idletimeout=120000");

    struct Seams {
        // Empty functions keep the default.
        std::function<QString()> resolveDartPath;
        std::function<QMap<QString, QString>()> processEnvironment;
    };

    // The `flutter` the augmented search path finds; fails with
    // sdkNotFoundMessage when there is none.
    static QString resolveFlutterPath();
    // The SDK's own <sdk>/bin/cache/dart-sdk/bin/dart when present, else
    // "dart"; fails like resolveFlutterPath.
    static QString resolveDartPath();
    // The whole environment of `flutter` and `dart` commands; fails like
    // resolveFlutterPath.
    static QMap<QString, QString> processEnvironment();
    // The Gradle user home with its properties file in place. Fails only
    // when the folder cannot be created.
    static QString ensureGradleUserHome();
    static QString mergeGradleOpts(const std::optional<QString> &inherited);
    static FlutterToolLaunch resolveToolLaunch(const QStringList &arguments);

    // "flutter create ." for every desktop, mobile and web platform, with the
    // system's organisation; the result as the tool left it (127 when it
    // cannot be started).
    static QCoro::Task<ProcessResult> createProject(QString packageName, QString folder);
    // "flutter pub get" in the folder. A tool that cannot be started fails
    // with the start's ProcessException text.
    static QCoro::Task<ProcessResult> pubGet(QString folder);

    // Replaces the lookups (tests point them at fake tools).
    static void setSeams(Seams seams);

private:
    static QCoro::Task<ProcessResult> _runFlutter(QStringList arguments, QString folder);
};

} // namespace orvane
