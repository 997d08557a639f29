/*
 * Lays the editor, AI panel and explorer out on one of two surfaces, a development layout of
 * nested splits or a design surface, and pulls the selected project's files from the cloud. Change
 * signals from the sources and the session are gathered into one rebuild after the frame, which
 * starts a bootstrap if needed, shows the surface and updates the explorer and collapse flags. The
 * bootstrap coroutines call rebuild too as loading advances. Panes move to a hidden parking widget
 * before a split is deleted, because Qt deletes children with their parent.
 */
#include "app/ide/workbench/project_editor_shell_widget.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/app_project_editor_shell_sources.h"
#include "app/ide/workbench/ide_panel_shell.h"
#include "app/ide/workbench/ide_session_split_layout.h"
#include "app/ide/workbench/ide_two_pane_split.h"
#include "app/ide/workbench/ide_workspace_layout_helper.h"
#include "app/ide/workbench/design_split_surface.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/project/controller_project.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScopeGuard>

#include <algorithm>
#include <exception>

namespace orvane {
namespace {

using ShellPane = IdeTwoPaneSplit::PaneFactory;

// The factory holds a QPointer, so it yields null instead of a dangling pointer if the pane was
// destroyed before the split asks for it.
ShellPane shellPaneOf(QPointer<QWidget> widget)
{
    return [widget]() -> QWidget * { return widget.data(); };
}

IdeTwoPaneSplit::PaneWrapper shellFrame(QMargins margins)
{
    return [margins](int, QWidget *content) -> QWidget * { return new IdePanelShell(content, margins); };
}

// The explorer shows only where files are, so new contents or stamps of the
// same files are no reason to rebuild it.
bool shellSameFilePaths(const QList<FileModel> &a, const QList<FileModel> &b)
{
    // The comparison covers length and order as well: the paths a, b against b, a count as
    // different, and so do a against a, b.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const FileModel &x, const FileModel &y) { return x.path == y.path; });
}

// Runs only when the constructor got no sources, so a shell that is given its own does not read
// these controllers from the container here.
std::shared_ptr<ProjectEditorShellSources> shellAppSources()
{
    return std::make_shared<AppProjectEditorShellSources>(appContainer().read<ControllerAiAssistant>(),
                                                          appContainer().read<ControllerProject>(),
                                                          appContainer().read<ControllerIdeSettings>());
}

} // namespace

ProjectEditorShellWidget::ProjectEditorShellWidget(Parts parts, QWidget *parent)
    : QWidget(parent),
      m_session(parts.session),
      m_sources(parts.sources ? std::move(parts.sources) : shellAppSources()),
      m_splitLayout(parts.splitLayout),
      m_explorerFactory(std::move(parts.explorer)),
      m_explorerUpdate(std::move(parts.explorerUpdate))
{
    setObjectName(QStringLiteral("ProjectEditorShellWidget"));
    // The park owns the panes whenever no split or design surface does. It is a hidden child of
    // the shell, so parked panes stay out of sight and are destroyed with the shell.
    m_park = new QWidget(this);
    m_park->hide();
    m_editor = parts.editor ? parts.editor : new QWidget;
    m_editor->setParent(m_park);
    m_aiPanel = parts.aiPanel ? parts.aiPanel : new QWidget;
    m_aiPanel->setParent(m_park);
    // Takes the AI panel's place in the design surface while the panel belongs to the development
    // layout.
    m_filler = new QWidget(m_park);
    m_dev = new QWidget(this);
    m_dev->setObjectName(QStringLiteral("dev_layout"));
    const QList<IdeLayoutZoneId> order = m_sources->layoutOrder();
    m_design = parts.design ? parts.design(order)
                            : new DesignSplitSurface(IdeWorkspaceLayoutHelper::designAiOnLeft(order));
    m_design->setParent(this);
    m_design->lower();

    for (const QPointer<ChangeNotifier> &notifier : m_sources->watched()) {
        if (notifier)
            connect(notifier, &ChangeNotifier::changed, this, [this] { scheduleRebuild(); });
    }
    if (m_session)
        connect(m_session, &ChangeNotifier::changed, this, [this] { scheduleRebuild(); });
    // The first build runs at once, so the layout stands when the constructor returns; later
    // changes go through scheduleRebuild.
    rebuild();
}

ProjectEditorShellWidget::~ProjectEditorShellWidget()
{
    // The design surface may hold the AI panel: both go with the shell.
    delete m_design;
    m_design = nullptr;
}

void ProjectEditorShellWidget::scheduleRebuild()
{
    // However many signals arrive before the frame ends, one callback is queued. A direct rebuild
    // in the meantime clears the flag, and the callback then finds nothing left to do.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    afterFrame(this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

void ProjectEditorShellWidget::rebuild()
{
    // Cleared before the work starts, so a change signalled during this rebuild queues another one
    // instead of being lost.
    m_rebuildQueued = false;
    requestBootstrap(m_sources->filesLoading(), m_sources->selectedProjectId());

    const WorkbenchSurface surface =
        m_sources->workbenchSurface();
    const QList<IdeLayoutZoneId> order = m_sources->layoutOrder();
    const IdeWorkspaceLayoutMode mode = IdeWorkspaceLayoutHelper::modeFor(order);
    // A zone missing from the order has index -1 and so counts as left of one that is present.
    // With the order AI, editor, explorer the test is 2 < 1, which puts the explorer on the right.
    const bool explorerOnLeft = order.indexOf(IdeLayoutZoneId::explorer) < order.indexOf(IdeLayoutZoneId::editor);
    const bool layoutChanged = mode != m_mode || explorerOnLeft != m_explorerOnLeft;
    // Stored before any surface is built because buildDevLayout reads both members. On the design
    // surface a changed order is only recorded here, and the next switch to the development
    // surface builds from it.
    m_mode = mode;
    m_explorerOnLeft = explorerOnLeft;
    if (!m_surfaceShown || surface != m_surface) {
        m_surfaceShown = true;
        showSurface(surface);
    } else if (layoutChanged && m_surface == WorkbenchSurface::dev) {
        buildDevLayout();
    }
    // Runs after the surface step, so an explorer created there with older file records is brought
    // up to date in the same rebuild.
    syncExplorer();
    applyCollapseFlags();
}

void ProjectEditorShellWidget::requestBootstrap(bool filesLoading, const QString &projectId)
{
    // The member is an optional, so the first call differs from every id, even an empty one. A
    // switch of project forgets both completion marks, and returning to an earlier project loads
    // it again.
    if (_requestedProjectId != projectId) {
        _requestedProjectId = projectId;
        _loadedProjectId.reset();
        _bootstrappedProjectId.reset();
    }
    // The next build retries once the assistant has its files.
    if (filesLoading || _bootstrappedProjectId == projectId || _bootstrapQueued || m_loadingProjectId == projectId)
        return;
    _bootstrapQueued = true;
    // Put off until after the frame because the bootstrap itself calls rebuild, which would
    // otherwise run nested inside the rebuild that asked for it.
    afterFrame(this, [this] {
        _bootstrapQueued = false;
        spawn(runBootstrap(QPointer<ProjectEditorShellWidget>(this)), QStringLiteral("ProjectEditorShell.bootstrap"));
    });
}

QCoro::Task<void> ProjectEditorShellWidget::runBootstrap(QPointer<ProjectEditorShellWidget> self)
{
    // The shell may have been destroyed between the queuing and this first step, hence a guarded
    // pointer in place of this.
    if (!self || !self->_requestedProjectId)
        co_return;
    // A copy, since the requested id can change while the load is suspended.
    const QString projectId = *self->_requestedProjectId;
    if (self->_bootstrappedProjectId == projectId || self->m_loadingProjectId == projectId)
        co_return;
    if (self->m_sources->filesLoading())
        co_return;
    QCoro::Task<void> loading = self->_ensureProjectOnDisk(projectId);
    co_await std::move(loading);
    // If another project was selected during the load, this result must not mark the new one as
    // bootstrapped; the rebuild for the new id makes its own request.
    if (!self || self->_requestedProjectId != projectId)
        co_return;
    self->_bootstrappedProjectId = projectId;
}

QCoro::Task<void> ProjectEditorShellWidget::_ensureProjectOnDisk(QString projectId)
{
    if (_hydrating || _loadedProjectId == projectId || m_loadingProjectId == projectId)
        co_return;
    QPointer<ProjectEditorShellWidget> self(this);
    if (!projectId.isEmpty()) {
        // Set before the rebuild below, which calls requestBootstrap again: the matching id stops
        // it from queuing a second load of the same project.
        m_loadingProjectId = projectId;
        // Clears the mark on every way out, exceptions included, but only while it still names
        // this project, so a later load's mark is left alone.
        const auto loaded = qScopeGuard([self, projectId] {
            if (self && self->m_loadingProjectId == projectId)
                self->m_loadingProjectId.reset();
        });
        if (m_session)
            m_session->enableCloudWorkspaceSource(CloudWorkspaceHelper::virtualRoot(projectId));
        // The rebuild that follows passes this flag to the explorer through explorerInput, so the
        // loading state shows before the pull begins.
        _hydrating = true;
        rebuild();
        std::exception_ptr failure;
        try {
            QCoro::Task<void> hydrating = _hydrateCloudFiles(projectId);
            co_await std::move(hydrating);
        } catch (...) {
            // Kept rather than handled here, so that the loading flag is reset and the layout
            // rebuilt on failure too. The rethrow then skips the loaded mark, and a later rebuild
            // may try again.
            failure = std::current_exception();
        }
        if (self) {
            self->_hydrating = false;
            self->rebuild();
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!self)
            co_return;
    }
    // An empty id comes straight here without a pull, so having no project selected also counts as
    // loaded.
    self->_loadedProjectId = projectId;
}

QCoro::Task<void> ProjectEditorShellWidget::_hydrateCloudFiles(QString projectId)
{
    QPointer<ProjectEditorShellWidget> self(this);
    try {
        // The explorer shows the listing before every content has arrived.
        std::function<void()> onListingReady = [self] {
            if (!self)
                return;
            self->notifyTreeChanged();
            self->_hydrating = false;
            // A new token changes the explorer key, so the rebuild below discards the present
            // explorer and creates one from the new listing. A clock reading of 5 ms gives the
            // token 5000.
            self->_explorerRefreshToken = QString::number(Clock::instance().nowMs() * 1000);
            self->rebuild();
        };
        // The sources stay while the pull runs, even if the shell goes.
        const std::shared_ptr<ProjectEditorShellSources> sources = m_sources;
        QCoro::Task<void> pulling = sources->pullFromGateway(projectId, std::move(onListingReady));
        co_await std::move(pulling);
        // The local sources pointer outlives the shell, but the members do not, so they may be
        // touched only after this check.
        if (!self)
            co_return;
        if (self->m_session) {
            for (const QString &path : sources->cachedFilePaths()) {
                if (!ProjectNewFileTypesHelper::isEditableTextPath(path))
                    continue;
                const std::optional<QString> text = sources->cachedText(path);
                // Missing and empty texts are passed over; the session receives only files with
                // content, under their normalized path.
                if (text && !text->isEmpty())
                    self->m_session->setSyncedCleanContent(CloudWorkspaceFileCache::_normalize(path), *text);
            }
        }
        self->notifyTreeChanged();
    } catch (const std::exception &error) {
        // A standard exception ends here, so the caller carries on as after a finished pull; an
        // exception of another type travels on to the caller.
        log(QStringLiteral("ProjectEditorShell: cloud hydrate failed ") + QString::fromUtf8(error.what()));
    }
}

void ProjectEditorShellWidget::notifyTreeChanged()
{
    if (m_session)
        m_session->notifyProjectTreeChanged(m_sources->cachedFilePaths());
}

void ProjectEditorShellWidget::showSurface(WorkbenchSurface surface)
{
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    const bool heldInside = focusBefore && isAncestorOf(focusBefore);
    // The guard runs on both ways out, once the panes have moved. It reports focus that was inside
    // the shell and whose widget has since been destroyed, lost the focus or become invisible, so
    // the keyboard can be given a new home.
    const auto reportDisplaced = qScopeGuard([&] {
        if (heldInside && (!focusBefore || QApplication::focusWidget() != focusBefore.data() || !focusBefore->isVisible()))
            emit keyboardDisplaced();
    });
    m_surface = surface;
    if (surface == WorkbenchSurface::design) {
        // Parking must come before the delete, or the outer split would take the panes inside it
        // along. The inner split goes with the outer one, so its pointer is cleared as well.
        parkPanes();
        delete m_outer;
        m_outer = nullptr;
        m_inner = nullptr;
        m_dev->hide();
        QWidget *given = m_design->attach(m_splitLayout, m_aiPanel);
        if (given)
            given->setParent(m_park);
        placeSurfaces();
        m_design->setActive(true);
        m_design->raise();
        return;
    }
    m_design->setActive(false);
    // Swapping in the filler releases the AI panel from the design surface before buildDevLayout
    // places it in a split. Whatever widget attach hands back is parked, so it keeps an owner.
    QWidget *given = m_design->attach(nullptr, m_filler);
    if (given)
        given->setParent(m_park);
    m_design->lower();
    buildDevLayout();
    m_dev->show();
    m_dev->raise();
}

void ProjectEditorShellWidget::parkPanes()
{
    // The splits go; what they show lives on.
    for (const QPointer<QWidget> &pane : {m_editor, m_aiPanel, m_explorer}) {
        // A pane already in the park is left alone; the others are hidden before changing parent,
        // and null entries are skipped.
        if (pane && pane->parentWidget() != m_park) {
            pane->hide();
            pane->setParent(m_park);
        }
    }
}

void ProjectEditorShellWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSurfaces();
}

void ProjectEditorShellWidget::placeSurfaces()
{
    // The development layout keeps a margin left, top and bottom; the design
    // surface fills the box.
    m_dev->setGeometry(rect().adjusted(kMargin, kMargin, 0, -kMargin));
    if (m_outer)
        m_outer->setGeometry(m_dev->rect());
    m_design->setGeometry(rect());
}

void ProjectEditorShellWidget::buildDevLayout()
{
    parkPanes();
    delete m_outer;
    m_outer = nullptr;
    m_inner = nullptr;
    // The reports capture the session instead of the shell and do nothing without one.
    const IdeTwoPaneSplit::CollapseReport storeExplorer = [session = m_session](double width) {
        if (session)
            session->storePreCollapseExplorerWidth(width);
    };
    const IdeTwoPaneSplit::CollapseReport storeAi = [session = m_session](double width) {
        if (session)
            session->storePreCollapseAiPanelWidth(width);
    };
    const ShellPane explorer = [this]() -> QWidget * { return explorerPane(); };
    const ShellPane editor = shellPaneOf(m_editor);
    const ShellPane ai = shellPaneOf(m_aiPanel);
    const auto shared = [this](IdeTwoPaneSplit *split, IdeSessionSplitRole role) {
        split->setSharedLayout(m_splitLayout);
        split->setRole(role);
        split->setExplorerAvailable(true);
    };

    using Mode = IdeWorkspaceLayoutMode;
    // With the editor in the middle, explorer and editor share the inner split and the AI panel is
    // the outer split's trailing pane.
    if (m_mode == Mode::explorerEditorAi || m_mode == Mode::aiEditorExplorer) {
        const bool aiLeft = m_mode == Mode::aiEditorExplorer;
        const ShellPane workspace = [this, explorer, editor, storeExplorer, shared]() -> QWidget * {
            auto *inner = new IdeTwoPaneSplit(explorer, editor);
            shared(inner, IdeSessionSplitRole::explorerEditor);
            inner->setSizedPane(0);
            inner->setDefaultFraction(0.2);
            inner->setResizePolicy(IdeSplitResizePolicy::symmetric);
            inner->setOnLeadingCollapsed(storeExplorer);
            // The explorer stays the leading pane in both modes and only the display is flipped.
            // That lets applyCollapseFlags address it as leading without asking which side it is
            // on.
            inner->setMirrored(!m_explorerOnLeft);
            inner->setWrapLeading(shellFrame(QMargins()));
            m_inner = inner;
            // Applies the flags to the inner split as soon as it exists, whenever the outer split
            // calls this factory. If that happens while the outer split is still being
            // constructed, the call returns early and the one at the end of buildDevLayout does
            // the work.
            applyCollapseFlags();
            return inner;
        };
        m_outer = new IdeTwoPaneSplit(workspace, ai, m_dev);
        shared(m_outer, IdeSessionSplitRole::editorAssistant);
        m_outer->setSizedPane(1);
        m_outer->setDefaultFraction(0.25);
        m_outer->setResizePolicy(IdeSplitResizePolicy::flexLeading);
        m_outer->setOnTrailingCollapsed(storeAi);
        m_outer->setMirrored(aiLeft);
        m_outer->setWrapTrailing(shellFrame(aiLeft ? QMargins(kMargin, 0, 0, 0) : QMargins(0, 0, kMargin, 0)));
    } else {
        // Here explorer and AI panel sit side by side as a pair, with the editor before or after
        // it. For editorExplorerAi both flags are true: the editor leads, the pair trails as sized
        // pane 1 with fraction 0.2, and the explorer leads within the pair.
        const bool explorerFirst = m_mode == Mode::explorerAiEditor || m_mode == Mode::editorExplorerAi;
        const bool editorFirst = m_mode == Mode::editorExplorerAi || m_mode == Mode::editorAiExplorer;
        const ShellPane pair = [this, explorer, ai, explorerFirst, storeExplorer, storeAi, shared]() -> QWidget * {
            auto *split = explorerFirst ? new IdeTwoPaneSplit(explorer, ai) : new IdeTwoPaneSplit(ai, explorer);
            // Unlike the mirrored split above, the pair really swaps its panes, and the role
            // records which one leads. applyCollapseFlags reads it back to send each width and
            // flag to the right pane.
            shared(split, explorerFirst ? IdeSessionSplitRole::explorerAi : IdeSessionSplitRole::aiExplorer);
            split->setSizedPane(0);
            split->setDefaultFraction(explorerFirst ? 0.2 : 0.25);
            split->setResizePolicy(IdeSplitResizePolicy::symmetric);
            split->setOnLeadingCollapsed(explorerFirst ? storeExplorer : storeAi);
            split->setOnTrailingCollapsed(explorerFirst ? storeAi : storeExplorer);
            split->setWrapLeading(shellFrame(QMargins(explorerFirst ? 0 : kMargin, 0, 0, 0)));
            split->setWrapTrailing(shellFrame(QMargins(0, 0, kMargin, 0)));
            m_inner = split;
            applyCollapseFlags();
            return split;
        };
        m_outer = editorFirst ? new IdeTwoPaneSplit(editor, pair, m_dev) : new IdeTwoPaneSplit(pair, editor, m_dev);
        shared(m_outer, editorFirst ? IdeSessionSplitRole::editorLeading : IdeSessionSplitRole::editorTrailing);
        m_outer->setSizedPane(editorFirst ? 1 : 0);
        m_outer->setDefaultFraction(m_mode == Mode::explorerAiEditor || m_mode == Mode::editorExplorerAi ? 0.2
                                                                                                            : 0.25);
        m_outer->setResizePolicy(IdeSplitResizePolicy::symmetric);
    }
    m_outer->setObjectName(QStringLiteral("workbench_outer_split"));
    applyCollapseFlags();
    placeSurfaces();
    // Qt keeps a child hidden when it is added to a parent that is already visible, so a layout
    // rebuilt in place has to be shown explicitly.
    m_outer->show();
}

void ProjectEditorShellWidget::applyCollapseFlags()
{
    // There is no outer split while the design surface shows, and without a session there are no
    // flags to apply.
    if (!m_outer || !m_session)
        return;
    const bool e = m_session->explorerCollapsed();
    const bool a = m_session->aiPanelCollapsed();
    const std::optional<double> re = m_session->explorerRestoreWidth();
    const std::optional<double> ra = m_session->aiPanelRestoreWidth();
    using Mode = IdeWorkspaceLayoutMode;
    m_outer->setExplorerCollapsed(e);
    m_outer->setAiCollapsed(a);
    if (m_mode == Mode::explorerEditorAi || m_mode == Mode::aiEditorExplorer) {
        m_outer->setTrailingRestoreWidth(ra);
        m_outer->setTrailingCollapsed(a);
        if (m_inner) {
            m_inner->setLeadingRestoreWidth(re);
            m_inner->setLeadingCollapsed(e);
        }
        return;
    }
    const bool editorFirst = m_mode == Mode::editorExplorerAi || m_mode == Mode::editorAiExplorer;
    if (m_inner) {
        const bool explorerFirst = m_inner->role() == IdeSessionSplitRole::explorerAi;
        m_inner->setLeadingRestoreWidth(explorerFirst ? re : ra);
        m_inner->setTrailingRestoreWidth(explorerFirst ? ra : re);
        m_inner->setLeadingCollapsed(explorerFirst ? e : a);
        m_inner->setTrailingCollapsed(explorerFirst ? a : e);
    }
    // The pair's side of the outer split closes only when both panes are collapsed. With the
    // explorer collapsed and the AI panel open, the inner split closes one pane and the outer one
    // stays open.
    if (editorFirst)
        m_outer->setTrailingCollapsed(e && a);
    else
        m_outer->setLeadingCollapsed(e && a);
}

ProjectEditorShellWidget::ExplorerInput ProjectEditorShellWidget::explorerInput() const
{
    return ExplorerInput{m_session ? m_session->projectRoot() : std::nullopt, m_explorerFiles, _hydrating};
}

QString ProjectEditorShellWidget::currentExplorerKey() const
{
    const QString root = m_session ? m_session->projectRoot().value_or(QString()) : QString();
    // Root r with token 5000 gives explorer-r-5000, so a change in either part makes a new key.
    return QStringLiteral("explorer-") + root + QLatin1Char('-') + _explorerRefreshToken.value_or(QString());
}

QWidget *ProjectEditorShellWidget::explorerPane()
{
    // Created on first demand and reused by later layouts. The key and loading state are noted at
    // that moment, so syncExplorer can compare against what this explorer was built with.
    if (!m_explorer && m_explorerFactory) {
        m_explorer = m_explorerFactory(explorerInput());
        m_explorerKey = currentExplorerKey();
        m_explorerHydrating = _hydrating;
    }
    return m_explorer;
}

void ProjectEditorShellWidget::syncExplorer()
{
    // While a chat streams, the records are read again only when the file
    // list itself changed, not for every streamed edit.
    bool filesChanged = false;
    const bool streaming = m_sources->isAnyChatStreaming();
    const qint64 revision = m_sources->fileListRevision();
    if (!streaming || revision != m_followedRevision) {
        m_followedRevision = revision;
        QList<FileModel> files = m_sources->effectiveFileModels();
        // Compared before the new records replace the old ones. They are stored even when the
        // paths match, so the next explorer input carries current records.
        filesChanged = !shellSameFilePaths(files, m_explorerFiles);
        m_explorerFiles = std::move(files);
    }
    if (!m_explorer)
        return;
    if (currentExplorerKey() != m_explorerKey) {
        // A new root or listing: the explorer starts from scratch.
        delete m_explorer;
        m_explorer = nullptr;
        // With the pointer cleared, the rebuilt layout's factory creates a fresh explorer. On the
        // design surface none is needed, and the next development layout makes it.
        if (m_surface == WorkbenchSurface::dev)
            buildDevLayout();
        return;
    }
    // Same key, so the existing explorer is kept and only told about changed paths or a changed
    // loading state.
    if ((filesChanged || m_explorerHydrating != _hydrating) && m_explorerUpdate) {
        m_explorerHydrating = _hydrating;
        m_explorerUpdate(m_explorer, explorerInput());
    }
}


} // namespace orvane
