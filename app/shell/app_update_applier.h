#pragma once

#include "app/shell/app_update_install.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

struct AppUpdateApplyLimits {
    qint64 waitForExitMs = 15000;
    qint64 killGraceMs = 2000;
    qint64 pollMs = 100;
};

// Installs a staged update: the apply run that the self-updater starts from
// the program's own executable (no window), and the check of a normal start.
// It waits for the old process, ends that process only, verifies the staged
// archive again, unpacks it into a new folder beside the install folder and
// swaps the two by renames, logging each step to "apply_update.log". Any
// failure keeps the installed version. The staged files are gone afterwards
// either way.
class AppUpdateApplier {
public:
    using Limits = AppUpdateApplyLimits;

    explicit AppUpdateApplier(AppUpdateInstall install, Limits limits = {});

    bool hasStagedUpdate() const;
    // True when the new version is in place. `processId`, when given, is
    // waited for and ended if it lingers, but only while it still runs this
    // install's executable.
    QCoro::Task<bool> apply(std::optional<qint64> processId);
    // Starts the installed executable (new or old) detached.
    QCoro::Task<void> launchInstalled();

    // Whether the program was started as an apply run.
    static bool isApplyRun(int argc, char **argv);
    // The whole apply run; builds its own application object (no window).
    static int runApplyRun(int argc, char **argv);
    // A normal start with an update staged installs it first. True when the
    // new version was started and this process should end.
    static bool applyStagedAtStart();

private:
    void logStep(const QString &line) const;
    QCoro::Task<void> endOldProcess(qint64 processId);
    QCoro::Task<bool> waitForEnd(qint64 processId, qint64 limitMs);
    QCoro::Task<void> install();
    void unpackAndSwap(const QString &archive, const QString &incoming);
    void removeStagedFiles() const;

    AppUpdateInstall m_install;
    Limits m_limits;
};

} // namespace orvane
