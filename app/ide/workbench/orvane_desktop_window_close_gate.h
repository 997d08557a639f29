#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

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

    // Everything the gate reaches beyond the window. The program's form
    // (AppWindowCloseSteps) reaches the assistant and the sessions; tests
    // record their own.
    class Steps {
    public:
        virtual ~Steps() = default;
        // None while the window has no place for a dialog.
        virtual QWidget *dialogContext() = 0;
        virtual QCoro::Task<bool> confirm(QWidget *context, Confirmation text) = 0;
        virtual PendingPrompt pendingPrompt() = 0;
        virtual void keepCloudTurnOnLocalStreamDrop() = 0;
        virtual void releaseQuitKeepsCloudTurn() = 0;
        virtual QCoro::Task<void> letInFlightTextPromptReachTheProjectComputer() = 0;
        virtual void dismissTaskProgress() = 0;
        virtual QCoro::Task<void> stopWorkspaceChildProcesses() = 0;
        virtual QCoro::Task<void> stopEditorLockSession() = 0;
        virtual QCoro::Task<void> stopPresenceSession() = 0;
        // Runs queued "after the frame" work before the context is asked again.
        virtual QCoro::Task<void> nextFrame() = 0;
    };

    enum class ExitResponse { exit, cancel };

    // Fills the window's close gate and turns its close prevention on.
    // `session` holds the edits nothing writes unless the user saves
    // (auto-save off): after the close is confirmed the user chooses whether
    // they are written.
    OrvaneDesktopWindowCloseGate(WindowManager &window, std::shared_ptr<Steps> steps, AppTerminator &terminator,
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
    // Shared with a quit that is ending the process: it outlives the gate.
    std::shared_ptr<Steps> m_steps;
    AppTerminator &m_terminator;
    ControllerIdeSession &m_session;
    // The running confirmation: one dialog however often the user clicks.
    std::shared_ptr<int> m_quitFlow;
};

} // namespace orvane
