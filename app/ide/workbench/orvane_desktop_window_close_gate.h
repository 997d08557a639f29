#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class AppTerminator;
class ControllerIdeSession;
class WindowManager;

// Closing the window must not lose work silently: the gate takes the
// window's close requests and the system's exit requests, asks once, then
// stops the workspace in a fixed order and ends the process.
class OrvaneDesktopWindowCloseGate : public QObject {
    Q_OBJECT
public:
    static inline const QString routeName = QStringLiteral("orvane.modal.workspace_exit");

    // What the stored interrupted prompt says about the close.
    enum class PendingPrompt { none, sent, uploading };

    struct Confirmation {
        QString title;
        QString message;
        QString confirmLabel;
        QString cancelLabel;
    };
    static Confirmation confirmationFor(PendingPrompt prompt);

    // Everything the gate reaches beyond the window; the program's steps by
    // default, tests record their own.
    struct Steps {
        std::function<QWidget *()> dialogContext;
        std::function<QCoro::Task<bool>(QWidget *, Confirmation)> confirm;
        std::function<PendingPrompt()> pendingPrompt;
        std::function<void()> keepCloudTurnOnLocalStreamDrop;
        std::function<void()> releaseQuitKeepsCloudTurn;
        std::function<QCoro::Task<void>()> letInFlightTextPromptReachTheProjectComputer;
        std::function<void()> dismissTaskProgress;
        std::function<QCoro::Task<void>()> stopWorkspaceChildProcesses;
        std::function<QCoro::Task<void>()> stopEditorLockSession;
        std::function<QCoro::Task<void>()> stopPresenceSession;
        // Runs queued "after the frame" work before the context is asked again.
        std::function<QCoro::Task<void>()> nextFrame;
    };
    static Steps appSteps();

    enum class ExitResponse { exit, cancel };

    // Fills the window's close gate and turns its close prevention on.
    // `session` holds the edits nothing writes unless the user saves
    // (auto-save off): after the close is confirmed the user chooses whether
    // they are written.
    OrvaneDesktopWindowCloseGate(WindowManager &window, Steps steps, AppTerminator &terminator,
                                 ControllerIdeSession &session, QObject *parent = nullptr);
    ~OrvaneDesktopWindowCloseGate() override;

    // The close button (or any close of the window).
    void onWindowClose();
    // The system asks the program to exit: granted once quitting was
    // confirmed; otherwise the user is asked in the background.
    ExitResponse onExitRequested();
    bool isConfirming() const { return bool(m_quitFlow); }

private:
    QCoro::Task<void> requestQuitFromUser();
    QCoro::Task<void> confirmAndQuit();
    // False when the user keeps the window for the unsaved edits.
    QCoro::Task<bool> decideUnsavedEdits(QWidget *context);
    QCoro::Task<void> terminateDesktopApp();

    QPointer<WindowManager> m_window;
    Steps m_steps;
    AppTerminator &m_terminator;
    ControllerIdeSession &m_session;
    // The running confirmation: one dialog however often the user clicks.
    std::shared_ptr<int> m_quitFlow;
};

} // namespace orvane
