#pragma once

#include "app/ide/editor/development_editor_sources.h"
#include "app/ide/explorer/project_explorer_disk_paths_loader.h"
#include "app/ide/explorer/project_explorer_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/cloud_workspace_prep_skeleton.h"
#include "app/ide/workbench/ide_session_split_layout.h"
#include "app/ide/workbench/ide_user_config_model.h"
#include "app/ide/workbench/project_editor_bootstrap.h"
#include "app/ide/workbench/project_editor_command_host.h"
#include "app/ide/workbench/project_editor_page_watch.h"
#include "app/ide/workbench/project_editor_shell_sources.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace orvane {

class DevelopmentEditorWidget;
class EditorDiffReviewServices;
class FindInFilesOverlayLayer;
class IdeCommandPaletteLayer;
class IdeSessionModeBarWidget;
class ProjectEditorPageBuilders;
class ProjectEditorPageLifecycle;
class ControllerIdeSettings;
class ProjectEditorDesignSurface;
class ProjectEditorShellWidget;
class OrvaneTabOrderArea;

// The page of an open project: Back and the version chip in the top row,
// and below them the workbench shell: the explorer, the editor and the chat
// panel side by side in the user's zone order, the design surface behind. Every rebuild asks for the project's bootstrap;
// leaving goes through the page's lifecycle, which saves first.
class ProjectEditorView : public QWidget {
    Q_OBJECT
public:
    // Around the shell, left, right and bottom.
    static constexpr int kShellMargin = 8;

    struct Parts {
        ControllerIdeSession *session = nullptr;
        // Taken over by the page.
        QWidget *chatPanel = nullptr;
        // The design surface and the review bar's services; unset: the
        // shell's own surface and no review bar.
        std::shared_ptr<ProjectEditorPageBuilders> builders;
        // Replaces the leave (tests of the layout).
        std::function<void()> onBack;
        // The explorer's listing; none: the session's root through the
        // shared disk-read cache.
        std::shared_ptr<ProjectExplorerDiskPathsSource> explorerPaths;
        // What the shell reads (zone order, surface, cloud listing); the
        // program's controllers when unset.
        std::shared_ptr<ProjectEditorShellSources> shellSources;
        // What the editor host reads and writes through; the program's
        // controllers when unset.
        std::optional<DevelopmentEditorSources> editorSources;
        QString rootName;

        // What the view commands act on besides the session; none: the
        // settings' commands do nothing.
        ControllerIdeSettings *settings = nullptr;
        // The cloud machine's preparation; unset: never shown.
        CloudWorkspacePrepSkeleton::CoverSource openCover;
        // What the page follows and the intents it raises; unset: a project
        // is always shown and the intents do nothing.
        std::shared_ptr<ProjectEditorPageWatch> watch;
    };
    // The program's sources of the values above.
    static void fillAppParts(Parts &parts);

    explicit ProjectEditorView(Parts parts, QWidget *parent = nullptr);
    ~ProjectEditorView() override;

    // The lifecycle that runs the leave; owned by the caller (usually a
    // child of the page).
    void setLifecycle(ProjectEditorPageLifecycle *lifecycle);
    // From now on every rebuild bootstraps the selected project once.
    void startBootstrapping(std::shared_ptr<ProjectEditorBootstrapSteps> steps);
    ProjectEditorBootstrap *bootstrap() const { return m_bootstrap; }
    // The program's wiring: the lifecycle, the controllers the page
    // follows, the start-up check and the bootstrap.
    void followApp(ProjectEditorPageLifecycle &lifecycle);

    // Runs the build again: a watched value changed.
    void rebuild();

    // The leave request: nothing while one runs or after the leave.
    QCoro::Task<void> leaveWorkspace();
    // A pop of the page is allowed (the navigator asks).
    bool popAllowed() const;
    bool isLeaving() const;

    void findInFileIntent();
    void findInFilesIntent();
    // Writes every pending edited file at once.
    QCoro::Task<void> manualSave();

