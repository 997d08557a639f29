/*
 * Runs the Connect Firebase dialog as a state machine. Coroutines for the sign-in check, browser
 * sign-in, project list and connect run change the underscore-prefixed fields and call render(),
 * which derives the view, texts and buttons from them. The constructor builds the widgets and
 * starts _refreshAuthState(); a signed-in user then goes through _continueAfterSignedIn() to the
 * project list or straight to _connect(), and close() ends the dialog. A connect that needs a
 * login returns to sign-in and then resumes. The dialog may be destroyed during an await, so
 * coroutines recheck a QPointer before using members again.
 */
#include "app/firebase/connect/firebase_setup_dialog_widget.h"

#include "app/core/after_frame.h"
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/connect/firebase_setup_services.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_login_session.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_helper.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The content widget starts empty and the six action widgets have no signal handlers yet; build()
// fills the one and connects the others. build() finds the actions by their position in this list,
// so a change of order here needs the same change there.
OrvaneDialogShellOptions firebaseSetupShellOptions(std::function<void()> onClose)
{
    OrvaneDialogShellOptions options;
    options.onClose = std::move(onClose);
    options.title = QStringLiteral("Connect Firebase");
    options.subtitle = QString();
    options.icon = QStringLiteral("local_fire_department");
    options.maxWidth = 480;
    options.scrollable = true;
    options.content = new QWidget;
    options.actions = QList<QWidget *>{
        new OrvaneButton(QStringLiteral("Cancel"), ThemeHelper::orvaneDialogCancelButtonStyle()),
        new OrvaneButton(QStringLiteral("Open Firebase"), ThemeHelper::orvaneOutlinedButtonStyle()),
        new OrvaneShimmerText(QStringLiteral("Connecting\u2026")),
        new OrvaneButton(QStringLiteral("Continue"), ThemeHelper::orvaneFilledButtonStyle()),
        new OrvaneButton(QStringLiteral("Sign in"), ThemeHelper::orvaneFilledButtonStyle()),
        new OrvaneButton(QStringLiteral("Connect"), ThemeHelper::orvaneFilledButtonStyle()),
    };
    return options;
}

// Plain text format keeps project names and command-line messages literal: a "<b>" in them shows
// as typed instead of being read as rich text.
QLabel *setupPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

OrvaneButton *setupLink(const QString &text, QWidget *parent)
{
    auto *link = new OrvaneButton(text, ThemeHelper::orvaneDialogCancelButtonStyle(), parent);
    // The caption doubles as the object name, so changing the wording also changes the name that
    // findChild() or a style sheet would match.
    link->setObjectName(text);
    return link;
}

// Adds caption, field and optional note to the column, top to bottom. A caller that must hide the
// field later asks for the caption through labelOut, because hiding the field alone would leave
// its caption standing.
QLineEdit *setupField(QVBoxLayout *column, const QString &label, const QString &hint, const QString &helper,
                      QWidget *parent, QLabel **labelOut = nullptr)
{
    QLabel *caption = setupPlainLabel(label, parent);
    if (labelOut)
        *labelOut = caption;
    column->addWidget(caption);
    auto *field = new QLineEdit(parent);
    field->setObjectName(label);
    field->setPlaceholderText(hint);
    column->addWidget(field);
    if (!helper.isEmpty()) {
        QLabel *note = setupPlainLabel(helper, parent);
        note->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
        column->addWidget(note);
    }
    return field;
}

// Resumes once the current frame has been drawn, so the connecting view
// shows before the workflow's first step.
struct SetupFrameEndAwaiter {
    // Never ready, so the coroutine always suspends, even when nothing is waiting to be drawn.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        // The callback holds a bare coroutine handle and knows nothing of the dialog, so code
        // after the co_await has to check for itself that the dialog still exists.
        AfterFrame::schedule([waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}
};

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

} // namespace

// The shell base is constructed before this class's own members, so the close callback may capture
// this but must not run until construction is over. It ignores the close button while a connect is
// running, matching the disabled button in render().
FirebaseSetupDialogWidget::FirebaseSetupDialogWidget(FirebaseSetupDialogInputs inputs,
                                                     std::shared_ptr<FirebaseSetupServices> services,
                                                     OrvaneModalRoute *route, QWidget *parent)
    : OrvaneDialogShell(firebaseSetupShellOptions([this] {
                            if (!_connecting)
                                startTask(_cancel(), "cancel");
                        }),
                        parent), m_inputs(std::move(inputs)),
      m_services(std::move(services)), m_route(route)
{
    setObjectName(QStringLiteral("FirebaseSetupDialog"));
    _mode = m_inputs.forceProjectPicker ? LinkMode::useExisting : LinkMode::createNew;
    // The fields filled below are created here with their signals already connected, so build()
    // has to come first.
    build();
    m_nameField->setText(
        FirebaseCliHelper::sanitizeGcpProjectDisplayName(m_inputs.appProjectName, m_inputs.appProjectName));
    // Filling the name has already derived an ID from the cleaned name through textChanged. This
    // sets it again from the raw project name, and m_settingId keeps the change from counting as
    // the user's own edit.
    m_settingId = true;
    m_idField->setText(
        FirebaseProjectSetupHelper::deriveFirebaseProjectId(m_inputs.appProjectName, m_inputs.appProjectId));
    m_settingId = false;
    render();
    // QCoro tasks start at once, so the check runs up to its first suspension inside this
    // constructor; the widgets and fields it uses have to be ready by now.
    startTask(_refreshAuthState(), "refreshAuthState");
}

// Suspended coroutines are not cancelled here. They keep their own reference to the services, and
// when they resume their QPointer is null and they return. m_services is used without a null
// check, so the dialog must be created with one.
FirebaseSetupDialogWidget::~FirebaseSetupDialogWidget()
{
    // A sign-in left open would keep its loopback port and browser session.
    m_services->cancelActiveLogin();
}

// Hands the task to spawn() so that a plain signal handler can start it without awaiting it. The
// label is appended to the class name to tell the tasks apart.
void FirebaseSetupDialogWidget::startTask(QCoro::Task<void> &&task, const char *label)
{
    spawn(std::move(task), QStringLiteral("FirebaseSetupDialogWidget.") + QLatin1String(label));
}

