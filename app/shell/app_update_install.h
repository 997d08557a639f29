#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvane {

// Where the program is installed and where it stages its updates. Exists
// only where self-update is on: the public key setting holds a key, and the
// program runs from an install folder unpacked from a release archive (the
// executable in its "bin" folder, the marker file at its top).
struct AppUpdateInstall {
    QString installFolder;
    QString executablePath;
    QString pendingFolder;
    QByteArray publicKey;

    QString stagedArchivePath() const;
    QString stagedSignaturePath() const;
    QString logPath() const;

    // The running program's install; needs the application object.
    static std::optional<AppUpdateInstall> current();
    static std::optional<AppUpdateInstall> forExecutable(const QString &executablePath, const QString &pendingFolder,
                                                         const QString &publicKeyBase64);
    // "<application data>/pending_update".
    static QString defaultPendingFolder();
};

} // namespace orvane
