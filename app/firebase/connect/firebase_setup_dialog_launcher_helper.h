#pragma once

#include "app/toolchain/toolchain_ide_port.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class FirebaseSetupServices;

// Opens the Connect Firebase dialog: at most one per app project at a time
// (later callers share the open dialog's answer), or in its sign-in-only
// form. A click outside dismisses neither. Without services the dialog
// uses the installation's own.
class FirebaseSetupDialogLauncherHelper {
public:
    // True once connected, false after Cancel or when no project root can
    // be found (then no dialog shows), none after Escape.
    static QCoro::Task<std::optional<bool>> showForProject(QWidget *context, ToolchainOpenProject project,
                                                           std::optional<QString> sessionRoot,
                                                           bool forceProjectPicker = false,
                                                           std::shared_ptr<FirebaseSetupServices> services = nullptr);
    static QCoro::Task<std::optional<bool>> showLogin(QWidget *context,
                                                      std::shared_ptr<FirebaseSetupServices> services = nullptr);
    // The local disk path, else the fallback (each trimmed); the supported
    // project root inside it when there is one.
    static std::optional<QString> resolveProjectRoot(const std::optional<QString> &localDiskPath,
                                                     const std::optional<QString> &fallbackRoot);
};

} // namespace orvane