// Creates the four views as siblings in one column, with the error line below them, and leaves
// their texts and visibility to render(). The views are children of the shell's content widget,
// which owns them. The handlers are connected last, once every widget they use exists.
void FirebaseSetupDialogWidget::build()
{
    QWidget *content = options().content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_checkingView = new QWidget(content);
    auto *checking = new QHBoxLayout(m_checkingView);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->addStretch();
    checking->addWidget(new OrvaneBusyMark(16, m_checkingView));
    checking->addWidget(setupPlainLabel(QStringLiteral("Checking Firebase sign-in\u2026"), m_checkingView));
    checking->addStretch();
    column->addWidget(m_checkingView);

    m_signInView = new QWidget(content);
    auto *signIn = new QVBoxLayout(m_signInView);
    signIn->setContentsMargins(0, 0, 0, 0);
    m_signInMessage = setupPlainLabel(QString(), m_signInView);
    m_signInMessage->setObjectName(QStringLiteral("FirebaseSignInMessage"));
    signIn->addWidget(m_signInMessage);
    m_signInBusy = new OrvaneBusyMark(16, m_signInView);
    signIn->addWidget(m_signInBusy);
    // The caption is kept as well as the field, because render() shows the pair only for a sign-in
    // that needs a pasted code.
    m_codeField = setupField(signIn, QStringLiteral("Sign-in code"), QStringLiteral("Paste the code from your browser"),
                             QString(), m_signInView, &m_codeLabel);
    m_reopen = setupLink(QStringLiteral("Open sign-in page again"), m_signInView);
    signIn->addWidget(m_reopen, 0, Qt::AlignLeft);
    m_checkStatus = setupLink(QStringLiteral("Check sign-in status"), m_signInView);
    signIn->addWidget(m_checkStatus, 0, Qt::AlignLeft);
    column->addWidget(m_signInView);

    m_projectView = new QWidget(content);
    auto *project = new QVBoxLayout(m_projectView);
    project->setContentsMargins(0, 0, 0, 0);
    m_projectIntro = setupPlainLabel(QString(), m_projectView);
    project->addWidget(m_projectIntro);
    OrvaneOptionChip::Options createOptions;
    createOptions.label = QStringLiteral("Create new");
    createOptions.icon = QStringLiteral("add");
    m_createChip = new OrvaneOptionChip(createOptions, [this] { setMode(LinkMode::createNew); });
    OrvaneOptionChip::Options existingOptions;
    existingOptions.label = QStringLiteral("Use existing");
    existingOptions.icon = QStringLiteral("folder");
    m_existingChip = new OrvaneOptionChip(existingOptions, [this] { setMode(LinkMode::useExisting); });
    project->addWidget(new OrvaneOptionChipRow({m_createChip, m_existingChip}, 8, false, false, m_projectView));
    m_createFields = new QWidget(m_projectView);
    auto *create = new QVBoxLayout(m_createFields);
    create->setContentsMargins(0, 0, 0, 0);
    m_nameField = setupField(create, QStringLiteral("Firebase project name"), QStringLiteral("My App"),
                             QStringLiteral("Shown in the Firebase console"), m_createFields);
    m_idField = setupField(create, QStringLiteral("Firebase project ID"), QStringLiteral("orvane-my-app-123456"),
                           QStringLiteral("Unique identifier \u2014 auto-generated from the name, editable"),
                           m_createFields);
    project->addWidget(m_createFields);
    m_existingBusy = new OrvaneBusyMark(16, m_projectView);
    project->addWidget(m_existingBusy);
    m_emptyList = new QWidget(m_projectView);
    auto *empty = new QVBoxLayout(m_emptyList);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->addWidget(setupPlainLabel(QStringLiteral("No Firebase projects found on this account."), m_emptyList));
    OrvaneButton *refreshList = setupLink(QStringLiteral("Refresh list"), m_emptyList);
    empty->addWidget(refreshList, 0, Qt::AlignLeft);
    project->addWidget(m_emptyList);
    m_pickerBox = new QWidget(m_projectView);
    auto *picker = new QVBoxLayout(m_pickerBox);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->addWidget(setupPlainLabel(QStringLiteral("Firebase project"), m_pickerBox));
    m_picker = new QComboBox(m_pickerBox);
    // Sizes the box by a minimum of 20 characters plus icon instead of its longest entry, so a
    // long project name cannot stretch the dialog.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(20);
    picker->addWidget(m_picker);
    m_pickerHelper = setupPlainLabel(QStringLiteral("Currently linked project is selected. Choose another to switch."),
                                     m_pickerBox);
    picker->addWidget(m_pickerHelper);
    OrvaneButton *refreshProjects = setupLink(QStringLiteral("Refresh projects"), m_pickerBox);
    picker->addWidget(refreshProjects, 0, Qt::AlignLeft);
    project->addWidget(m_pickerBox);
    column->addWidget(m_projectView);

    m_connectingView = new QWidget(content);
    auto *connecting = new QVBoxLayout(m_connectingView);
    connecting->setContentsMargins(0, 0, 0, 0);
    m_connectStatusLabel = setupPlainLabel(QString(), m_connectingView);
    connecting->addWidget(m_connectStatusLabel);
    m_connectExplanation = setupPlainLabel(QString(), m_connectingView);
    connecting->addWidget(m_connectExplanation);
    m_progress = new QProgressBar(m_connectingView);
    m_progress->setTextVisible(false);
    connecting->addWidget(m_progress);
    m_percent = setupPlainLabel(QString(), m_connectingView);
    connecting->addWidget(m_percent);
    m_connectReopen = setupLink(QStringLiteral("Open sign-in page again"), m_connectingView);
    connecting->addWidget(m_connectReopen, 0, Qt::AlignLeft);
    column->addWidget(m_connectingView);

    m_error = setupPlainLabel(QString(), content);
    m_error->setObjectName(QStringLiteral("FirebaseSetupError"));
    m_error->setStyleSheet(QStringLiteral("color: #EF4444;"));
    column->addWidget(m_error);

    // Positions follow the list in firebaseSetupShellOptions(). A mismatch in type would make
    // qobject_cast return null, and the first use of that pointer below would crash.
    const QList<QWidget *> &actions = *options().actions;
    m_cancel = qobject_cast<OrvaneButton *>(actions.at(0));
    m_openFirebase = qobject_cast<OrvaneButton *>(actions.at(1));
    m_connectingLabel = qobject_cast<OrvaneShimmerText *>(actions.at(2));
    m_continue = qobject_cast<OrvaneButton *>(actions.at(3));
    m_signIn = qobject_cast<OrvaneButton *>(actions.at(4));
    m_connectButton = qobject_cast<OrvaneButton *>(actions.at(5));

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { startTask(_cancel(), "cancel"); });
    connect(m_openFirebase, &QAbstractButton::clicked, this, [this] { startTask(_openFirebaseConsole(), "console"); });
    connect(m_continue, &QAbstractButton::clicked, this, [this] { startTask(_completeSignIn(), "completeSignIn"); });
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] {
        // Return in the field emits this signal whatever the button's state, so the button's own
        // conditions are repeated here; otherwise an empty code, or the same code twice, could be
        // submitted.
        if (m_continue->isVisible() && m_continue->isEnabled())
            startTask(_completeSignIn(), "completeSignIn");
    });
    // Typing changes no state field, but Continue is enabled from the field's text, so a render is
    // still needed.
    connect(m_codeField, &QLineEdit::textChanged, this, [this] { render(); });
    // The flag is read at the click, not when the handler is connected, so it reflects the latest
    // sign-in check.
    connect(m_signIn, &QAbstractButton::clicked, this,
            [this] { startTask(_startInAppLogin(_needsReauth), "startInAppLogin"); });
    connect(m_connectButton, &QAbstractButton::clicked, this, [this] { startTask(_connect(), "connect"); });
    connect(m_checkStatus, &QAbstractButton::clicked, this, [this] { startTask(_refreshAuthState(), "refreshAuthState"); });
    connect(m_reopen, &QAbstractButton::clicked, this, [this] { _reopenSignInPage(); });
    connect(m_connectReopen, &QAbstractButton::clicked, this, [this] { _reopenSignInPage(); });
    connect(refreshList, &QAbstractButton::clicked, this, [this] { startTask(_loadProjects(), "loadProjects"); });
    connect(refreshProjects, &QAbstractButton::clicked, this, [this] { startTask(_loadProjects(), "loadProjects"); });
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString &name) {
        // The ID follows the name until the user edits the ID by hand; after that, renaming leaves
        // it alone. The m_settingId bracket tells the ID field's handler that this change comes
        // from code, since setText() emits textChanged just as typing does.
        if (!_projectIdEdited) {
            m_settingId = true;
            m_idField->setText(FirebaseProjectSetupHelper::deriveFirebaseProjectId(name, m_inputs.appProjectId));
            m_settingId = false;
        }
        render();
    });
    connect(m_idField, &QLineEdit::textChanged, this, [this] {
        // Once set, _projectIdEdited is not cleared again in this code, so emptying the ID field
        // does not bring back the automatic ID.
        if (!m_settingId)
            _projectIdEdited = true;
        render();
    });
    // activated fires for a choice by the user and not for setCurrentIndex(), so refilling the box
    // in render() does not come back here and overwrite the selection.
    connect(m_picker, &QComboBox::activated, this, [this](int index) { chooseProject(index); });
}

