/*
 * Runs the create-project wizard: a details page collects icon, name, description and stack, and a
 * setup page shows progress while the project is made. The members m_step and m_phase say where
 * the wizard is; methods change them and the other fields first and then call refresh, which
 * brings the widgets in line. Continue leads through _startCreateFlow to createFlow, which creates
 * the project, places the icon and opens the editor. A cancel sets the token that createFlow
 * checks after its waits and runs one shared cleanup that leads back to the details. The view can
 * be closed during a wait, so the coroutines guard their later use of it with a QPointer or work
 * on local copies.
 */
#include "app/project/create_project_view.h"

#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_settings.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/project_type.h"
#include "app/project/controller_dashboard.h"
#include "app/project/create_project_icon_picker.h"
#include "app/project/create_project_stack_detail_panel.h"
#include "app/project/create_project_stack_icon_grid.h"
#include "app/project/create_project_step_rail_widget.h"
#include "app/project/create_project_wizard_panel.h"
#include "app/project/native_file_picker_helper.h"
#include "app/project/project_editor_open_helper.h"
#include "app/project/project_export_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/ui/guarded_buttons.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_form_keys.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "app/workspace/cloud_workspace_session_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace orvane {

// The result of one running cleanup. It is held by shared pointer, so a second caller can wait for
// the same run, and the outcome outlives both the view and the reset of m_cancelCleanup.
struct CreateProjectView::CleanupState {
    std::shared_ptr<detail::SharedOutcome<void>> outcome = std::make_shared<detail::SharedOutcome<void>>();
};

namespace {

QLabel *createViewLabel(const QString &text, QWidget *parent, int pointSize = 0, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so a name or label that contains markup characters is shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    // A size of 0 keeps the font size the label already has.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// The picked image as PNG bytes, whatever its own format; empty when it
// cannot be read as an image. Run on a worker: a photo can be large.
QByteArray createViewIconPng(const QString &path)
{
    QImageReader reader(path);
    // The format is read from the file's content, so an image with a wrong extension still loads.
    reader.setDecideFormatFromContent(true);
    // Applies the orientation stored in the file, so a photo taken sideways is turned upright
    // before it is saved as PNG.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

CreateProjectView::Deps createViewAppDeps()
{
    CreateProjectView::Deps deps;
    deps.createProject = [](QString description, QString name, QString typeId) {
        return appContainer().read<ControllerDashboard>().createProject(std::move(description), std::move(name),
                                                                        std::move(typeId));
    };
    deps.openEditor = [](QWidget *context, const ProjectModel &project) {
        ProjectEditorOpenHelper::beginCloudEditorOpen(project);
        appContainer().read<ControllerNavigator>().goToProjectEditorView(context);
    };
    deps.popView = [](QWidget *context) { appContainer().read<ControllerNavigator>().popView(context); };
    deps.seedCloudWorkspace = [](ProjectModel project) -> QCoro::Task<void> {
        WorkspaceGatewayClient &client = WorkspaceGatewayClient::instance();
        // A project without a type id is seeded as a plain Flutter app.
        const QString typeId = project.typeId.isEmpty() ? QStringLiteral("flutter_app") : project.typeId;
        co_await client.sessions().seedProject(client, project.uid, project.name, typeId);
    };
    return deps;
}

} // namespace

CreateProjectView::CreateProjectView(QWidget *parent) : CreateProjectView(createViewAppDeps(), parent) {}

CreateProjectView::CreateProjectView(Deps deps, QWidget *parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("CreateProjectView"));
    // The window bar runs edge to edge; the page's content keeps its margins.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_backBar = new OrvaneToolbarBackBar(
        [this] {
            // The callbacks in Deps may be left empty, so this one is tested before use here and
            // in the other places that leave the view.
            if (m_deps.popView)
                m_deps.popView(this);
        },
        this);
    outer->addWidget(m_backBar);
    auto *root = new QVBoxLayout;
    outer->addLayout(root, 1);
    m_rail = new CreateProjectStepRailWidget({QStringLiteral("Details"), QStringLiteral("Setup")}, 0, this);
    root->addWidget(m_rail);
    m_steps = new QStackedWidget(this);
    root->addWidget(m_steps, 1);
    // The order of these calls matters: the details page becomes index 0 of the stack and the
    // setup page index 1, as refresh expects, and refresh touches widgets from both.
    buildDetails();
    buildSetup();
    refresh();
}

