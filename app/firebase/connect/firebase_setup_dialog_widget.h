/*
 * Lays out a modal form that runs a chain of asynchronous steps: sign-in check, login, tool
 * preparation, project listing and connect. The steps are QCoro coroutines that share their state
 * through the fields of one object, so a value read before a co_await may have changed by the time
 * the step resumes. Flags and optionals hold that state, apart from the widget pointers that
 * display it. Outside work goes through a shared services object, and the route is only watched,
 * not owned.
 */
#pragma once

#include "app/firebase/connect/firebase_config_model.h"
#include "app/ui/orvane_dialog_shell.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace orvane {

// Forward declarations are enough here because the header only holds pointers to these types. Code
// that calls into them needs their full headers.
class FirebaseLoginSession;
class FirebaseSetupServices;
class OrvaneButton;
class OrvaneModalRoute;
class OrvaneOptionChip;
class OrvaneShimmerText;

// The dialog's fixed inputs, set by its launcher.
struct FirebaseSetupDialogInputs {
    // The struct is an aggregate, so positional initialisation follows this order. The three
    // strings share one type, and swapping name and id would still compile.
    QString appProjectName;
    QString appProjectId;
    QString projectRoot;
    bool signInOnly = false;
    bool forceProjectPicker = false;
};

// "Connect Firebase": signs the Firebase tools in and links one app project
// to a new or an existing Firebase project. It owns no provisioning: it
// sequences the services it is given and shows their progress and failures.
// Closes with true once connected (or, sign-in only, once signed in), with
// false on Cancel; a connect that is running goes on when it is dismissed.
class FirebaseSetupDialogWidget : public OrvaneDialogShell {
    Q_OBJECT
public:
    // The command-line services take this choice as a bool named createNew, so a third mode would
    // need their signatures widened too.
    enum class LinkMode { createNew, useExisting };

    // These QString constants are built during static initialisation, so a static initialiser in
    // another source file must not count on them. The constexpr numbers below have no such limit.
    static inline const QString checkFailedMessage =
        QStringLiteral("Could not check Firebase sign-in status. Tap \u201cTry again\u201d.");
    static inline const QString unreachableMessage =
        QStringLiteral("Could not reach Firebase. Check your internet connection and tap \u201cTry again\u201d.");
    static inline const QString toolsFailedMessage =
        QStringLiteral("Could not prepare Firebase tools. Check your internet connection and tap \u201cTry again\u201d.");
    static inline const QString browserWaitStatus = QStringLiteral(
        "Finish Google sign-in in your browser. Creating the Firebase project will continue automatically.");
    // All four values are milliseconds: 45000 is 45 seconds, 180000 is three minutes, 1000 is one
    // second and 450 is a little under half a second.
    static constexpr qint64 kAuthCheckLimitMs = 45000;
    static constexpr qint64 kToolingLimitMs = 180000;
    static constexpr qint64 kRetryDelayMs = 1000;
    static constexpr qint64 kCloseDelayMs = 450;

    FirebaseSetupDialogWidget(FirebaseSetupDialogInputs inputs, std::shared_ptr<FirebaseSetupServices> services,
                              OrvaneModalRoute *route, QWidget *parent = nullptr);
    ~FirebaseSetupDialogWidget() override;

    // The controls, for the keyboard road and for tests.
    OrvaneButton *cancelButton() const { return m_cancel; }
    // The inline getters hand out the stored pointer, which is null until the widget has been
    // created. The caller does not take ownership.
    OrvaneButton *openFirebaseButton() const { return m_openFirebase; }
    OrvaneButton *continueButton() const { return m_continue; }
    OrvaneButton *signInButton() const { return m_signIn; }
    OrvaneButton *connectButton() const { return m_connectButton; }
    OrvaneButton *checkStatusLink() const { return m_checkStatus; }
    OrvaneButton *reopenLink() const { return m_reopen; }
    QLineEdit *codeField() const { return m_codeField; }
    QLineEdit *nameField() const { return m_nameField; }
    QLineEdit *idField() const { return m_idField; }
    QComboBox *projectPicker() const { return m_picker; }
    QProgressBar *progressBar() const { return m_progress; }
    OrvaneOptionChip *modeChip(LinkMode mode) const;
    // The message of the view in front, "" when none.
    QString viewMessage() const;
    QString errorText() const;
    QString percentText() const;
    // Which body shows: "checking", "connecting", "signIn" or "project".
    QString currentView() const;
    LinkMode mode() const { return _mode; }

    void setMode(LinkMode mode);
    void chooseProject(int index);

private:
    void build();
    void render();
    // The optional adds a third outcome, no result at all, beside the true and false described
    // above.
    void close(std::optional<bool> result);
    bool hasPasteSession() const;
    bool hasLoopbackSession() const;
    bool connectEnabled() const;
    QString subtitleText() const;
    // The label is a bare char pointer, so its text must outlive any later use, as a string
    // literal does.
    void startTask(QCoro::Task<void> &&task, const char *label);

