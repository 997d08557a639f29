#pragma once

#include "app/ide/workbench/orvane_extension_manifest.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// Extensions found in the project, the application-support folder and the
// working folder contribute palette commands that run a script of theirs
// and tell the user its first line of output. Scripts of the project and
// working-folder extensions come with whatever was checked out, so each
// runs only after the user agreed once to that exact manifest and script.
class OrvaneExtensionHost {
public:
    static constexpr qint64 scriptTimeoutMs = 60000;
    static constexpr qint64 maxScriptOutputBytes = 1 << 20;
    static inline const QString consentStorageKey = QStringLiteral("OrvaneExtensionHost.confirmedScripts");

    static OrvaneExtensionHost &instance();

    // Asks whether the extension may run the script; answers true to run.
    using ScriptConsent = std::function<QCoro::Task<bool>(QString extensionName, QString scriptPath)>;
    void setScriptConsent(ScriptConsent consent) { m_consent = std::move(consent); }

    struct Roots {
        // None: the application-support folder cannot be determined.
        std::optional<QString> appSupport;
        QString workingDirectory;

        // The application-data folder and the process's working folder as
        // they are now.
        static Roots current();
    };
    // None: Roots::current() at each reload.
    void setRoots(std::optional<Roots> roots) { m_roots = std::move(roots); }

    // Forgets the commands of the extensions loaded before, then scans the
    // project's, the application-support and the working-folder roots.
    QCoro::Task<void> reload(std::optional<QString> projectRoot);
    const QList<OrvaneExtensionManifest> &loaded() const { return m_loaded; }
    // The message the last command left for the user, once.
    std::optional<QString> consumeLastUserMessage();
    // Forgets the user's answers (tests).
    void forgetConsentsForTest();

private:
    OrvaneExtensionHost();
    QCoro::Task<void> scanRoot(QString root, bool projectOpened, bool needsConsent);
    void registerCommands(const OrvaneExtensionManifest &manifest);
    QCoro::Task<void> executeCommand(OrvaneExtensionCommandContribution command, QString fullId,
                                     OrvaneExtensionManifest manifest);
    QCoro::Task<bool> consentTo(const OrvaneExtensionManifest &manifest, const QString &scriptPath);

    QList<OrvaneExtensionManifest> m_loaded;
    // Folders whose scripts need the user's consent.
    QSet<QString> m_consentFolders;
    QSet<QString> m_confirmed;
    std::optional<QString> _lastUserMessage;
    ScriptConsent m_consent;
    std::optional<Roots> m_roots;
};

} // namespace orvane