CreateProjectView::~CreateProjectView() { *m_alive = false; }

void CreateProjectView::buildDetails()
{
    auto *page = new QWidget(m_steps);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(createViewLabel(QStringLiteral("Start your build"), page, 20, true));
    layout->addWidget(createViewLabel(
        QStringLiteral("Name your product and pick the experience Orvane will build with you."), page));

    auto *form = new QWidget(page);
    auto *formLayout = new QVBoxLayout(form);
    m_iconPicker = new CreateProjectIconPicker(
        [this] { spawn(_pickIcon(), QStringLiteral("CreateProjectView.icon")); },
        [this] {
            // Clearing the icon only changes the field; refresh then passes the empty path back to
            // the picker.
            m_iconPath.reset();
            refresh();
        },
        form);
    formLayout->addWidget(m_iconPicker, 0, Qt::AlignLeft);

    formLayout->addWidget(createViewLabel(QStringLiteral("App / site name"), form));
    m_name = new QLineEdit(form);
    m_name->setPlaceholderText(QStringLiteral("e.g. example_1"));
    DartPackageNameInputFormatter::applyTo(m_name);
    // Reacts to typing alone, while the bundle id field below uses textChanged and so also reacts
    // to text set from code.
    connect(m_name, &QLineEdit::textEdited, this, [this] { refresh(); });
    formLayout->addWidget(m_name);
    formLayout->addWidget(createViewLabel(QStringLiteral("lowercase_letters_and_underscores, no spaces"), form));

    formLayout->addWidget(createViewLabel(QStringLiteral("Description (optional)"), form));
    m_description = new QPlainTextEdit(form);
    m_description->setPlaceholderText(QStringLiteral("What are you building?"));
    m_description->setMaximumHeight(90);
    // Enter makes a new line; Tab moves on to the next control like
    // everywhere else in the form, so the keyboard can leave the field.
    m_description->setTabChangesFocus(true);
    formLayout->addWidget(m_description);

    m_advancedToggle = new QPushButton(form);
    connect(m_advancedToggle, &QPushButton::clicked, this, [this] {
        // The section cannot be folded away while it holds an invalid bundle id, since Continue
        // would be disabled with the reason out of sight.
        if (m_showAdvanced && _bundleIdError())
            return;
        m_showAdvanced = !m_showAdvanced;
        refresh();
    });
    formLayout->addWidget(m_advancedToggle);
    m_bundleId = new QLineEdit(form);
    m_bundleId->setPlaceholderText(exampleBundleId);
    m_bundleHelper = createViewLabel(QString(), form);
    connect(m_bundleId, &QLineEdit::textChanged, this, [this] { refresh(); });
    formLayout->addWidget(m_bundleId);
    formLayout->addWidget(m_bundleHelper);

    QList<ProjectType> flutterTypes;
    QList<ProjectType> webTypes;
    // Splits the types between the two lists while keeping their common order within each.
    for (const ProjectType &type : ProjectType::createProjectOrder())
        (type.isFlutter ? flutterTypes : webTypes).append(type);
    m_stackGrid = new CreateProjectStackIconGrid(flutterTypes, webTypes, m_selectedTypeId,
                                                 [this](const QString &id) { selectType(id); }, form);
    formLayout->addWidget(m_stackGrid);
    formLayout->addStretch(1);

    auto *scroll = new QScrollArea(page);
    OrvaneFocusRing::leaveOutOfTabOrder(scroll);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the form from here on.
    scroll->setWidget(form);
    auto *scrollColumn = new QWidget(page);
    auto *scrollLayout = new QVBoxLayout(scrollColumn);
    scrollLayout->setContentsMargins(0, 0, 0, 0);
    scrollLayout->addWidget(scroll, 1);
    m_scrollHint = createViewLabel(QStringLiteral("Scroll for Web and other stacks"), scrollColumn);
    scrollLayout->addWidget(m_scrollHint);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The hint shows while there is more below. At the bottom, or when all fits and both values
    // are 0, it goes away. The range is watched as well, because showing the advanced field or
    // resizing the window changes it without any scrolling.
    const auto updateHint = [this, bar] { m_scrollHint->setVisible(bar->value() < bar->maximum()); };
    connect(bar, &QScrollBar::valueChanged, this, updateHint);
    connect(bar, &QScrollBar::rangeChanged, this, updateHint);
    m_detailsPanel = new CreateProjectWizardPanel(QStringLiteral("Project details"), QStringLiteral("Icon, name, and stack"),
                                                  scrollColumn, QMargins(12, 12, 12, 12), page);

    m_stackPanel = new CreateProjectStackDetailPanel(ProjectType::fromId(m_selectedTypeId), page);

    m_panels = new QBoxLayout(QBoxLayout::LeftToRight);
    m_panels->addWidget(m_detailsPanel);
    m_panels->addWidget(m_stackPanel);
    layout->addLayout(m_panels, 1);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    m_continue = new GuardedElevatedButton([this] { return _startCreateFlow(); }, QStringLiteral("Continue"), std::nullopt, page);
    actions->addWidget(m_continue);
    layout->addLayout(actions);
    new OrvaneFormKeys({m_name, m_description, m_advancedToggle, m_bundleId}, [this] {
        if (m_continue->isEnabled())
            m_continue->click();
    }, this);
    // Only after this page is complete can relayoutPanels run, as it sets the stretch of both
    // panels by their index.
    m_steps->addWidget(page);
    relayoutPanels();
}

