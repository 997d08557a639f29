#pragma once

#include "app/ide/workbench/ide_workspace_layout_mode.h"
#include "app/ide/workbench/project_editor_shell_sources.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ControllerIdeSession;
class IdeSessionSplitLayout;
class IdeTwoPaneSplit;
class ProjectEditorDesignSurface;

// The page's body below the top row: explorer, editor and AI panel in the
// user's zone order with their dividers, and behind them the design
// surface. The AI panel and the design surface are single instances moved
// between the two surfaces, never built again. The first time a project is
// shown, its cloud listing is loaded into the session.
class ProjectEditorShellWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 6;

    // What the explorer is built from; a new root or listing builds it anew.
    struct ExplorerInput {
        std::optional<QString> projectRoot;
        QList<FileModel> files;
        bool hydrating = false;
    };
    using ExplorerFactory = std::function<QWidget *(const ExplorerInput &input)>;
    // Newer records or hydrating flag for the explorer already built.
    using ExplorerUpdate = std::function<void(QWidget *explorer, const ExplorerInput &input)>;
    using DesignFactory = std::function<ProjectEditorDesignSurface *(const QList<IdeLayoutZoneId> &order)>;

    struct Parts {
        ControllerIdeSession *session = nullptr;
        // The editor view; taken over.
        QWidget *editor = nullptr;
        // The page's; outlives the shell.
        IdeSessionSplitLayout *splitLayout = nullptr;
        // Taken over; a plain panel when none.
        QWidget *aiPanel = nullptr;
        ExplorerFactory explorer;
        ExplorerUpdate explorerUpdate;
        // The interim design surface when unset.
        DesignFactory design;
        // The program's controllers when unset.
        std::shared_ptr<ProjectEditorShellSources> sources;
    };

    explicit ProjectEditorShellWidget(Parts parts, QWidget *parent = nullptr);
    ~ProjectEditorShellWidget() override;

    // Runs the build now: a watched value changed.
    void rebuild();

    IdeWorkspaceLayoutMode mode() const { return m_mode; }
    WorkbenchSurface surface() const { return m_surface; }
    QWidget *devLayout() const { return m_dev; }
    IdeTwoPaneSplit *outerSplit() const { return m_outer; }
    // The pair or the explorer-and-editor split.
    IdeTwoPaneSplit *innerSplit() const { return m_inner; }
    QWidget *editor() const { return m_editor; }
    QWidget *aiPanel() const { return m_aiPanel; }
    // None until its pane first gets a width.
    QWidget *explorer() const { return m_explorer; }
    QString explorerKey() const { return m_explorerKey; }
    ProjectEditorDesignSurface *designSurface() const { return m_design; }

    bool isHydrating() const { return _hydrating; }
    const std::optional<QString> &explorerRefreshToken() const { return _explorerRefreshToken; }
    const std::optional<QString> &bootstrappedProjectId() const { return _bootstrappedProjectId; }

    QCoro::Task<void> _ensureProjectOnDisk(QString projectId);
    QCoro::Task<void> _hydrateCloudFiles(QString projectId);

signals:
    // A switch of surface hid the control inside the shell that held the
    // keyboard; Qt handed it to whatever came next in the window's chain.
    void keyboardDisplaced();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSurfaces();
    void scheduleRebuild();
    void requestBootstrap(bool filesLoading, const QString &projectId);
    static QCoro::Task<void> runBootstrap(QPointer<ProjectEditorShellWidget> self);
    void showSurface(WorkbenchSurface surface);
    void parkPanes();
    void buildDevLayout();
    void applyCollapseFlags();
    ExplorerInput explorerInput() const;
    QString currentExplorerKey() const;
    void syncExplorer();
    QWidget *explorerPane();
    void notifyTreeChanged();

    QPointer<ControllerIdeSession> m_session;
    std::shared_ptr<ProjectEditorShellSources> m_sources;
    IdeSessionSplitLayout *m_splitLayout = nullptr;
    ExplorerFactory m_explorerFactory;
    ExplorerUpdate m_explorerUpdate;

    std::optional<QString> _requestedProjectId;
    std::optional<QString> _loadedProjectId;
    std::optional<QString> _bootstrappedProjectId;
    bool _hydrating = false;
    // The project whose cloud load runs. Hydrating ends when the listing
    // shows, long before the contents are in; this keeps the rebuilds of
    // that moment from starting the same load again.
    std::optional<QString> m_loadingProjectId;
    std::optional<QString> _explorerRefreshToken;
    bool _bootstrapQueued = false;
    bool m_rebuildQueued = false;

    WorkbenchSurface m_surface = WorkbenchSurface::dev;
    bool m_surfaceShown = false;
    IdeWorkspaceLayoutMode m_mode = IdeWorkspaceLayoutMode::explorerEditorAi;
    bool m_explorerOnLeft = true;
    QWidget *m_park = nullptr;
    QWidget *m_dev = nullptr;
    IdeTwoPaneSplit *m_outer = nullptr;
    IdeTwoPaneSplit *m_inner = nullptr;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_aiPanel;
    QWidget *m_filler = nullptr;
    QPointer<QWidget> m_explorer;
    QString m_explorerKey;
    qint64 m_followedRevision = -1;
    QList<FileModel> m_explorerFiles;
    bool m_explorerHydrating = false;
    ProjectEditorDesignSurface *m_design = nullptr;
};

} // namespace orvane