OrvaneOptionChip *FirebaseSetupDialogWidget::modeChip(LinkMode mode) const
{
    return mode == LinkMode::createNew ? m_createChip : m_existingChip;
}

void FirebaseSetupDialogWidget::setMode(LinkMode mode)
{
    _mode = mode;
    // An error from the other mode, such as a missing project ID, would make no sense after the
    // switch.
    _error.reset();
    render();
}

void FirebaseSetupDialogWidget::chooseProject(int index)
{
    // Box entries are added in the order of _projects, so the index fits both. Out-of-range
    // values, including the -1 for no selection, are ignored.
    if (index < 0 || index >= _projects.size())
        return;
    _selectedProject = _projects.at(index);
    render();
}

// A redirect URI marks a session that the browser finishes by itself; one without it needs the
// user to paste a code. With no session, both this and hasPasteSession() are false.
bool FirebaseSetupDialogWidget::hasLoopbackSession() const { return _loginSession && _loginSession->redirectUri; }

bool FirebaseSetupDialogWidget::hasPasteSession() const { return _loginSession && !_loginSession->redirectUri; }

// Any running step blocks Connect, so a second run cannot start beside the first. Otherwise
// creating needs a name and an ID that are not blank, and linking needs a selected project; the
// ID's format is not checked here.
bool FirebaseSetupDialogWidget::connectEnabled() const
{
    if (_connecting || _preparingLogin || _submittingCode || _connectAfterLogin)
        return false;
    if (_mode == LinkMode::createNew)
        return !m_nameField->text().trimmed().isEmpty() && !m_idField->text().trimmed().isEmpty();
    return _selectedProject.has_value();
}

// The first match wins: an expired login matters more than a reconnect, and a reconnect more than
// the forced picker.
QString FirebaseSetupDialogWidget::subtitleText() const
{
    const QString name = quoted(m_inputs.appProjectName);
    if (_needsReauth)
        return QStringLiteral("Sign in again to keep ") + name + QStringLiteral(" connected.");
    if (_reconnectOnly)
        return QStringLiteral("Reconnecting ") + name + QStringLiteral(" to its linked Firebase project.");
    if (m_inputs.forceProjectPicker)
        return QStringLiteral("Choose a Firebase project for ") + name + QStringLiteral(".");
    return QStringLiteral("Link ") + name + QStringLiteral(" to a Firebase / GCP project.");
}

// The order decides when several flags are set. The check hides everything else, so code that
// wants to show the connecting view must clear _checkingAuth first. Connecting comes before the
// sign-in test because a connect waiting for a new login has _signedIn false and must still show
// its progress.
QString FirebaseSetupDialogWidget::currentView() const
{
    if (_checkingAuth)
        return QStringLiteral("checking");
    if (_connecting || _connectAfterLogin)
        return QStringLiteral("connecting");
    return _signedIn ? QStringLiteral("project") : QStringLiteral("signIn");
}