void CreateProjectView::buildSetup()
{
    auto *content = new QWidget();
    auto *layout = new QVBoxLayout(content);
    m_setupTitle = createViewLabel(QString(), content, 16, true);
    m_setupLine = createViewLabel(QString(), content);
    m_setupPercent = createViewLabel(QString(), content, 18, true);
    m_setupStatus = createViewLabel(QString(), content);
    m_cancel = new QPushButton(QStringLiteral("Cancel and go back"), content);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Once the editor is opening, the project is finished and kept, so the button just leaves
        // the view. Before that, it starts the cleanup.
        if (m_phase == Phase::opening) {
            if (m_deps.popView)
                m_deps.popView(this);
            return;
        }
        spawn(_cancelProvisioning(), QStringLiteral("CreateProjectView.cancel"));
    });
    layout->addStretch(1);
    // The casts give the list one element type, which the loop needs since labels and button are
    // different classes.
    for (QWidget *w : {static_cast<QWidget *>(m_setupTitle), static_cast<QWidget *>(m_setupLine),
                       static_cast<QWidget *>(m_setupPercent), static_cast<QWidget *>(m_setupStatus),
                       static_cast<QWidget *>(m_cancel)})
        layout->addWidget(w);
    layout->addStretch(1);
    m_steps->addWidget(new CreateProjectSetupPanel(content, m_steps));
}

QAbstractButton *CreateProjectView::continueButton() const { return m_continue; }

void CreateProjectView::selectType(const QString &typeId)
{
    // Checked here too, although such tiles take no taps, so a call from elsewhere cannot select a
    // stack that is not ready.
    if (ProjectType::fromId(typeId).comingSoon)
        return;
    m_selectedTypeId = typeId;
    // The refresh marks the tile through setSelectedTypeId, which does not call back into
    // selectType, so there is no loop.
    refresh();
}

std::optional<QString> CreateProjectView::_bundleIdError() const
{
    const QString id = m_bundleId ? m_bundleId->text().trimmed() : QString();
    // An empty field is no error because the bundle id is optional.
    if (id.isEmpty() || DartPackageNameHelper::isValidAppBundleId(id))
        return std::nullopt;
    return QStringLiteral("Use reverse-DNS, like ") + exampleBundleId;
}

bool CreateProjectView::_canContinueBasics() const
{
    // The name is trimmed first, so one made of spaces alone does not enable Continue.
    return !m_name->text().trimmed().isEmpty() && !ProjectType::fromId(m_selectedTypeId).comingSoon &&
           !_bundleIdError();
}

// An invalid bundle id forces the section open even when the user has not opened it, so the error
// text is visible.
bool CreateProjectView::advancedShown() const { return m_showAdvanced || _bundleIdError().has_value(); }

bool CreateProjectView::panelsSideBySide() const { return m_panels->direction() == QBoxLayout::LeftToRight; }

void CreateProjectView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutPanels();
}

