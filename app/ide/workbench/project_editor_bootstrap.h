#pragma once

#include "app/ide/workbench/project_editor_bootstrap_steps.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// The one-time start of an opened project's page services: edit lock and
// presence, the assistant's file models, agent workspace, skills, built-in
// commands and extensions. The project's selection already pointed the IDE
// session at its cloud root, bound the assistant's chats and the open
// attached its version history; none of that is done twice. Every rebuild of the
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

    using Request = ProjectEditorBootstrapRequest;

    // `leaving`: the page is leaving or its leave was performed.
    ProjectEditorBootstrap(std::shared_ptr<ProjectEditorBootstrapSteps> steps, std::function<bool()> leaving,
                           QObject *parent = nullptr);

    // Called by every build of the page.
    void request(const Request &request);
    const std::optional<QString> &lastBootstrappedProjectId() const { return m_lastBootstrappedProjectId; }
    bool bootstrapQueued() const { return m_bootstrapQueued; }
    // The lock and presence sessions were stopped: the next bootstrap
    // starts them again.
    void forgetEditorLockSession() { m_editorLockSessionProjectId.reset(); }

private:
    bool leaving() const { return m_leaving && m_leaving(); }
    QCoro::Task<void> runSequence(Request request);
    QCoro::Task<bool> preloadProjectSkills(QString projectId);

    std::shared_ptr<ProjectEditorBootstrapSteps> m_steps;
    std::function<bool()> m_leaving;
    std::optional<QString> m_lastBootstrappedProjectId;
    std::optional<Request> m_queuedRequest;
    bool m_bootstrapQueued = false;
    std::optional<QString> m_editorLockSessionProjectId;
};

} // namespace orvane