// Reads the labels themselves, so the answer is the text of the last render() and not of state
// changed since.
QString FirebaseSetupDialogWidget::viewMessage() const
{
    const QString view = currentView();
    if (view == QLatin1String("signIn"))
        return m_signInMessage->text();
    if (view == QLatin1String("connecting"))
        return m_connectStatusLabel->text();
    if (view == QLatin1String("project"))
        return m_projectIntro->text();
    return QStringLiteral("Checking Firebase sign-in\u2026");
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// dialog as a whole is not on screen, and the error would then be lost.
QString FirebaseSetupDialogWidget::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

QString FirebaseSetupDialogWidget::percentText() const { return m_percent->text(); }

// Recomputes the whole dialog from the state fields and is cheap enough to call after any change.
// It starts no work and leaves the state fields alone, so callers set all their fields first and
// render once; a field changed without a render stays unseen.
void FirebaseSetupDialogWidget::render()
{
    if (titleLabel())
        titleLabel()->setText(_needsReauth ? QStringLiteral("Firebase token expired") : QStringLiteral("Connect Firebase"));
    if (subtitleLabel()) {
        // The subtitle contains the project's name, which must not be read as markup.
        subtitleLabel()->setTextFormat(Qt::PlainText);
        subtitleLabel()->setText(subtitleText());
    }
    if (closeButton())
        closeButton()->setButtonEnabled(!_connecting);

    const QString view = currentView();
    m_checkingView->setVisible(view == QLatin1String("checking"));
    m_signInView->setVisible(view == QLatin1String("signIn"));
    m_projectView->setVisible(view == QLatin1String("project"));
    m_connectingView->setVisible(view == QLatin1String("connecting"));
    m_error->setText(_error.value_or(QString()));
    // The checking and connecting views show no error, so a step that fails must also leave those
    // views for its message to be seen.
    m_error->setVisible(_error && (view == QLatin1String("signIn") || view == QLatin1String("project")));

    // Sign-in view.
    QString message;
    // The order matters: tool preparation hides any session text, then comes the browser-only
    // session, then the cases without a session. What remains for the last branch is a session
    // waiting for a pasted code.
    if (_preparingLogin)
        message = _loginStatus;
    else if (hasLoopbackSession())
        message = QStringLiteral(
            "Finish Google sign-in in your browser. Orvane will continue automatically \u2014 nothing to paste.");
    else if (!_loginSession && !m_services->loginConfigured())
        message = FirebaseCliHelper::loginNotConfiguredMessage;
    else if (!_loginSession)
        message = _needsReauth
                      ? QStringLiteral("Your Firebase login token expired. Sign in again to continue.")
                      : QStringLiteral(
                            "You are not signed in to Firebase. Sign in with Google to create or link a project.");
    else
        message = QStringLiteral(
            "We opened Firebase sign-in in your browser. Sign in with Google, then paste the code here.");
    m_signInMessage->setText(message);
    m_signInBusy->setVisible(_preparingLogin || hasLoopbackSession());
    const bool paste = hasPasteSession();
    m_codeLabel->setVisible(paste);
    m_codeField->setVisible(paste);
    m_reopen->setVisible(!_preparingLogin && _loginSession);
    // Offered only after something went wrong and no sign-in page is open, where a fresh check may
    // be enough without another login.
    m_checkStatus->setVisible(!_preparingLogin && !_loginSession && _error);

    // Project view.
    m_projectIntro->setText(m_inputs.forceProjectPicker
                                ? QStringLiteral("Pick a different Firebase project or create a new one.")
                                : QStringLiteral("Signed in. Create a new Firebase project or use one from this account."));
    m_createChip->setSelected(_mode == LinkMode::createNew);
    m_existingChip->setSelected(_mode == LinkMode::useExisting);
    const bool existing = _mode == LinkMode::useExisting;
    m_createFields->setVisible(!existing);
    m_existingBusy->setVisible(existing && _loadingProjects);
    // The list, the busy mark and the empty note exclude one another, so an empty _projects is not
    // reported as "none found" while a load is still running.
    m_emptyList->setVisible(existing && !_loadingProjects && _projects.isEmpty());
    m_pickerBox->setVisible(existing && !_loadingProjects && !_projects.isEmpty());
    m_pickerHelper->setVisible(m_inputs.forceProjectPicker);
    const QString selectedId = _selectedProject ? _selectedProject->projectId : QStringLiteral("none");
    // The object name serves as a key for the box's contents: three projects with "abc" selected
    // give "firebase-project-3-abc". The box is refilled only when the key changes, so renders
    // caused by typing or progress do not rebuild it.
    const QString identity = QStringLiteral("firebase-project-") + QString::number(_projects.size()) +
                             QLatin1Char('-') + selectedId;
    if (m_picker->objectName() != identity) {
        m_picker->setObjectName(identity);
        m_picker->clear();
        for (const FirebaseProjectSummary &summary : _projects)
            m_picker->addItem(summary.toString());
        // indexOf() gives -1 when the selection is not in the list, which leaves the box without a
        // current entry.
        m_picker->setCurrentIndex(_selectedProject ? _projects.indexOf(*_selectedProject) : -1);
    }

    // Connecting view.
    m_connectStatusLabel->setText(_connectStatus);
    if (_connectAfterLogin)
        m_connectExplanation->setText(QStringLiteral(
            "Sign in with Google in the browser tab. Orvane will continue creating the project automatically \u2014 "
            "nothing to paste."));
    else if (_mode == LinkMode::createNew)
        m_connectExplanation->setText(
            QStringLiteral("Provisioning Firebase, configuring FlutterFire, and seeding Remote Config."));
    else if (_reconnectOnly)
        m_connectExplanation->setText(
            QStringLiteral("Keeping your linked project. Storage, Auth, and other services stay as they are."));
    else
        m_connectExplanation->setText(QStringLiteral("Configuring FlutterFire and seeding Remote Config."));
    // The bar has 1000 steps and the label whole percents: 0.05 gives 50 and "5%", while 1.2 is
    // held at 1000 and "100%".
    const double fraction = std::clamp(_connectProgress, 0.0, 1.0);
    if (_connectAfterLogin) {
        // A range of 0 to 0 turns the bar into a busy indicator, as there is no telling how long
        // the user will take in the browser.
        m_progress->setRange(0, 0);
        m_percent->setText(QStringLiteral("Waiting for browser\u2026"));
    } else {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(std::lround(fraction * 1000)));
        const long percent = std::clamp(std::lround(_connectProgress * 100), 0L, 100L);
        m_percent->setText(QString::number(percent) + QLatin1Char('%'));
    }
    m_connectReopen->setVisible(_connectAfterLogin && _loginSession);

    // Actions, left to right; the first shown of the last four is primary.
    m_cancel->setEnabled(!_connecting);
    m_openFirebase->setVisible(_signedIn && !_connecting && !_connectAfterLogin);
    m_connectingLabel->setVisible(_connecting || _connectAfterLogin);
    m_continue->setVisible(!_signedIn && paste);
    m_continue->setText(_submittingCode ? QStringLiteral("Signing in\u2026") : QStringLiteral("Continue"));
    // The button is disabled while a code is being submitted, so the same code is not sent twice.
    m_continue->setEnabled(!_submittingCode && !m_codeField->text().trimmed().isEmpty());
    // Sign in and Continue are never shown together: an open paste session leaves only Continue
    // for a signed-out user.
    m_signIn->setVisible(!_signedIn && !_checkingAuth && !paste);
    m_signIn->setText(_preparingLogin || _submittingCode ? QStringLiteral("Preparing\u2026")
                      : _needsReauth                     ? QStringLiteral("Sign in again")
                                                         : QStringLiteral("Sign in"));
    m_signIn->setEnabled(!_preparingLogin && !_submittingCode && m_services->loginConfigured());
    m_connectButton->setVisible(_signedIn);
    m_connectButton->setEnabled(connectEnabled());
    // The loop gives the filled style to the first button not hidden, in the listed order, and
    // outlines the rest. When Continue is hidden and Sign in is shown, Sign in takes it.
    // isHidden() is used so that this also works before the dialog is on screen.
    bool primaryTaken = false;
    for (OrvaneButton *button : {m_continue, m_signIn, m_connectButton}) {
        const bool primary = !primaryTaken && !button->isHidden();
        primaryTaken = primaryTaken || primary;
        button->setButtonStyle(primary ? ThemeHelper::orvaneFilledButtonStyle()
                                       : ThemeHelper::orvaneOutlinedButtonStyle());
    }
    // Switching views changes the preferred size, so the surrounding layout is told to ask for it
    // again.
    updateGeometry();
}

// Only the first call counts: if the user cancels during another step, a later success cannot pop
// the route a second time. An empty result pops without a value, which the launcher reads as no
// answer.
void FirebaseSetupDialogWidget::close(std::optional<bool> result)
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_route) {
        if (result)
            m_route->pop(QVariant(*result));
        else
            m_route->pop();
    }
}