void CreateProjectView::keyPressEvent(QKeyEvent *event)
{
    // Escape follows the back button: refresh hides that button during setup, and then the key
    // goes on to the base class. The test asks for visibility relative to this view, so it does
    // not depend on the window being shown.
    const bool back = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
                      m_backBar->backButton()->isVisibleTo(this);
    if (!back) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_deps.popView)
        m_deps.popView(this);
}

void CreateProjectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QString target = AppSettings::value(snapshotSetting).trimmed();
    // The flag is set only when a path is configured, so an empty setting leaves a later show free
    // to take the picture, and a taken one is not repeated.
    if (m_snapshotTaken || target.isEmpty())
        return;
    m_snapshotTaken = true;
    // After the first frame, so the picture shows the laid-out view.
    QPointer<CreateProjectView> self(this);
    // Queued to the event loop, so the showing can finish first; the pointer check covers a view
    // that is gone by then.
    QMetaObject::invokeMethod(this, [self, target] {
        if (self && !self->grab().save(target, "PNG"))
            log(QStringLiteral("CreateProjectView: could not write the picture to ") + target);
    }, Qt::QueuedConnection);
}

void CreateProjectView::relayoutPanels()
{
    // From sideBySideMinWidth on, the panels sit next to each other in equal shares; below it they
    // are stacked and share the height 6 to 5, with the details on top.
    const bool wide = width() >= sideBySideMinWidth;
    m_panels->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panels->setStretch(0, wide ? 1 : 6);
    m_panels->setStretch(1, wide ? 1 : 5);
}

// Brings the widgets in line with the fields. It may be called at any time after construction and
// as often as needed: it sets no text in the input fields, so their change signals do not lead
// back here. New state that shows on screen belongs here and not in the methods that change it.
void CreateProjectView::refresh()
{
    const bool basics = m_step == Step::basics;
    m_steps->setCurrentIndex(basics ? 0 : 1);
    // The bar stays for its window controls; only the way back goes while setting up.
    m_backBar->backButton()->setVisible(basics);
    m_rail->setCurrentIndex(basics ? 0 : 1);
    m_iconPicker->setIconPath(m_iconPath);

    const std::optional<QString> bundleError = _bundleIdError();
    const bool advanced = advancedShown();
    m_advancedToggle->setText(advanced ? QStringLiteral("Hide advanced options")
                                       : QStringLiteral("Advanced options (optional)"));
    m_bundleId->setVisible(advanced);
    m_bundleHelper->setVisible(advanced);
    // The same label carries the error and the hint, so the error takes its place until the id is
    // valid or empty.
    m_bundleHelper->setText(bundleError.value_or(QStringLiteral("Used for the app and Firebase (Android + iOS)")));

    const ProjectType &type = ProjectType::fromId(m_selectedTypeId);
    m_stackGrid->setSelectedTypeId(m_selectedTypeId);
    m_stackPanel->setType(type);
    m_continue->setEnabled(_canContinueBasics());

    switch (m_phase) {
    case Phase::project:
        m_setupTitle->setText(QStringLiteral("Provisioning your project"));
        m_setupLine->setText(QStringLiteral("Copying your ") + type.label +
                             QStringLiteral(" template and preparing the workspace."));
        // The status text wins while it is set; the fixed words are the fallback for each phase.
        m_setupStatus->setText(m_statusText.value_or(QStringLiteral("Working…")));
        break;
    case Phase::opening:
        m_setupTitle->setText(QStringLiteral("Opening your project"));
        m_setupLine->setText(QStringLiteral("Warming up the editor and loading your workspace."));
        m_setupStatus->setText(m_statusText.value_or(QStringLiteral("Opening project…")));
        break;
    case Phase::cancelling:
        m_setupTitle->setText(QStringLiteral("Stopping setup"));
        m_setupLine->setText(QStringLiteral("Removing downloaded files and undoing changes…"));
        m_setupStatus->setText(m_statusText.value_or(QStringLiteral("Cleaning up…")));
        break;
    }
    // A progress of 0.2 shows as 20%. Rounding comes before the clamp, so values outside 0 to 1
    // still end at 0 or 100.
    const int percent = std::clamp(int(std::lround(m_progress * 100)), 0, 100);
    m_setupPercent->setText(QString::number(percent) + QLatin1Char('%'));
    m_setupPercent->setVisible(m_phase != Phase::cancelling);
    m_cancel->setVisible(m_phase != Phase::cancelling);
    m_cancel->setEnabled(!m_isCancelling);
}

