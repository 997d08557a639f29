/*
 * Builds a Firebase console address and hands it to the browser launcher. openConsole() first
 * looks for the Firebase project linked to the open project; when that lookup yields nothing, the
 * launch still goes ahead with the console's start address.
 */
#include "app/firebase/tooling/firebase_console_launcher_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/platform/app_constant.h"
#include "app/platform/url_launcher.h"
#include "app/toolchain/toolchain_ide_port.h"

#include <optional>

namespace orvane {

QUrl FirebaseConsoleLauncherHelper::consoleAddress(const QString &firebaseProjectId)
{
    QString address = QStringLiteral("https://") + AppConstant::firebaseConsoleHost();
    const QString id = firebaseProjectId.trimmed();
    // Percent-encoding keeps the id a single path segment: "my app/1" becomes "my%20app%2F1".
    if (!id.isEmpty())
        address += QStringLiteral("/project/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) +
                   QStringLiteral("/overview");
    return QUrl(address);
}

QCoro::Task<bool> FirebaseConsoleLauncherHelper::openConsole()
{
    // Stays empty without an open project, with a blank uid, without a config or after a failed
    // load; consoleAddress() then leaves out the project path.
    QString firebaseProjectId;
    const std::optional<ToolchainOpenProject> open = appContainer().port<ToolchainIdePort>().openProject();
    if (open && !open->uid.trimmed().isEmpty()) {
        // A link record that cannot be read still leaves the console itself
        // worth opening; the button must not fail for it.
        try {
            QCoro::Task<std::optional<FirebaseConfigModel>> loading =
                FirebaseProjectSetupHelper::loadConfig(open->uid.trimmed());
            const std::optional<FirebaseConfigModel> config = co_await std::move(loading);
            if (config)
                firebaseProjectId = config->firebaseProjectId;
        } catch (...) {
            log(QStringLiteral("FirebaseConsoleLauncherHelper.openConsole: ") + errorText(std::current_exception()));
        }
    }
    co_return UrlLauncher::launchExternal(consoleAddress(firebaseProjectId));
}

} // namespace orvane