// Restarts the sign-in state from scratch and then decides what comes next: the sign-in view, the
// project steps, or closing when only a sign-in was asked for. It is used for the first check, for
// the "Check sign-in status" link, and after the CLI reports an existing login.
QCoro::Task<void> FirebaseSetupDialogWidget::_refreshAuthState()
{
    // The QPointer turns null if the dialog is deleted during an await, and the local shared_ptr
    // keeps the services alive until this coroutine ends. After an await, self has to be tested
    // before any member is read.
    QPointer<FirebaseSetupDialogWidget> self(this);
    std::shared_ptr<FirebaseSetupServices> services = m_services;
    _checkingAuth = true;
    _error.reset();
    _awaitingSignIn = false;
    _needsReauth = false;
    // Cleared together with the session, because _startInAppLogin() refuses to run while a login
    // counts as in flight.
    _loginInFlight = false;
    _loginSession.reset();
    render();
    services->cancelActiveLogin();
    try {
        // Without stored credentials the answer is already known, so the CLI is not asked and its
        // time limit does not apply.
        QCoro::Task<bool> storedCheck = services->hasStoredFirebaseCredentials();
        const bool stored = co_await std::move(storedCheck);
        if (!self)
            co_return;
        if (!stored) {
            _signedIn = false;
            _needsReauth = false;
            _checkingAuth = false;
            render();
            co_return;
        }
        QCoro::Task<FirebaseCliAuthState> asking = services->authState();
        // The CLI may take long to answer; after kAuthCheckLimitMs the result is empty and the
        // dialog moves on instead of staying in the checking view.
        QCoro::Task<std::optional<FirebaseCliAuthState>> limited = waitAtMost(std::move(asking), kAuthCheckLimitMs);
        const std::optional<FirebaseCliAuthState> answered = co_await std::move(limited);
        if (!self)
            co_return;
        if (!answered && m_inputs.signInOnly) {
            // Counting a silent check as signed in would close this dialog
            // with success although nothing was signed in.
            _signedIn = false;
            _checkingAuth = false;
            _error = checkFailedMessage;
            render();
            co_return;
        }
        // In the full dialog a check that timed out counts as signed in. If the login is in fact
        // gone, _connect() recognizes the login error and sends the user to sign in then.
        const FirebaseCliAuthState state = answered.value_or(FirebaseCliAuthState::authenticated);
        if (state == FirebaseCliAuthState::authenticated && m_inputs.signInOnly) {
            _signedIn = true;
            _needsReauth = false;
            _checkingAuth = false;
            render();
            // The login is stored before closing, so the caller gets true only after this step has
            // finished.
            QCoro::Task<void> persisting = services->persistLoginToVault();
            co_await std::move(persisting);
            if (self)
                close(true);
            co_return;
        }
        if (state == FirebaseCliAuthState::authenticated) {
            _signedIn = true;
            _needsReauth = false;
            render();
            // _checkingAuth stays true on purpose, so the checking view remains until the
            // follow-up knows whether to reconnect or to show the projects. The block after the
            // await clears it if the follow-up returned without doing so.
            QCoro::Task<void> continuing = _continueAfterSignedIn();
            co_await std::move(continuing);
            if (self && _checkingAuth) {
                _checkingAuth = false;
                render();
            }
            co_return;
        }
        _signedIn = false;
        _needsReauth = state == FirebaseCliAuthState::needsReauth;
        _checkingAuth = false;
        render();
        // Here credentials exist but no longer work. Since signing in is this form's whole
        // purpose, the login starts without waiting for a click; the full dialog leaves that to
        // the user.
        if (m_inputs.signInOnly && services->loginConfigured()) {
            QCoro::Task<void> starting = _startInAppLogin(_needsReauth);
            co_await std::move(starting);
        }
    } catch (const std::exception &error) {
        // Exceptions from the follow-up steps awaited inside the try arrive here too, not just
        // those of the check itself.
        log(QStringLiteral("FirebaseSetupDialogWidget: sign-in check failed \u2014 ") + QString::fromUtf8(error.what()));
        if (!self)
            co_return;
        _checkingAuth = false;
        _error = checkFailedMessage;
        render();
    }
}

// Prepares the tools, begins a login session and opens its page, and leaves the rest to
// _completeSignIn(). While _connectAfterLogin is set, the same statuses also go to the connecting
// view, which is the one on screen then. isRetry keeps the failure count that a fresh start sets
// to 0.
QCoro::Task<void> FirebaseSetupDialogWidget::_startInAppLogin(bool reauth, bool isRetry)
{
    // Only one login runs at a time. A caller that wants another after a failure or a lost login
    // must clear these flags first, or this returns without doing anything.
    if (_loginInFlight || _signedIn)
        co_return;
    QPointer<FirebaseSetupDialogWidget> self(this);
    std::shared_ptr<FirebaseSetupServices> services = m_services;
    _loginInFlight = true;
    if (!isRetry)
        _loginAttempts = 0;
    _preparingLogin = true;
    _loginStatus = QStringLiteral("Preparing Firebase tools\u2026");
    _error.reset();
    _awaitingSignIn = false;
    render();

    // The callback captures the QPointer and not this, because the tools may still report a status
    // after the dialog is gone.
    auto onStatus = [self](const QString &status) {
        if (!self)
            return;
        self->_loginStatus = status;
        if (self->_connectAfterLogin)
            self->_connectStatus = status;
        self->render();
    };
    QCoro::Task<bool> preparing = services->prepareLoginTooling(onStatus);
    QCoro::Task<std::optional<bool>> limited = waitAtMost(std::move(preparing), kToolingLimitMs);
    // A timeout leaves this empty, an exception sets it to false and a failed preparation returns
    // false; value_or(false) below treats the three alike.
    std::optional<bool> prepared;
    try {
        prepared = co_await std::move(limited);
    } catch (const std::exception &) {
        prepared = false;
    }
    if (!self)
        co_return;
    if (!prepared.value_or(false)) {
        _preparingLogin = false;
        _loginInFlight = false;
        // Dropping the connect flags as well brings back the sign-in view; the connecting view
        // would hide the error set here.
        _connecting = false;
        _connectAfterLogin = false;
        _error = unreachableMessage;
        render();
        co_return;
    }
    const QString opening = _needsReauth ? QStringLiteral("Refreshing Firebase sign-in\u2026")
                                         : QStringLiteral("Opening Firebase sign-in\u2026");
    _loginStatus = opening;
    if (_connectAfterLogin)
        _connectStatus = opening;
    render();

    std::shared_ptr<FirebaseLoginSession> session;
    // co_await is not allowed inside a catch block, so the handler only stores the message and the
    // awaiting steps follow after it. The substitute text keeps an exception with an empty message
    // recognizable as a failure.
    QString failure;
    try {
        QCoro::Task<std::shared_ptr<FirebaseLoginSession>> beginning = services->beginLogin(reauth);
        session = co_await std::move(beginning);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
        if (failure.isEmpty())
            failure = QStringLiteral("Sign-in failed.");
    }
    if (!self)
        co_return;
    if (!failure.isEmpty() || !session) {
        // The CLI refusing because a login exists is no failure: a waiting connect resumes, and
        // otherwise the state is checked again.
        if (failure.contains(QLatin1String("Already logged in"))) {
            _preparingLogin = false;
            render();
            QCoro::Task<void> going = _resumeConnectOr(true);
            co_await std::move(going);
            co_return;
        }
        QCoro::Task<void> failing = _handleLoginFailure(FirebaseCliHelper::friendlyCliError(failure), reauth);
        co_await std::move(failing);
        co_return;
    }
    // Strict parsing and the https test keep a malformed address or another scheme from being
    // passed to the browser.
    const QUrl address(session->authorizeUrl, QUrl::StrictMode);
    if (address.isValid() && address.scheme() == QLatin1String("https"))
        services->openInBrowser(address);
    _loginSession = session;
    _awaitingSignIn = true;
    _preparingLogin = false;
    // A session that opened ends the series of failures, so the next problem gets its automatic
    // retry again.
    _loginAttempts = 0;
    if (_connectAfterLogin)
        _connectStatus = browserWaitStatus;
    render();
    // A browser-only session needs no input, so waiting for its end starts right away. A paste
    // session waits for Continue or the Return key instead.
    if (session->redirectUri)
        startTask(_completeSignIn(), "completeSignIn");
}