void CreateProjectView::showSnack(const QString &message)
{
    // Without a messenger above this view the message is dropped silently.
    if (OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(this)) {
        SnackBarRequest request;
        request.content = message;
        request.durationMs = 4000;
        host->showSnackBar(request);
    }
}

// Returns to the details after a run that did not succeed. Status text and progress are left as
// they are, since createFlow sets both anew at its start.
void CreateProjectView::backToBasics(bool clearPending)
{
    m_step = Step::basics;
    m_phase = Phase::project;
    m_cancelToken.reset();
    if (clearPending)
        m_pendingProject.reset();
    refresh();
}

QCoro::Task<void> CreateProjectView::_pickIcon()
{
    QPointer<CreateProjectView> self(this);
    const std::optional<QString> picked = co_await NativeFilePickerHelper::pickImageFile();
    // The view may have been closed while the picker was open, so it is tested before any member
    // is touched. A dismissed picker leaves the earlier icon in place.
    if (!self || !picked)
        co_return;
    m_iconPath = picked;
    refresh();
}

QCoro::Task<void> CreateProjectView::_startCreateFlow()
{
    // createFlow leaves the basics step before its first wait, so a second start while one is
    // running ends here.
    if (m_step != Step::basics || !_canContinueBasics())
        co_return;
    co_await createFlow();
}

QCoro::Task<void> CreateProjectView::createFlow()
{
    QPointer<CreateProjectView> self(this);
    // Each run has its own token and keeps it in a local variable, so it can still be asked after
    // m_cancelToken is reset or the view is gone.
    auto token = std::make_shared<CreateProjectFlowCancelToken>();
    m_cancelToken = token;
    m_pendingProject.reset();
    // Clears what an earlier cancel left behind. m_cancelCompleted in particular stays true after
    // a cancel, and the checks below would end this run at once.
    m_isCancelling = false;
    m_cancelCompleted = false;
    m_cancelCleanup.reset();
    m_step = Step::provisioning;
    m_phase = Phase::project;
    m_progress = 0.2;
    m_statusText = QStringLiteral("Creating project…");
    refresh();

    // The inputs are read before the first wait, so nothing that happens to the fields or the view
    // later can change this run.
    const QString name = DartPackageNameHelper::fromProjectName(m_name->text());
    const QString description = m_description->toPlainText().trimmed();
    const QString typeId = m_selectedTypeId;
    std::optional<ProjectModel> created;
    // C++ does not allow co_await inside a catch handler, so the handlers only record what
    // happened and the cleanup that has to wait follows after the try block.
    bool cancelled = false;
    std::exception_ptr failure;
    try {
        created = co_await m_deps.createProject(description, name, typeId);
        // Asked before the view is tested, because a cancelled run must still reach the removal of
        // a project that was made, even if the view has been closed.
        if (token->isCancelled())
            throw CreateProjectFlowCancelledException();
        // The order counts: the view is tested before its members are read. If it was merely
        // closed, the run ends here and the created project stays.
        if (!created || !self || m_cancelCompleted || m_isCancelling) {
            if (self && !m_cancelCompleted && !m_isCancelling) {
                backToBasics(false);
                showSnack(QStringLiteral("Could not create project."));
            }
            co_return;
        }
        // From here on a cancel knows which project to remove.
        m_pendingProject = created;
        refresh();
        // A project without a local path is addressed by a virtual root built from its uid.
        const QString root = created->localDiskPath.value_or(CloudWorkspaceHelper::virtualRoot(created->uid));
        if (token->isCancelled())
            throw CreateProjectFlowCancelledException();
        if (m_cancelCompleted || m_isCancelling)
            co_return;
        if (m_iconPath) {
            co_await _placePickedIcon(*created, root, *m_iconPath, token);
            if (token->isCancelled())
                throw CreateProjectFlowCancelledException();
            if (!self || m_cancelCompleted || m_isCancelling)
                co_return;
        }
        // The project moves from pending to created and the token goes away, so from here a cancel
        // means leaving the view and no longer removes the project.
        m_createdProject = created;
        m_pendingProject.reset();
        m_cancelToken.reset();
        m_createdLocalDiskPath = root;
        m_progress = 1;
        m_statusText = QStringLiteral("Project ready");
        refresh();
        co_await _openEditor();
    } catch (const CreateProjectFlowCancelledException &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancelled) {
        if (self)
            co_await _handleProvisioningCancelled(created);
        else if (created)
            co_await CreateProjectFlowHelper::abortProvisioning(*created);
        co_return;
    }
    // Reached with no failure when the run went through to opening the editor.
    if (!failure)
        co_return;
    log(QStringLiteral("CreateProjectView: provision failed — ") + errorWithStack(errorText(failure)));
    // The local copy is still set whichever step threw, opening the editor included, so the
    // project is removed in all these cases. A failing removal is logged and does not hide the
    // message to the user.
    if (created) {
        try {
            co_await CreateProjectFlowHelper::abortProvisioning(*created);
        } catch (...) {
            log(QStringLiteral("CreateProjectView: abort after failure — ") +
                errorWithStack(errorText(std::current_exception())));
        }
    }
    if (self && !m_cancelCompleted && !m_isCancelling) {
        backToBasics(true);
        showSnack(QStringLiteral("Could not set up the project."));
    }
}

