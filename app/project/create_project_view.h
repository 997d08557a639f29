#pragma once

#include "app/project/create_project_flow_helper.h"
#include "app/project/project_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvane {

class AsyncActionGuard;
class CreateProjectIconPicker;
class CreateProjectStackDetailPanel;
class CreateProjectStackIconGrid;
class CreateProjectStepRailWidget;
class CreateProjectWizardPanel;
class GuardedElevatedButton;
class OrvaneToolbarBackBar;

// The create-project screen: the details step (name, description, icon,
// bundle ID, stack), then the setup step that creates the project record and
// opens it in the editor. Setup can be cancelled; what was created is removed.
class CreateProjectView : public QWidget {
    Q_OBJECT
public:
    enum class Step { basics, provisioning };
    enum class Phase { project, opening, cancelling };
    static constexpr int sideBySideMinWidth = 640;
    static inline const QString exampleBundleId = QStringLiteral("com.example.app");

    struct Deps {
        // ControllerDashboard::createProject by default.
        std::function<QCoro::Task<std::optional<ProjectModel>>(QString description, QString name, QString typeId)>
            createProject;
        // beginCloudEditorOpen, then the editor route, by default.
        std::function<void(QWidget *context, const ProjectModel &project)> openEditor;
        // popView by default.
        std::function<void(QWidget *context)> popView;
        // The gateway's seed by default. A cloud workspace gets its template
        // only when seeded, so a file put into a new project waits for it.
        std::function<QCoro::Task<void>(ProjectModel project)> seedCloudWorkspace;
    };

    // Where the picked icon lands in a new project: the first name the
    // app-icon lookup of a project folder tries.
    static inline const QString pickedIconPath = QStringLiteral("assets/logo/app_icon.png");

    explicit CreateProjectView(QWidget *parent = nullptr);
    CreateProjectView(Deps deps, QWidget *parent = nullptr);
    ~CreateProjectView() override;

    Step step() const { return m_step; }
    Phase phase() const { return m_phase; }
    QString selectedTypeId() const { return m_selectedTypeId; }
    void selectType(const QString &typeId);
    bool panelsSideBySide() const;
    bool _canContinueBasics() const;
    std::optional<QString> _bundleIdError() const;
    bool advancedShown() const;
    std::optional<QString> statusText() const { return m_statusText; }

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *bundleIdField() const { return m_bundleId; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QAbstractButton *continueButton() const;
    QPushButton *cancelButton() const { return m_cancel; }
    OrvaneToolbarBackBar *backBar() const { return m_backBar; }
    QPushButton *advancedToggle() const { return m_advancedToggle; }
    CreateProjectStepRailWidget *stepRail() const { return m_rail; }
    CreateProjectIconPicker *iconPicker() const { return m_iconPicker; }
    CreateProjectStackIconGrid *stackGrid() const { return m_stackGrid; }
    CreateProjectStackDetailPanel *stackPanel() const { return m_stackPanel; }

    QCoro::Task<void> _startCreateFlow();
    QCoro::Task<void> _cancelProvisioning();

    // The setting that names a PNG file to write a picture of the view to
    // once it is first shown (for visual checks).
    static inline const QString snapshotSetting = QStringLiteral("createProjectViewSnapshot");

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Escape goes back as the toolbar's button does, while it is offered.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildDetails();
    void buildSetup();
    void refresh();
    void relayoutPanels();
    void backToBasics(bool clearPending);
    void showSnack(const QString &message);
    QCoro::Task<void> createFlow();
    QCoro::Task<void> _openEditor();
    QCoro::Task<void> _handleProvisioningCancelled(std::optional<ProjectModel> project);
    QCoro::Task<void> _ensureCancelCleanup(std::optional<ProjectModel> project);
    QCoro::Task<void> _runCancelCleanup(std::optional<ProjectModel> project);
    QCoro::Task<void> _pickIcon();
    QCoro::Task<void> _placePickedIcon(ProjectModel project, QString root, QString iconPath,
                                       std::shared_ptr<CreateProjectFlowCancelToken> token);

    struct CleanupState;

    Deps m_deps;
    Step m_step = Step::basics;
    Phase m_phase = Phase::project;
    QString m_selectedTypeId = QStringLiteral("flutter_app");
    bool m_showAdvanced = false;
    std::optional<QString> m_iconPath;
    std::optional<ProjectModel> m_pendingProject;
    std::optional<ProjectModel> m_createdProject;
    std::optional<QString> m_createdLocalDiskPath;
    std::optional<QString> m_statusText;
    double m_progress = 0;
    std::shared_ptr<CreateProjectFlowCancelToken> m_cancelToken;
    bool m_isCancelling = false;
    bool m_cancelCompleted = false;
    bool m_snapshotTaken = false;
    std::shared_ptr<CleanupState> m_cancelCleanup;

    QStackedWidget *m_steps = nullptr;
    OrvaneToolbarBackBar *m_backBar = nullptr;
    QBoxLayout *m_panels = nullptr;
    CreateProjectWizardPanel *m_detailsPanel = nullptr;
    CreateProjectStackDetailPanel *m_stackPanel = nullptr;
    QLabel *m_scrollHint = nullptr;
    CreateProjectStepRailWidget *m_rail = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QPushButton *m_advancedToggle = nullptr;
    QLineEdit *m_bundleId = nullptr;
    QLabel *m_bundleHelper = nullptr;
    CreateProjectIconPicker *m_iconPicker = nullptr;
    CreateProjectStackIconGrid *m_stackGrid = nullptr;
    GuardedElevatedButton *m_continue = nullptr;
    QLabel *m_setupTitle = nullptr;
    QLabel *m_setupLine = nullptr;
    QLabel *m_setupPercent = nullptr;
    QLabel *m_setupStatus = nullptr;
    QPushButton *m_cancel = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
