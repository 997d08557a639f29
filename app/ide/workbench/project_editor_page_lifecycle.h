#pragma once

#include "app/core/clock.h"
#include "app/ide/workbench/project_editor_page_assistant.h"
#include "app/ide/workbench/project_editor_page_navigation.h"
#include "app/ide/workbench/project_editor_page_sessions.h"
#include "app/platform/app_lifecycle_helper.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AppTerminator;
class WindowManager;

// The life of the open project's page beyond what it shows: how it follows
// the application into the background and back, how leaving the workspace
// tears the project's sessions down in a fixed order, and how a confirmed
// quit saves, hands over and ends the process. It lives as long as the page
// and registers itself as the workspace's quit handler meanwhile.
class ProjectEditorPageLifecycle : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 foregroundResumeDelayMs = 900;
    static constexpr qint64 deferredDiskReloadMs = 700;
    static constexpr qint64 quitSaveFlushLimitMs = 800;
    static constexpr qint64 leaveSaveFlushLimitMs = 3000;
    static constexpr qint64 transcriptFlushLimitMs = 800;
    static constexpr qint64 quitHandoffLimitMs = 2000;
    static constexpr qint64 leaveHandoffLimitMs = 25000;
    static inline const QString leaveFailedLog = QStringLiteral("ProjectEditorView: leave teardown failed — ");

    enum class WorkspaceExitKind { leaveToDashboard, quitApp };

    // What the page follows of the IDE session's disk.
    struct DiskState {
        std::optional<QString> projectRoot;
        qint64 diskRevision = 0;
        bool diskSourceOfTruth = false;
        friend bool operator==(const DiskState &, const DiskState &) = default;
    };

    // What the page reaches beyond itself, in three parts; the program's
    // by default.
    struct Steps {
        std::shared_ptr<ProjectEditorPageNavigation> navigation;
        std::shared_ptr<ProjectEditorPageSessions> sessions;
        std::shared_ptr<ProjectEditorPageAssistant> assistant;
    };
    static Steps appSteps(QWidget *page);

    ProjectEditorPageLifecycle(Steps steps, WindowManager *window, AppTerminator &terminator,
                               QObject *parent = nullptr);
    ~ProjectEditorPageLifecycle() override;

    // Follows the application's foreground changes until destroyed.
    void observe(AppLifecycleHelper &lifecycle);
    void onLifecycleChanged(AppLifecycleState state);
    // The page's part of an exit request: granted once the quit finished or
    // was confirmed.
    bool allowsExit() const;
    // After the page's first frame: a page without a project goes.
    void startUp();
    // The IDE session notified: the disk state may have moved.
    void onDiskStateChanged(const DiskState &next);
    // The dashboard's selected project changed.
    void onSelectedProjectChanged(const std::optional<QString> &next);

    // The leave trigger (the back button): saves for at most 3 s, then
    // leaves once.
    QCoro::Task<void> handleWorkspaceExit();
    // The workspace's quit handler, run by the close gate after the user
    // confirmed quitting.
    QCoro::Task<void> quitWorkspaceAfterAppConfirm();

    bool leavingWorkspace() const { return _leavingWorkspace; }
    bool exitRequested() const { return _exitRequested; }
    bool exitFlushInProgress() const { return _exitFlushInProgress; }
    bool workspaceExitCompleted() const { return _workspaceExitCompleted; }
    bool leavePerformed() const { return _leavePerformed; }

    // The window manager's focus and blur of the program's window.
    void onWindowFocus();
    void onWindowBlur();

Q_SIGNALS:
    // The flags changed: the page rebuilds.
    void stateChanged();

private:
    // Flushes the saves for at most the limit, keeps what it could not
    // write, writes the tab snapshot, then exits.
    QCoro::Task<void> saveThenExit(WorkspaceExitKind kind, qint64 flushLimitMs);
    QCoro::Task<void> completeWorkspaceExit(WorkspaceExitKind kind);
    QCoro::Task<void> performLeaveWorkspace();
    QCoro::Task<void> performLeaveWorkspaceAsync();
    // Runs after the page is gone, so it keeps only the steps.
    static QCoro::Task<void> tearDownEditorWorkspaceAfterNavigateWith(Steps steps);
    QCoro::Task<void> quitStage();
    void suspendEditorLockSession();
    void markLeavingWorkspace();
    void scheduleForegroundResumeWork();
    void scheduleDeferredDiskFileReload();
    // While a turn still writes, the reload waits for the next tick.
    void reloadFileModelsUnlessTurnBusy();
    void step(const std::function<void()> &fn, const char *what) const;

    Steps m_steps;
    QPointer<WindowManager> m_window;
    AppTerminator &m_terminator;
    bool _leavingWorkspace = false;
    bool _exitRequested = false;
    bool _exitFlushInProgress = false;
    bool _leavePerformed = false;
    bool _workspaceExitCompleted = false;
    TimerHandle _foregroundResumeTimer;
    TimerHandle _deferredDiskReloadTimer;
    std::optional<DiskState> m_diskState;
    std::optional<QString> m_selectedProject;
    Subscription m_lifecycle;
};

} // namespace orvane