    IdeSessionModeBarWidget *modeBar() const { return m_modeBar; }
    FindInFilesOverlayLayer *findLayer() const { return m_findLayer; }
    IdeCommandPaletteLayer *paletteLayer() const { return m_paletteLayer; }
    // None until the explorer's pane first gets a width.
    ProjectExplorerWidget *explorerPane() const { return m_explorer; }
    ProjectEditorShellWidget *shell() const { return m_shell; }
    // What the palette hands the commands it runs.
    IdeCommandHost &commandHost() { return *m_commandHost; }
    DevelopmentEditorWidget *editorHost() const { return m_editorHost; }
    QWidget *chatPanel() const { return m_chatPanel; }
    QWidget *zone(IdeLayoutZoneId id) const;
    // What the body shows now: the workbench, an empty page or the banned
    // screen.
    QWidget *currentBody() const;
    QWidget *workbench() const { return m_workbench; }
    CloudWorkspacePrepSkeleton *prepScreen() const { return m_prep; }
    // The workbench's Tab stops as the page reads: the mode bar from left
    // to right, then each pane of the shell from left to right, each from
    // top to bottom; a pane that orders its own stops is walked in its
    // order.
    QList<QWidget *> tabStopsInReadingOrder() const;

protected:
    bool focusNextPrevChild(bool next) override;
    // Notes a key or button press while opening waits for the composer, and
    // the tree coming up while the keyboard waits for it.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class PageCommandHost;

    void installTabOrder();
    QList<QWidget *> stopsByPlace() const;
    void buildWorkbench(Parts &parts);
    void installShortcuts();
    void onBackPressed();
    void onPopBlocked();
    void scheduleNoProjectCheck();
    void showBody(QWidget *body);
    void scheduleKeyboardFocus(bool bodyChanged);
    void giveKeyboardFocus();
    void giveKeyboardToMainControl();
    // On the Dev surface: the open file's text when it takes typing, else
    // the project's tree, when shown; none while neither is.
    QWidget *mainControl() const;
    QWidget *mainTree() const;
    void onMainTreeShown();
    // The workbench, or the preparation screen while the cover is up.
    QWidget *projectBody();

    // The session can go before the page in tests that reset the container.
    QPointer<ControllerIdeSession> m_session;
    QString m_rootName;
    std::function<void()> m_onBack;
    std::shared_ptr<ProjectEditorPageWatch> m_watch;
    QPointer<ProjectEditorPageLifecycle> m_lifecycle;
    ProjectEditorBootstrap *m_bootstrap = nullptr;
    bool m_noProjectCheckQueued = false;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_workbench = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_banned = nullptr;
    CloudWorkspacePrepSkeleton::CoverSource m_openCover;
    CloudWorkspacePrepSkeleton *m_prep = nullptr;
    IdeSessionModeBarWidget *m_modeBar = nullptr;
    FindInFilesOverlayLayer *m_findLayer = nullptr;
    IdeCommandPaletteLayer *m_paletteLayer = nullptr;
    std::unique_ptr<EditorDiffReviewServices> m_reviewServices;
    QPointer<ProjectExplorerWidget> m_explorer;
    bool m_focusCheckQueued = false;
    // The first show of the workbench gave the keyboard (to the composer,
    // or to what holds it until the composer shows).
    bool m_openFocusGiven = false;
    // The workbench came up in place of another body since the last check:
    // what Qt gave the focus on the way is not the user's choice.
    bool m_bodyChangedSinceFocusCheck = false;
    bool m_userInputSinceOpen = false;
    QList<QMetaObject::Connection> m_composerFocusWaits;
    // A switch to the Dev surface took the keyboard while nothing there
    // could hold it: the tree takes it when it shows, unless the keyboard
    // left the workbench's own hold meanwhile.
    bool m_keyboardOwed = false;
    DevelopmentEditorWidget *m_editorHost = nullptr;
    QWidget *m_chatPanel = nullptr;
    OrvaneTabOrderArea *m_tabOrder = nullptr;
    // The panel widths every split of the page shares.
    IdeSessionSplitLayout m_splitLayout;
    ProjectEditorShellWidget *m_shell = nullptr;
    std::unique_ptr<ProjectEditorCommandHost> m_commandHost;
};

} // namespace orvane