// The parameters are taken by value because the coroutine outlives the statement that passed them;
// references could dangle after the first wait.
QCoro::Task<void> CreateProjectView::_placePickedIcon(ProjectModel project, QString root, QString iconPath,
                                                      std::shared_ptr<CreateProjectFlowCancelToken> token)
{
    // The project is made by now; an icon that cannot be placed is left out
    // rather than undoing it. Nothing of the view is used after a wait: it
    // may be closed meanwhile.
    const auto seed = m_deps.seedCloudWorkspace;
    const QByteArray png = co_await QtConcurrent::run(&createViewIconPng, iconPath);
    // The caller checks the same token after this returns and turns it into the cancel path, so a
    // quiet return is enough here.
    if (token->isCancelled())
        co_return;
    if (png.isEmpty()) {
        log(QStringLiteral("CreateProjectView: the picked icon is not a readable image — ") + iconPath);
        co_return;
    }
    try {
        // A cloud project is seeded before the icon is written into it; one with a local path
        // skips this.
        if (CloudWorkspaceHelper::isVirtualRoot(root) && seed)
            co_await seed(project);
        // A cancel meanwhile is removing the project: nothing more goes in.
        if (token->isCancelled())
            co_return;
        const bool written = co_await ProjectWorkspaceHelper::writeBinaryFile(png, root, pickedIconPath);
        if (!written)
            log(QStringLiteral("CreateProjectView: could not write the picked icon to ") + root);
        if (CloudWorkspaceHelper::isVirtualRoot(root)) {
            // The dashboard finds a cloud project's icon in the project's
            // managed local copy, which the workspace itself never fills: the
            // icon goes there too, so the card shows it now and after a restart.
            const QString managedRoot = co_await ProjectExportHelper::managedProjectsRoot();
            const QString managed =
                managedRoot + QLatin1Char('/') + ProjectExportHelper::managedProjectDirectoryName(project.uid);
            const bool kept = co_await ProjectWorkspaceHelper::writeBinaryFile(png, managed, pickedIconPath);
            if (!kept)
                log(QStringLiteral("CreateProjectView: could not keep the picked icon in ") + managed);
        }
    } catch (...) {
        log(QStringLiteral("CreateProjectView: could not place the picked icon — ") +
            errorWithStack(errorText(std::current_exception())));
    }
}

// Contains no wait, so it runs to its end within the call. Without a created project and its path
// it does nothing.
QCoro::Task<void> CreateProjectView::_openEditor()
{
    if (!m_createdProject || !m_createdLocalDiskPath)
        co_return;
    m_step = Step::provisioning;
    m_phase = Phase::opening;
    // A new phase starts its own count, so the display goes from 100% back to 12%.
    m_progress = 0.12;
    m_statusText = QStringLiteral("Verifying project files…");
    refresh();
    ProjectModel project = *m_createdProject;
    // Hands the editor the root that createFlow worked out, so a project without a local path
    // arrives with its virtual root filled in.
    project.localDiskPath = m_createdLocalDiskPath;
    if (m_deps.openEditor)
        m_deps.openEditor(this, project);
}

