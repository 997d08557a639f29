#pragma once

#include "app/platform/process_result.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// The project's package tools (`npm`, `flutter pub`) run from the command
// palette. Each gives true on exit code 0; what the tool printed and how it
// ended go to the developer log only.
class DependencyAssistHelper {
public:
    static constexpr qint64 npmTimeLimitMs = 600'000;

    // A name the tools take as one package: not empty once trimmed, not read
    // as an option of theirs ("-g", "--prefix=..."), and without white space
    // or control characters inside, which would make it several words or
    // hide what it says in the log.
    static bool isAcceptablePackageName(const QString &name);
    // Installs, once per process, the IDE's written-file hook; it takes no
    // action of its own.
    static void ensureWired();

    static QCoro::Task<bool> runNpmInstall(QString projectFolder, std::optional<QString> package = std::nullopt);
    static QCoro::Task<bool> runNpmUninstall(QString projectFolder, QString package);
    static QCoro::Task<bool> runPubGet(QString projectFolder);
    static QCoro::Task<bool> runPubUpgrade(QString projectFolder);
    static QCoro::Task<bool> runPubAdd(QString projectFolder, QString package);
    static QCoro::Task<bool> runPubRemove(QString projectFolder, QString package);

private:
    // The pub commands have no time limit: resolving a large graph may take
    // as long as it takes.
    static QCoro::Task<bool> runFlutterPub(QString projectFolder, QStringList arguments);
    static QCoro::Task<bool> runNpm(QString projectFolder, QStringList arguments);
    static bool logResult(const QString &label, const ProcessResult &result);
    static bool refuseInvalidName(const QString &label, const QString &package);
};

} // namespace orvane
