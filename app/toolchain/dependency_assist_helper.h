#pragma once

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
    static constexpr qint64 flutterTimeLimitMs = 600'000;

    // A name the tools take as a package: not empty, and not read as an
    // option of theirs ("-g", "--prefix=...").
    static bool isAcceptablePackageName(const QString &name);

    static QCoro::Task<bool> runNpmInstall(QString projectFolder, std::optional<QString> package = std::nullopt);
    static QCoro::Task<bool> runNpmUninstall(QString projectFolder, QString package);
    static QCoro::Task<bool> runPubGet(QString projectFolder);
    static QCoro::Task<bool> runPubUpgrade(QString projectFolder);
    static QCoro::Task<bool> runPubAdd(QString projectFolder, QString package);
    static QCoro::Task<bool> runPubRemove(QString projectFolder, QString package);

private:
    static QCoro::Task<bool> runPub(QString projectFolder, QStringList arguments);
    static QCoro::Task<bool> runTool(QString tool, QStringList arguments, QString projectFolder, qint64 timeLimitMs);
};

} // namespace orvane