QCoro::Task<void> CreateProjectView::_cancelProvisioning()
{
    // A second cancel, or one outside of a setup, ends here. m_cancelCompleted is cleared again by
    // the next createFlow.
    if (m_isCancelling || m_cancelCompleted || m_step != Step::provisioning)
        co_return;
    if (m_phase == Phase::opening) {
        if (m_deps.popView)
            m_deps.popView(this);
        co_return;
    }
    m_isCancelling = true;
    m_phase = Phase::cancelling;
    m_statusText = QStringLiteral("Stopping setup…");
    m_progress = 0;
    refresh();
    // The token is cancelled before the cleanup starts, so the running flow sees it at its next
    // check and adds nothing more to a project that is being removed.
    if (m_cancelToken)
        m_cancelToken->cancel();
    // During the creation call there is no pending project yet. The cleanup then has nothing to
    // remove and returns to the details at once, and createFlow removes the project when the call
    // delivers it.
    co_await _ensureCancelCleanup(m_pendingProject ? m_pendingProject : m_createdProject);
}

QCoro::Task<void> CreateProjectView::_handleProvisioningCancelled(std::optional<ProjectModel> project)
{
    // A project whose write finished after the cleanup had already run is
    // removed too, so a cancel never leaves a project behind.
    if (m_cancelCompleted) {
        // If the cancel came while the icon was being placed, the finished cleanup has already
        // dealt with this project, and this is a second call for it.
        if (project)
            co_await CreateProjectFlowHelper::abortProvisioning(*project);
        co_return;
    }
    co_await _ensureCancelCleanup(project);
}

// Lets one cleanup run at a time: the first caller does the work and stores its result, and a
// caller that comes meanwhile waits for that result.
QCoro::Task<void> CreateProjectView::_ensureCancelCleanup(std::optional<ProjectModel> project)
{
    if (m_cancelCompleted)
        co_return;
    std::shared_ptr<CleanupState> cleanup = m_cancelCleanup;
    if (!cleanup) {
        cleanup = std::make_shared<CleanupState>();
        // Stored before the first wait, so a second caller finds it and does not start another
        // removal.
        m_cancelCleanup = cleanup;
        std::optional<ProjectModel> target = project ? project : (m_pendingProject ? m_pendingProject : m_createdProject);
        std::exception_ptr error;
        try {
            co_await _runCancelCleanup(target);
        } catch (...) {
            error = std::current_exception();
        }
        // After the wait only the local pointer is used, because the view may be gone. The error
        // is stored before finish, so those who wait find a complete result.
        cleanup->outcome->error = error;
        cleanup->outcome->value = true;
        cleanup->outcome->finish();
        if (error)
            std::rethrow_exception(error);
        co_return;
    }
    std::shared_ptr<detail::SharedOutcome<void>> running = cleanup->outcome;
    co_await detail::awaitSharedOutcome<void>(running);
}

QCoro::Task<void> CreateProjectView::_runCancelCleanup(std::optional<ProjectModel> project)
{
    // Needed because the removal can outlast the view; both the progress callback and the code
    // after the wait test it.
    QPointer<CreateProjectView> self(this);
    m_isCancelling = true;
    m_phase = Phase::cancelling;
    m_statusText = QStringLiteral("Stopping setup…");
    refresh();
    if (project) {
        std::function<void(const QString &)> onProgress = [self](const QString &status) {
            if (!self)
                return;
            self->m_statusText = status;
            self->refresh();
        };
        co_await CreateProjectFlowHelper::abortProvisioning(*project, std::move(onProgress));
    }
    if (!self)
        co_return;
    // Set with no wait between here and the end, so other code on this thread sees either a
    // cleanup still running or a view fully back at the details.
    m_cancelCompleted = true;
    m_step = Step::basics;
    m_phase = Phase::project;
    m_pendingProject.reset();
    m_createdProject.reset();
    m_createdLocalDiskPath.reset();
    m_cancelToken.reset();
    m_isCancelling = false;
    m_progress = 0;
    m_statusText.reset();
    // Drops the view's share only; the caller in _ensureCancelCleanup still holds the state and
    // finishes its outcome for those who wait.
    m_cancelCleanup.reset();
    refresh();
}

} // namespace orvane