    // A member coroutine keeps this as a plain pointer and does not keep the dialog alive. After a
    // resume, the dialog must still exist before a field is touched.
    QCoro::Task<void> _refreshAuthState();
    QCoro::Task<void> _startInAppLogin(bool reauth, bool isRetry = false);
    // The message is taken by value so the coroutine frame owns it; a reference could dangle once
    // the caller's string is gone.
    QCoro::Task<void> _handleLoginFailure(QString message, bool reauth);
    // The connect that waited for this sign-in resumes once; otherwise the
    // sign-in is checked again or the project step follows.
    QCoro::Task<void> _resumeConnectOr(bool checkAgain);
    QCoro::Task<void> _completeSignIn();
    QCoro::Task<void> _continueAfterSignedIn();
    QCoro::Task<void> _ensureToolingAndLoadProjects();
    QCoro::Task<void> _loadProjects();
    // Returns void rather than a task, so it cannot suspend, and the referenced arguments need to
    // live only for the call.
    void _applyLoadedFirebaseProjects(const std::optional<FirebaseLinkedProjectInfo> &linked,
                                      const QList<FirebaseProjectSummary> &projects);
    static bool _isPlaceholderFirebaseProjectId(const QString &id);
    QCoro::Task<void> _connect(bool resumedAfterLogin = false);
    void _reopenSignInPage();
    QCoro::Task<void> _openFirebaseConsole();
    QCoro::Task<void> _cancel();

    FirebaseSetupDialogInputs m_inputs;
    std::shared_ptr<FirebaseSetupServices> m_services;
    // Turns null when the route object is destroyed, so test it before use, above all after a
    // co_await.
    QPointer<OrvaneModalRoute> m_route;

    // Starts true while _signedIn starts false, so before the first answer the state reads as
    // still checking rather than as signed out.
    bool _checkingAuth = true;
    bool _signedIn = false;
    bool _preparingLogin = false;
    bool _submittingCode = false;
    bool _connecting = false;
    QString _connectStatus = QStringLiteral("Starting Firebase setup\u2026");
    double _connectProgress = 0;
    bool _loadingProjects = false;
    bool _awaitingSignIn = false;
    bool _needsReauth = false;
    bool _reconnectOnly = false;
    bool _loginInFlight = false;
    int _loginAttempts = 0;
    QString _loginStatus = QStringLiteral("Opening Firebase sign-in\u2026");
    // An empty optional means no error, which stays distinct from an error whose text is empty.
    std::optional<QString> _error;
    bool _connectAfterLogin = false;
    bool _connectResumedAfterLogin = false;
    LinkMode _mode = LinkMode::createNew;
    QList<FirebaseProjectSummary> _projects;
    bool _projectIdEdited = false;
    // Holds a copy, not an index or pointer into _projects. Replacing the list cannot leave it
    // dangling, but does not update it either.
    std::optional<FirebaseProjectSummary> _selectedProject;
    // Shared ownership lets a login step that holds its own copy keep the session alive after this
    // field is reset.
    std::shared_ptr<FirebaseLoginSession> _loginSession;
    bool m_closed = false;
    bool m_settingId = false;

    // These raw pointers delete nothing themselves. In a Qt widget tree the parent destroys its
    // children, so deleting one by hand would leave a stale pointer here.
    QWidget *m_checkingView = nullptr;
    QWidget *m_signInView = nullptr;
    QWidget *m_projectView = nullptr;
    QWidget *m_connectingView = nullptr;
    QLabel *m_signInMessage = nullptr;
    QWidget *m_signInBusy = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLineEdit *m_codeField = nullptr;
    OrvaneButton *m_reopen = nullptr;
    OrvaneButton *m_checkStatus = nullptr;
    QLabel *m_projectIntro = nullptr;
    OrvaneOptionChip *m_createChip = nullptr;
    OrvaneOptionChip *m_existingChip = nullptr;
    QWidget *m_createFields = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLineEdit *m_idField = nullptr;
    QWidget *m_existingBusy = nullptr;
    QWidget *m_emptyList = nullptr;
    QWidget *m_pickerBox = nullptr;
    QComboBox *m_picker = nullptr;
    QLabel *m_pickerHelper = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_connectStatusLabel = nullptr;
    QLabel *m_connectExplanation = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_percent = nullptr;
    OrvaneButton *m_connectReopen = nullptr;
    OrvaneButton *m_cancel = nullptr;
    OrvaneButton *m_openFirebase = nullptr;
    OrvaneShimmerText *m_connectingLabel = nullptr;
    OrvaneButton *m_continue = nullptr;
    OrvaneButton *m_signIn = nullptr;
    OrvaneButton *m_connectButton = nullptr;
};

} // namespace orvane