// Picks up where the login interrupted the user. A connect that was waiting is run again with the
// mode, name and ID still held by the dialog. Without one, checkAgain chooses between a new check,
// when the login was only reported by the CLI, and moving on directly after a confirmed login.
QCoro::Task<void> FirebaseSetupDialogWidget::_resumeConnectOr(bool checkAgain)
{
    if (_connectAfterLogin) {
        _connectAfterLogin = false;
        // Marks that this connect has already used its one automatic sign-in, which _connect()
        // consults if the login is rejected again.
        _connectResumedAfterLogin = true;
        QCoro::Task<void> resuming = _connect(true);
        co_await std::move(resuming);
        co_return;
    }
    QCoro::Task<void> next = checkAgain ? _refreshAuthState() : _continueAfterSignedIn();
    co_await std::move(next);
}

// Allows one automatic retry: the first failure raises the count to 1, waits kRetryDelayMs and
// starts again with isRetry set; the second raises it to 2 and shows the message.
QCoro::Task<void> FirebaseSetupDialogWidget::_handleLoginFailure(QString message, bool reauth)
{
    QPointer<FirebaseSetupDialogWidget> self(this);
    _loginAttempts += 1;
    if (_loginAttempts >= 2) {
        _preparingLogin = false;
        _loginInFlight = false;
        _connecting = false;
        _connectAfterLogin = false;
        _error = message;
        render();
        co_return;
    }
    // Must be cleared before the retry, which would otherwise return at its own in-flight test.
    // _preparingLogin stays true meanwhile, so the sign-in button remains disabled during the
    // pause.
    _loginInFlight = false;
    _preparingLogin = true;
    _error.reset();
    render();
    QCoro::Task<void> waiting = Clock::delay(kRetryDelayMs);
    co_await std::move(waiting);
    if (!self)
        co_return;
    QCoro::Task<void> retrying = _startInAppLogin(reauth, true);
    co_await std::move(retrying);
}

