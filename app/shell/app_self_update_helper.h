#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvane {

// Brings a newer version of the program onto the machine: downloads the
// installer, stages the update and restarts into it. The update controller
// drives it and shows its progress; it knows nothing of phases or screens.
class AppSelfUpdateHelper {
public:
    // A fraction (0..1) of the work and one line describing the step.
    using ProgressCallback = std::function<void(double fraction, const QString &detail)>;

    static inline const QString unavailableMessage =
        QStringLiteral("Automatic updates are not available in this build.");

    virtual ~AppSelfUpdateHelper() = default;

    // Returns once the installer is on disk and the update has been started;
    // failures carry the message the user is shown.
    virtual QCoro::Task<void> downloadAndInstall(QString url, ProgressCallback onProgress) = 0;
    // Ends the program so that the staged update can run.
    virtual QCoro::Task<void> relaunchApp() = 0;

    // The helper in use: the installed one, else the built-in one.
    static std::shared_ptr<AppSelfUpdateHelper> instance();
    // nullptr restores the built-in one.
    static void install(std::shared_ptr<AppSelfUpdateHelper> helper);
};

// The built-in helper of a build that cannot update itself: every update
// fails with AppSelfUpdateHelper::unavailableMessage.
class UnavailableSelfUpdateHelper final : public AppSelfUpdateHelper {
public:
    QCoro::Task<void> downloadAndInstall(QString url, ProgressCallback onProgress) override;
    QCoro::Task<void> relaunchApp() override;
};

} // namespace orvane
