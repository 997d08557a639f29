#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// The one-time start of an opened project's services: chat session, edit
// lock and presence, the cloud workspace source, version history, agent
// workspace, skills, built-in commands and extensions. Every rebuild of the
// page asks for it; only the first ask per project runs, after the frame.
// It belongs to the page, so after every wait it checks that the page is
// still there and not leaving before touching anything again.
class ProjectEditorBootstrap : public QObject {
    Q_OBJECT
public:
    static inline const QString preloadFailedLog = QStringLiteral("ProjectEditorView: editor preload failed");
    static inline const QString preloadFailedMessage =
        QStringLiteral("Could not open the project. Check your connection and try again.");
    static constexpr qint64 preloadFailedMessageMs = 6000;

    struct Request {
        QString projectId;
        std::optional<QString> userId;
    };

    // What the sequence reaches beyond the page; the program's by default.
    struct Steps {
        // The page is leaving or its leave was performed.
        std::function<bool()> leaving;
        std::function<void()> ensureChatSession;
        // The display name of the signed-in user's provider record, none
        // without one.
        std::function<std::optional<QString>()> providerDisplayName;
        std::function<QCoro::Task<void>(Request)> startEditorLockSession;
        std::function<QCoro::Task<void>(QString displayName, Request)> startPresenceSession;
        // The platform learns that the application handles the back action.
        std::function<QCoro::Task<void>()> claimBackAction;
        std::function<void(QString projectId)> enableCloudWorkspaceSource;
        std::function<void()> reloadDiskFileModels;
        std::function<QCoro::Task<void>(QString projectId)> attachVersionHistory;
        std::function<void()> attachAgentWorkspace;
        // Throws when the skills of the project's type could not be loaded.
        std::function<QCoro::Task<void>(QString projectId)> preloadProjectSkills;
        std::function<void(QString message, qint64 durationMs)> showSnackBar;
        std::function<void()> ensureStackInfrastructure;
        std::function<void()> registerWorkbenchCommands;
        std::function<QCoro::Task<void>()> reloadExtensions;
    };
    // `leaving` is left for the page to fill.
    static Steps appSteps(QWidget *page);

    explicit ProjectEditorBootstrap(Steps steps, QObject *parent = nullptr);

    // Called by every build of the page.
    void request(const Request &request);
    const std::optional<QString> &lastBootstrappedProjectId() const { return m_lastBootstrappedProjectId; }
    bool bootstrapQueued() const { return m_bootstrapQueued; }
    // The lock and presence sessions were stopped: the next bootstrap
    // starts them again.
    void forgetEditorLockSession() { m_editorLockSessionProjectId.reset(); }

private:
    bool leaving() const { return m_steps.leaving && m_steps.leaving(); }
    QCoro::Task<void> runSequence(Request request);
    QCoro::Task<bool> preloadProjectSkills(QString projectId);

    Steps m_steps;
    std::optional<QString> m_lastBootstrappedProjectId;
    std::optional<Request> m_queuedRequest;
    bool m_bootstrapQueued = false;
    std::optional<QString> m_editorLockSessionProjectId;
};

} // namespace orvane