// Finishes either kind of session. A browser session is awaited with an empty code and leaves the
// view as it is; a paste session sends the trimmed field and shows "Signing in…" meanwhile.
// Success stores the login and resumes the interrupted work.
QCoro::Task<void> FirebaseSetupDialogWidget::_completeSignIn()
{
    if (!_loginSession)
        co_return;
    QPointer<FirebaseSetupDialogWidget> self(this);
    std::shared_ptr<FirebaseSetupServices> services = m_services;
    // A local reference keeps the session alive during the await even if _refreshAuthState()
    // resets the member in the meantime.
    std::shared_ptr<FirebaseLoginSession> session = _loginSession;
    const bool loopback = session->redirectUri.has_value();
    QString code;
    if (!loopback) {
        _submittingCode = true;
        _error.reset();
        code = m_codeField->text().trimmed();
        render();
    }
    bool signedIn = false;
    // An exception counts as an unfinished sign-in: its text goes to the log, and the user gets
    // the same message as for a plain false.
    try {
        QCoro::Task<bool> completing = services->completeLogin(code, session);
        signedIn = co_await std::move(completing);
    } catch (const std::exception &error) {
        log(QStringLiteral("FirebaseSetupDialogWidget: sign-in did not complete \u2014 ") +
            QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    _submittingCode = false;
    _awaitingSignIn = false;
    // The session is used up whatever the result; dropping it hides the code field and the link to
    // its page.
    _loginSession.reset();
    if (signedIn) {
        _signedIn = true;
        _needsReauth = false;
        _checkingAuth = false;
        _loginInFlight = false;
        m_codeField->clear();
        render();
        // Storing comes before both the close and the resumed connect, so neither goes ahead until
        // the login has been handed to the vault.
        QCoro::Task<void> persisting = services->persistLoginToVault();
        co_await std::move(persisting);
        if (!self)
            co_return;
        if (m_inputs.signInOnly) {
            close(true);
            co_return;
        }
        QCoro::Task<void> going = _resumeConnectOr(false);
        co_await std::move(going);
        co_return;
    }
    _error = loopback ? QStringLiteral("Sign-in didn\u2019t finish in the browser. Tap Sign in to try again.")
                      : QStringLiteral("That code didn\u2019t work. Opening a fresh sign-in page\u2026");
    // These flags are cleared so that the sign-in view and its error appear, and so that the fresh
    // start below is not turned away as already in flight.
    _loginInFlight = false;
    _connecting = false;
    _connectAfterLogin = false;
    render();
    if (!loopback) {
        // A refused code gets a new page at once, while a failed browser sign-in waits for a
        // click; opening tabs without the user asking could otherwise repeat itself.
        QCoro::Task<void> fresh = _startInAppLogin(_needsReauth);
        co_await std::move(fresh);
        // A fresh start clears the error line; the refused code stays said.
        if (self && !_error) {
            _error = QStringLiteral("That code didn\u2019t work. Opening a fresh sign-in page\u2026");
            render();
        }
    }
}

// Decides between reconnecting a linked project without questions and showing the choice. The
// automatic route needs a real linked ID, no forced picker and a yes from willReconnectOnly();
// everything else ends in loading the project list.
QCoro::Task<void> FirebaseSetupDialogWidget::_continueAfterSignedIn()
{
    QPointer<FirebaseSetupDialogWidget> self(this);
    std::shared_ptr<FirebaseSetupServices> services = m_services;
    // Started without waiting, so the project lookup is not held up by it.
    spawn(services->ensureGcloudAvailable(), QStringLiteral("FirebaseSetupDialogWidget.ensureGcloudAvailable"));
    QCoro::Task<std::optional<FirebaseLinkedProjectInfo>> resolving =
        services->resolveLinkedFirebaseProject(m_inputs.projectRoot, m_inputs.appProjectId);
    const std::optional<FirebaseLinkedProjectInfo> linked = co_await std::move(resolving);
    if (!self)
        co_return;
    const QString linkedId = linked ? linked->projectId.trimmed() : QString();
    const QString linkedName = linked ? linked->displayName.value_or(QString()).trimmed() : QString();
    if (!linkedId.isEmpty() && !_isPlaceholderFirebaseProjectId(linkedId)) {
        // The linked project is selected even before the list is loaded, and takes the app's name
        // when it has no display name of its own.
        _selectedProject = FirebaseProjectSummary{linkedId, linkedName.isEmpty() ? m_inputs.appProjectName : linkedName};
        if (m_inputs.forceProjectPicker)
            _mode = LinkMode::useExisting;
        if (!m_inputs.forceProjectPicker) {
            QCoro::Task<bool> asking = services->willReconnectOnly(false, linkedId, m_inputs.appProjectId);
            const bool reconnect = co_await std::move(asking);
            if (!self)
                co_return;
            if (reconnect) {
                // The check flag must go before the connecting view can show, as currentView()
                // tests it first. useExisting makes _connect() take its ID from the selected
                // project and not from the create fields.
                _checkingAuth = false;
                _mode = LinkMode::useExisting;
                _connecting = true;
                _reconnectOnly = true;
                _error.reset();
                _connectStatus = QStringLiteral("Refreshing Firebase connection\u2026");
                _connectProgress = 0.05;
                render();
                SetupFrameEndAwaiter frameEnd;
                co_await frameEnd;
                if (!self)
                    co_return;
                QCoro::Task<void> connecting = _connect();
                co_await std::move(connecting);
                co_return;
            }
        }
    }
    _checkingAuth = false;
    render();
    QCoro::Task<void> loading = _ensureToolingAndLoadProjects();
    co_await std::move(loading);
}

// Makes sure the CLI is there before listing. The busy mark is turned on only when it has to be
// made available, which may take a while; _loadProjects() turns it on again for itself.
QCoro::Task<void> FirebaseSetupDialogWidget::_ensureToolingAndLoadProjects()
{
    QPointer<FirebaseSetupDialogWidget> self(this);
    std::shared_ptr<FirebaseSetupServices> services = m_services;
    QCoro::Task<bool> asking = services->isToolingReady();
    const bool ready = co_await std::move(asking);
    if (!self)
        co_return;
    if (!ready) {
        _loadingProjects = true;
        _error.reset();
        render();
        QCoro::Task<bool> ensuring = services->ensureFirebaseCliAvailable();
        const bool available = co_await std::move(ensuring);
        if (!self)
            co_return;
        if (!available) {
            _loadingProjects = false;
            _error = toolsFailedMessage;
            render();
            co_return;
        }
    }
    QCoro::Task<void> loading = _loadProjects();
    co_await std::move(loading);
}

// Fetches the account's projects and then the linked one, and applies both in one step, so the
// picker is not drawn with a list that lacks the linked project. It clears the error line first,
// which callers that want to keep a message must allow for.
QCoro::Task<void> FirebaseSetupDialogWidget::_loadProjects()
{
    QPointer<FirebaseSetupDialogWidget> self(this);
    std::shared_ptr<FirebaseSetupServices> services = m_services;
    _loadingProjects = true;
    _error.reset();
    render();
    QCoro::Task<QList<FirebaseProjectSummary>> listing = services->listProjects();
    const QList<FirebaseProjectSummary> projects = co_await std::move(listing);
    if (!self)
        co_return;
    QCoro::Task<std::optional<FirebaseLinkedProjectInfo>> resolving =
        services->resolveLinkedFirebaseProject(m_inputs.projectRoot, m_inputs.appProjectId);
    const std::optional<FirebaseLinkedProjectInfo> linked = co_await std::move(resolving);
    if (!self)
        co_return;
    _loadingProjects = false;
    _applyLoadedFirebaseProjects(linked, projects);
    render();
}

// Recognizes IDs that were never filled in: " Your-Project " matches after trimming and without
// regard to case, and so does a blank one. Such an ID must not be preselected or reconnected.
bool FirebaseSetupDialogWidget::_isPlaceholderFirebaseProjectId(const QString &id)
{
    const QString trimmed = id.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("YOUR_PROJECT_ID") ||
           trimmed.compare(QLatin1String("your-project"), Qt::CaseInsensitive) == 0 ||
           trimmed.compare(QLatin1String("YOUR_PROJECT_ID"), Qt::CaseInsensitive) == 0;
}

// Reconciles the fetched list with the selection. The linked project comes first, then the
// previous choice, then the first entry of the list.
void FirebaseSetupDialogWidget::_applyLoadedFirebaseProjects(const std::optional<FirebaseLinkedProjectInfo> &linked,
                                                             const QList<FirebaseProjectSummary> &projects)
{
    _projects = projects;
    if (projects.isEmpty()) {
        // An empty list may also hide a project that is known to be linked, so a selection with an
        // ID is kept and only one with a blank ID is dropped.
        if (_selectedProject && _selectedProject->projectId.trimmed().isEmpty())
            _selectedProject.reset();
        return;
    }
    const QString linkedId = linked ? linked->projectId.trimmed() : QString();
    const QString preferred = !linkedId.isEmpty() ? linkedId
                              : _selectedProject  ? _selectedProject->projectId.trimmed()
                                                  : QString();
    if (!preferred.isEmpty() && !_isPlaceholderFirebaseProjectId(preferred)) {
        if (m_inputs.forceProjectPicker)
            _mode = LinkMode::useExisting;
        std::optional<FirebaseProjectSummary> listed;
        for (const FirebaseProjectSummary &project : projects) {
            if (project.projectId == preferred) {
                listed = project;
                break;
            }
        }
        // The listed entry replaces the provisional one, so the name now comes from the account
        // and not from the app.
        if (listed) {
            _selectedProject = listed;
            return;
        }
        if (!_selectedProject || _selectedProject->projectId != preferred) {
            const QString name = linked ? linked->displayName.value_or(QString()).trimmed() : QString();
            _selectedProject = FirebaseProjectSummary{preferred, name.isEmpty() ? m_inputs.appProjectName : name};
        }
        // A preferred project missing from the list is put in front so the picker can show it:
        // with "app-7" linked and a, b listed, the picker holds app-7, a, b.
        _projects.prepend(*_selectedProject);
        return;
    }
    if (!_selectedProject || _isPlaceholderFirebaseProjectId(_selectedProject->projectId))
        _selectedProject = projects.first();
}

// Validates the choice, runs the connect workflow and handles its outcome: closing on success, a
// new sign-in when the login was rejected, or an error. resumedAfterLogin is true only when called
// from _resumeConnectOr(), and it keeps the mark that a sign-in has already been tried for this
// run.
QCoro::Task<void> FirebaseSetupDialogWidget::_connect(bool resumedAfterLogin)
{
    QPointer<FirebaseSetupDialogWidget> self(this);
    std::shared_ptr<FirebaseSetupServices> services = m_services;
    if (!resumedAfterLogin)
        _connectResumedAfterLogin = false;
    const bool createNew = _mode == LinkMode::createNew;
    const QString firebaseProjectId = createNew ? m_idField->text().trimmed()
                                      : _selectedProject ? _selectedProject->projectId
                                                         : QString();
    QString displayName;
    if (createNew) {
        const QString fallback = firebaseProjectId.isEmpty() ? m_inputs.appProjectName : firebaseProjectId;
        displayName = FirebaseCliHelper::sanitizeGcpProjectDisplayName(m_nameField->text(), fallback);
    } else {
        displayName = _selectedProject ? _selectedProject->displayName : m_inputs.appProjectName;
    }
    if (createNew && m_nameField->text().trimmed().isEmpty()) {
        _error = QStringLiteral("Enter a Firebase project name.");
        // The automatic reconnect sets _connecting before it calls this, so an early return must
        // clear it or the dialog would stay in the connecting view.
        _connecting = false;
        render();
        co_return;
    }
    if (firebaseProjectId.isEmpty()) {
        _error = createNew ? QStringLiteral("Enter a Firebase project ID.")
                           : QStringLiteral("Choose a Firebase project from the list.");
        _connecting = false;
        render();
        co_return;
    }
    // Asked before the view switches, as the answer selects the status text and decides whether
    // the list is loaded after a failure.
    QCoro::Task<bool> asking = services->willReconnectOnly(createNew, firebaseProjectId, m_inputs.appProjectId);
    const bool reconnectOnly = co_await std::move(asking);
    if (!self)
        co_return;
    _connecting = true;
    _reconnectOnly = reconnectOnly;
    _error.reset();
    _connectStatus = createNew       ? QStringLiteral("Creating Firebase project\u2026")
                     : reconnectOnly ? QStringLiteral("Refreshing Firebase connection\u2026")
                                     : QStringLiteral("Linking Firebase\u2026");
    _connectProgress = 0.05;
    render();
    SetupFrameEndAwaiter frameEnd;
    co_await frameEnd;
    if (!self)
        co_return;

    const QString packageName = FirebaseProjectSetupHelper::readPackageName(m_inputs.appProjectName, m_inputs.projectRoot);
    // Progress may arrive after the dialog is gone, hence the QPointer. The fraction is stored as
    // received and limited to 0 to 1 in render().
    auto onProgress = [self](const QString &status, double fraction) {
        if (!self)
            return;
        self->_connectStatus = status;
        self->_connectProgress = fraction;
        self->render();
    };
    const QString appProjectId = m_inputs.appProjectId;
    const QString projectRoot = m_inputs.projectRoot;
    // The two kinds of failure are kept apart because only a setup failure is examined for a
    // rejected login. They are stored here since a catch block cannot await.
    std::optional<QString> setupFailure;
    std::optional<QString> otherFailure;
    try {
        QCoro::Task<void> connecting =
            services->connectProject(createNew, displayName, firebaseProjectId, appProjectId, onProgress,
                                     packageName.isEmpty() ? QStringLiteral("my_app") : packageName, projectRoot);
        co_await std::move(connecting);
    } catch (const FirebaseProjectSetupException &error) {
        setupFailure = error.message();
    } catch (const std::exception &error) {
        otherFailure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!setupFailure && !otherFailure) {
        // The last progress stays on screen for a moment before the dialog closes; Cancel is still
        // disabled then, as _connecting remains true.
        QCoro::Task<void> waiting = Clock::delay(kCloseDelayMs);
        co_await std::move(waiting);
        if (self)
            close(true);
        co_return;
    }
    if (setupFailure) {
        const bool loginRequired = FirebaseCliHelper::isLoginRequiredError(*setupFailure);
        if (loginRequired) {
            // Both flags would make _startInAppLogin() return at once, so they are cleared before
            // the new sign-in.
            _signedIn = false;
            _loginInFlight = false;
        }
        // One automatic sign-in per run: the first login error finds the mark false and goes to
        // the browser, then _resumeConnectOr() sets the mark and connects again. A second login
        // error is shown to the user, so the two steps cannot alternate forever.
        const bool signInAgain = loginRequired && !_connectResumedAfterLogin;
        _error = signInAgain ? std::nullopt : std::optional<QString>(*setupFailure);
        _connectAfterLogin = signInAgain;
        _connecting = signInAgain;
        if (signInAgain) {
            _connectStatus = browserWaitStatus;
            render();
            QCoro::Task<void> starting = _startInAppLogin(true);
            co_await std::move(starting);
            co_return;
        }
        render();
    } else {
        _error = otherFailure;
        _connecting = false;
        render();
    }
    // An automatic reconnect may have skipped the project list, so it is loaded now to give the
    // user something to choose from after the failure.
    if (reconnectOnly) {
        QCoro::Task<void> loading = _ensureToolingAndLoadProjects();
        co_await std::move(loading);
        // The list load clears the line; the reconnect's failure stays said.
        if (self && !_error) {
            _error = setupFailure ? setupFailure : otherFailure;
            render();
        }
    }
}

void FirebaseSetupDialogWidget::_reopenSignInPage()
{
    // The link may be clicked just as the session ends, so a missing session is simply ignored.
    if (!_loginSession)
        return;
    const QUrl address(_loginSession->authorizeUrl, QUrl::StrictMode);
    if (address.isValid() && address.scheme() == QLatin1String("https"))
        m_services->openInBrowser(address);
}

QCoro::Task<void> FirebaseSetupDialogWidget::_openFirebaseConsole()
{
    // No member is used after the await, so keeping the services alive is enough and no check for
    // the dialog is needed.
    std::shared_ptr<FirebaseSetupServices> services = m_services;
    QCoro::Task<bool> opening = services->openConsole();
    co_await std::move(opening);
}

// Ends any open login before the route is popped, then answers false, which callers can tell from
// a dialog closed without an answer. It awaits nothing, so with an eagerly started task it is
// finished when the call returns.
QCoro::Task<void> FirebaseSetupDialogWidget::_cancel()
{
    m_services->cancelActiveLogin();
    close(false);
    co_return;
}

} // namespace orvane
