/*
 * Shows the active file of the IDE session: a header row, the file tabs, a conflict banner when
 * there is one, and one body that suits the file. Notifications queue a single rebuild for after
 * the frame, and those of the sources queue none when the snapshot of what is shown is unchanged.
 * A rebuild resolves the text, turns it and the path into facts, lets the body rules choose a body
 * and a key, and replaces the body only when the key differs. Closing an unsaved tab and exporting
 * run as coroutines that hold the widget weakly and check it again after waiting.
 */
#include "app/ide/editor/development_editor_widget.h"

#include "app/workspace/cloud_workspace_file_cache.h"

#include "app/ai/blocks/media_preview_widget.h"
#include "app/core/after_frame.h"
#include "app/core/orvane_assert.h"
#include "app/core/spawn.h"
#include "app/ide/diff/editor_diff_review_widget.h"
#include "app/ide/editor/agent_file_conflict_banner.h"
#include "app/ide/editor/binary_asset_editor_placeholder.h"
#include "app/ai/blocks/chat_mermaid_preview_helper.h"
#include "app/ai/blocks/chat_mermaid_preview_widget.h"
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/development_editor_content.h"
#include "app/ide/editor/development_open_file_tabs.h"
#include "app/ide/editor/docs_preview_widget.h"
#include "app/ide/editor/docs_source_mode_bar.h"
#include "app/ide/editor/editor_placeholder_labels.h"
#include "app/ide/editor/file_type_skeleton_widget.h"
#include "app/ide/editor/orvane_ruruv_editor_widget.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/find/find_in_file_ruruv_bar_widget.h"
#include "app/ide/ide_unsaved_changes_dialog.h"
#include "app/ide/editor/missing_file_editor_placeholder.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/ide_keymap.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/ide_sidebar_toggle.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {
using EditorHostBody = DevelopmentEditorBodyRules::Body;
} // namespace

DevelopmentEditorWidget::DevelopmentEditorWidget(ControllerIdeSession &session, QWidget *parent)
    : DevelopmentEditorWidget(session, DevelopmentEditorSources::fromContainer(), parent)
{
}

// The content helper is built from m_sources, because the parameter has already been moved from by
// then. That relies on m_sources being declared before m_content in the class, since members are
// initialised in declaration order.
DevelopmentEditorWidget::DevelopmentEditorWidget(ControllerIdeSession &session, DevelopmentEditorSources sources,
                                                 QWidget *parent)
    : QWidget(parent), m_session(&session), m_sources(std::move(sources)),
      m_content(std::make_unique<DevelopmentEditorContent>(session, m_sources))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *headerPanel = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(headerPanel);
    headerColumn->setContentsMargins(6, 6, 6, 6);
    headerColumn->setSpacing(6);
    m_header = new QHBoxLayout;
    m_header->setSpacing(6);
    headerColumn->addLayout(m_header);
    // The tabs change nothing themselves. A click or a drag goes to the session, whose change
    // notification brings the new order or selection back through a rebuild; closing goes through
    // requestCloseTab so that unsaved text is asked about first.
    m_tabs = new DevelopmentOpenFileTabs(
        DevelopmentOpenFileTabs::Actions{
            [this](const QString &path) {
                if (m_session)
                    m_session->openEditorFile(path);
            },
            [this](const QString &path) { requestCloseTab(path); },
            [this](int from, int to) {
                if (m_session)
                    m_session->reorderOpenFileTabs(from, to);
            }},
        headerPanel);
    headerColumn->addWidget(m_tabs);
    column->addWidget(headerPanel);
    auto *pane = new QWidget(this);
    m_pane = new QVBoxLayout(pane);
    m_pane->setContentsMargins(0, 0, 0, 0);
    m_pane->setSpacing(0);
    // Only the pane stretches, so the header and tabs keep their own height and the body takes the
    // rest.
    column->addWidget(pane, 1);

    connect(m_session, &ChangeNotifier::changed, this, [this] { onSessionChanged(); });
    ORVANE_ASSERT(m_sources.assistant && m_sources.project && m_sources.actions);
    // Entries are weak pointers and may be null, so each is checked before connecting. as_const
    // keeps the loop from detaching the shared list.
    for (const QPointer<ChangeNotifier> &source : std::as_const(m_sources.watched)) {
        if (source)
            connect(source, &ChangeNotifier::changed, this, [this] { onSourceChanged(); });
    }
    if (m_sources.findInFile)
        connect(m_sources.findInFile, &ChangeNotifier::changed, this, [this] { onSourceChanged(); });
    if (m_sources.editorSurface)
        connect(m_sources.editorSurface, &ChangeNotifier::changed, this, [this] { onSourceChanged(); });
    // The revision and the stamp are taken as a baseline before the first rebuild, so that only
    // writes made after this point count as changes.
    m_lastLocalContentWrite = session.localContentWriteRevision();
    m_stampPath = session.activeFilePath();
    m_lastStamp = m_stampPath ? session.pathContentStamp(*m_stampPath) : 0;
    rebuild();
}

// The find bar and the tabs are deleted here, while the members they reach are still alive. The
// remaining child widgets go later, in the QWidget destructor, after this class's members have
// been destroyed; callbacks in them therefore need weak pointers.
DevelopmentEditorWidget::~DevelopmentEditorWidget()
{
    _streamReloadTimer.cancel();
    delete m_findBar;
    m_findBar = nullptr;
    delete m_tabs;
    m_tabs = nullptr;
}

// The limit is given in whole megabytes: a limit of 5242880 bytes, for instance, reads as 5 MB.
// Taking it from the cache's constant keeps the message in step with the limit.
QString DevelopmentEditorWidget::tooLargeText()
{
    return QStringLiteral("This file is too large to open in the editor (over %1 MB).")
        .arg(CloudWorkspaceFileCache::maxTextFileBytes / (1024 * 1024));
}

// True while any chat streams, not just one that touches the active file.
bool DevelopmentEditorWidget::streaming() const
{
    return m_sources.assistant->isAnyChatStreaming();
}

bool DevelopmentEditorWidget::canEdit() const { return m_sources.project->canEditProject(); }

// Collects what the zone draws from its sources into one comparable value. rebuild() stores it and
// onSourceChanged() compares a fresh one with it, so a source value that the zone starts to
// display has to be added here, or a change of it alone will not redraw.
DevelopmentEditorWidget::Shown DevelopmentEditorWidget::shownNow() const
{
    Shown shown;
    const std::optional<ProjectModel> project = m_sources.project->project();
    shown.projectId = project ? project->uid : QString();
    shown.aiPanelOnLeft = m_sources.project->aiPanelOnLeft();
    shown.canDelete = m_sources.project->canDeleteProject();
    shown.canEdit = canEdit();
    shown.theme = m_sources.project->themeId();
    shown.filesLoading = m_sources.assistant->filesLoading();
    shown.streaming = streaming();
    shown.path = m_session ? m_session->activeFilePath() : std::nullopt;
    if (shown.path) {
        // The assistant's files are looked up with forward slashes, so a path such as src\main.cpp
        // is searched for as src/main.cpp.
        const QString path = QString(*shown.path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QList<FileModel> files = m_sources.assistant->effectiveFileModels();
        const auto entry =
            std::find_if(files.cbegin(), files.cend(), [&path](const FileModel &file) { return file.path == path; });
        // A path the assistant does not list leaves the file empty in the snapshot; the file
        // turning up later then counts as a difference.
        if (entry != files.cend())
            shown.file = *entry;
        shown.assistantText = m_sources.assistant->contentForPath(path);
        shown.sessionContent = m_sources.assistant->hasSessionContentForPath(path);
    }
    // The find state is part of the snapshot because opening or closing the bar, or a new find
    // controller, has to rebuild the header row.
    if (const QPointer<ControllerFindInFile> &find = m_sources.findInFile) {
        shown.findController = find->findController();
        shown.findActive = find->isActive();
    }
    return shown;
}

// The stamp is looked at before the early return: an agent's write to the open file may leave the
// snapshot equal and would otherwise go unnoticed. Such a write is handled by the reload timer,
// not by the rebuild queued here.
void DevelopmentEditorWidget::onSourceChanged()
{
    noteSelectedStamp();
    if (m_shown && shownNow() == *m_shown)
        return;
    scheduleRebuild();
}

// Gives the number that marks the version of the text being shown. During streaming it is the
// throttled tick instead of the file's own stamp, so a burst of agent writes does not give the
// body a new key each time. Without a path or a session it is 0.
int DevelopmentEditorWidget::contentStamp(const std::optional<QString> &path) const
{
    if (streaming())
        return _streamReloadTick;
    return path && m_session ? m_session->pathContentStamp(*path) : 0;
}

// Folds any number of requests within a frame into one rebuild. Waiting for the frame to end also
// lets the handler that asked return before its widget may be deleted.
void DevelopmentEditorWidget::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    const QPointer<DevelopmentEditorWidget> self(this);
    afterFrame(this, [self] {
        if (!self)
            return;
        // Cleared before rebuilding, so that a request raised during the rebuild queues another
        // one and is not lost.
        self->m_rebuildQueued = false;
        self->rebuild();
    });
}

// Unlike a source notification, a session change is not compared with the snapshot: tabs, unsaved
// marks, conflicts and collapsed panels come from the session and are not part of it.
void DevelopmentEditorWidget::onSessionChanged()
{
    if (!m_session)
        return;
    // Every local write of file content the session records makes what was
    // resolved before suspect.
    if (m_session->localContentWriteRevision() != m_lastLocalContentWrite) {
        m_lastLocalContentWrite = m_session->localContentWriteRevision();
        m_content->_invalidateResolvedContentCache();
    }
    noteSelectedStamp();
    scheduleRebuild();
}

// Remembers the active path with its content stamp and asks for a reload when the stamp moves
// during streaming.
void DevelopmentEditorWidget::noteSelectedStamp()
{
    if (!m_session)
        return;
    // The session announces its disk writes only once they settle; the
    // assistant's notifications during a turn show an agent write sooner.
    const std::optional<QString> selected = m_session->activeFilePath();
    const int stamp = selected ? m_session->pathContentStamp(*selected) : 0;
    // Only a new stamp on the same path is a write. With a.cpp going from 3 to 4 a reload is
    // scheduled; going from a.cpp at 3 to b.cpp at 7 is just a change of tab, and the new pair is
    // recorded.
    if (selected == m_stampPath && stamp != m_lastStamp && streaming())
        _scheduleStreamFileReload();
    m_stampPath = selected;
    m_lastStamp = stamp;
}

// Throttles the reloads. The first write starts the timer and later ones leave it running without
// restarting it, so a steady stream of writes still shows up once per interval instead of being
// put off until it stops.
void DevelopmentEditorWidget::_scheduleStreamFileReload()
{
    if (_streamReloadTimer.isActive())
        return;
    const QPointer<DevelopmentEditorWidget> self(this);
    _streamReloadTimer = Clock::instance().singleShot(streamReloadThrottleMs, this, [self] {
        if (!self)
            return;
        // The handle is emptied first so that the next write can start a new timer. The tick then
        // goes up before the rebuild, because contentStamp() passes it on to the text resolver and
        // into the body key.
        self->_streamReloadTimer = TimerHandle();
        ++self->_streamReloadTick;
        self->rebuild();
    });
}

// Switches one document between its preview and its source. The path is kept with forward slashes,
// so both spellings of it share one entry, and asking for the mode already set does nothing.
void DevelopmentEditorWidget::_setDocsSourceEditMode(const QString &path, bool on)
{
    const QString key = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool changed = on ? !_docsSourceEditPaths.contains(key) : _docsSourceEditPaths.contains(key);
    if (!changed)
        return;
    if (on)
        _docsSourceEditPaths.insert(key);
    else
        _docsSourceEditPaths.remove(key);
    // Called from a button of the body the rebuild replaces: it runs after
    // the click has returned.
    scheduleRebuild();
}

// Normalises the path in the same way as the setter; the two must agree or a stored mode would not
// be found.
bool DevelopmentEditorWidget::_isDocsSourceEditMode(const QString &path) const
{
    return _docsSourceEditPaths.contains(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

// Brings the whole zone in line with the session and the sources. It may run at any time, since
// each part compares what it has with what is wanted before replacing it.
void DevelopmentEditorWidget::rebuild()
{
    // A rebuild set off from inside another one is dropped, so the parts never see a half-replaced
    // body.
    if (!m_session || m_building)
        return;
    m_building = true;
    m_shown = shownNow();
    const std::optional<ProjectModel> project = m_sources.project->project();
    const QString projectId = project ? project->uid : QString();
    // The remembered id starts out unset, which differs even from the empty id of no project, so
    // the first rebuild clears the cache too. Later on, text resolved for one project is not
    // carried over to the next.
    if (_lastProjectId != projectId) {
        _lastProjectId = projectId;
        m_content->_invalidateResolvedContentCache();
    }
    // Makes the same check as onSessionChanged(), for rebuilds that arrive by another way, such as
    // the reload timer. Whichever sees the new revision first records it, so one write clears the
    // cache once.
    if (m_session->localContentWriteRevision() != m_lastLocalContentWrite) {
        m_lastLocalContentWrite = m_session->localContentWriteRevision();
        m_content->_invalidateResolvedContentCache();
    }
    rebuildHeader();
    m_tabs->setVisible(!m_session->openFilePaths().isEmpty());
    const QStringList waiting = IdeUnsavedChangesDialog::pathsWaitingForSave(*m_session);
    m_tabs->setPaths(m_session->openFilePaths(), m_session->activeFilePath(),
                     QSet<QString>(waiting.begin(), waiting.end()));
    const std::optional<QString> path = m_session->activeFilePath();
    rebuildBanner(path);
    // The body comes before the find bar, which depends on the kind of body and on the code editor
    // made here.
    rebuildBody(path);
    rebuildFindBar();
    m_building = false;
}

// Creates the buttons on the first call and afterwards only shows or hides them. The AI button
// exists on both sides, and at most one is visible: with the panel collapsed, the one on the side
// where the panel sits.
void DevelopmentEditorWidget::rebuildHeader()
{
    const bool aiCollapsed = m_session->aiPanelCollapsed();
    const bool aiLeft = m_sources.project->aiPanelOnLeft();
    const bool explorerCollapsed = m_session->explorerCollapsed();
    if (!m_headerBar) {
        const QPointer<ControllerIdeSession> session = m_session;
        m_leftAiToggle = new IdeSidebarToggleButton(IdeSidebarToggleSide::left, QStringLiteral("Show AI assistant"),
                                                    [session] {
                                                        if (session)
                                                            session->toggleAiPanelCollapsed();
                                                    },
                                                    28.0, this);
        m_explorerToggle = new IdeSidebarToggleButton(IdeSidebarToggleSide::left,
                                                      QStringLiteral("Show project explorer"),
                                                      [session] {
                                                          if (session)
                                                              session->toggleExplorerPanelCollapsed();
                                                      },
                                                      28.0, this);
        // The run toolbar and the find-in-file bar take this place when they come.
        m_headerBar = new IdePanelHeaderBar(new QWidget, Qt::AlignCenter, true, this);
        IdePanelHeaderIconButton::Options search;
        search.tooltip = QStringLiteral("Find in files (") + IdeKeymap::shortcutLabelFor(IdeKeyBindingId::findInFiles) +
                         QLatin1Char(')');
        search.icon = QStringLiteral("search");
        m_search = new IdePanelHeaderIconButton(
            search,
            [this] { m_sources.actions->revealFindInFiles(); },
            this);
        m_rightAiToggle = new IdeSidebarToggleButton(IdeSidebarToggleSide::right, QStringLiteral("Show AI assistant"),
                                                     [session] {
                                                         if (session)
                                                             session->toggleAiPanelCollapsed();
                                                     },
                                                     28.0, this);
        m_header->addWidget(m_leftAiToggle);
        m_header->addWidget(m_explorerToggle);
        m_header->addWidget(m_headerBar, 1);
        m_header->addWidget(m_search);
        m_header->addWidget(m_rightAiToggle);
        // The find bar is shorter than the bar it stands in for: the row keeps
        // its height, so the code below does not move when it opens.
        m_header->addStrut(m_headerBar->minimumHeight());
    }
    m_leftAiToggle->setVisible(aiCollapsed && aiLeft);
    m_explorerToggle->setVisible(explorerCollapsed);
    m_rightAiToggle->setVisible(aiCollapsed && !aiLeft);
    rebuildExportButton();
}

// Opens, replaces or removes the find bar. It needs an active find controller and a plain code
// editor body; the source mode of a document has a code editor too, but gets no bar.
void DevelopmentEditorWidget::rebuildFindBar()
{
    const QPointer<ControllerFindInFile> &find = m_sources.findInFile;
    FindController *controller = find ? find->findController() : nullptr;
    const bool show = controller && find->isActive() && m_bodyKind == EditorHostBody::codeEditor && m_codeBody;
    // A bar is tied to the controller it was made with, so a different controller means a new bar
    // even while find stays open.
    if (m_findBar && (!show || m_findBar->findController() != controller)) {
        QWidget *focused = QApplication::focusWidget();
        // Has to be read before the delete, after which the focus can no longer be traced to the
        // bar.
        const bool hadFocus = focused && m_findBar->isAncestorOf(focused);
        delete m_findBar;
        m_findBar = nullptr;
        // Closing the bar (Esc) hands the keyboard back to the code.
        if (hadFocus && m_codeBody) {
            const QList<QWidget *> inside = m_codeBody->findChildren<QWidget *>();
            for (QWidget *widget : inside) {
                // The whole StrongFocus mask must match. A widget with ClickFocus only (2 & 11
                // gives 2) is passed over, while one with WheelFocus (15 & 11 gives 11) is
                // accepted. The first visible match gets the keyboard.
                if ((widget->focusPolicy() & Qt::StrongFocus) == Qt::StrongFocus && widget->isVisible()) {
                    widget->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
        }
    }
    if (show && !m_findBar) {
        m_findBar = new FindInFileRuruvBarWidget(controller, this);
        // Placed just before the header's middle and with the same stretch, so it fills the same
        // space once that is hidden below.
        m_header->insertWidget(m_header->indexOf(m_headerBar), m_findBar, 1);
    }
    // The bar takes the place of the header's middle while it is open.
    m_headerBar->setVisible(!show);
}

// Shows the export button to users who may delete the project, either ready or busy. Whether the
// present button is the busy one is read back from its press state: the busy form is made without
// a press handler.
void DevelopmentEditorWidget::rebuildExportButton()
{
    const bool allowed = m_sources.project->canDeleteProject();
    const bool shownBusy = m_export && !m_export->isPressEnabled();
    if (m_export && allowed && shownBusy == _isExporting)
        return;
    // The button may be the one being pressed right now.
    if (m_export) {
        // Hidden at once because deleteLater() only takes effect when control returns to the event
        // loop, and two buttons would show until then.
        m_export->hide();
        m_export->deleteLater();
    }
    m_export = nullptr;
    if (!allowed)
        return;
    IdePanelHeaderIconButton::Options options;
    options.color = QColor::fromRgba(OrvaneColors::accent);
    std::function<void()> press;
    if (_isExporting) {
        options.tooltip = QStringLiteral("Exporting…");
        options.child = new OrvaneBusyMark(16);
    } else {
        options.tooltip = QStringLiteral("Export project");
        options.icon = QStringLiteral("drive_folder_upload");
        press = [this] { _exportProject(); };
    }
    m_export = new IdePanelHeaderIconButton(options, std::move(press), this);
    // Inserted before the right AI button, which therefore must exist already; rebuildHeader()
    // creates it before calling this.
    m_header->insertWidget(m_header->indexOf(m_rightAiToggle), m_export);
}

// Keeps the banner while the conflict path stays the same and replaces it otherwise. The session
// may report a conflict path different from the one asked about, so that reported path is what is
// compared and reloaded.
void DevelopmentEditorWidget::rebuildBanner(const std::optional<QString> &path)
{
    const std::optional<QString> conflict = path ? m_session->agentConflictPathFor(*path) : std::nullopt;
    if (m_banner && conflict && m_bannerPath == *conflict)
        return;
    if (m_banner) {
        m_banner->hide();
        m_banner->deleteLater();
    }
    m_banner = nullptr;
    if (!conflict)
        return;
    m_bannerPath = *conflict;
    const QPointer<ControllerIdeSession> session = m_session;
    const QString conflicted = *conflict;
    m_banner = new AgentFileConflictBanner(
        conflicted,
        [session, conflicted] {
            if (session)
                session->reloadAgentConflictFromDisk(conflicted);
        },
        this);
    // Position 0 keeps the banner above the body, whichever of the two was added first.
    m_pane->insertWidget(0, m_banner);
}

// Gathers what the body rules need to choose a body. Without a path only the loading state and the
// empty text matter, and the other facts keep their defaults.
DevelopmentEditorBodyRules::Facts DevelopmentEditorWidget::factsFor(const std::optional<QString> &path,
                                                                    const QString &text, bool filesLoading) const
{
    DevelopmentEditorBodyRules::Facts facts;
    facts.path = path;
    facts.filesLoading = filesLoading;
    facts.contentEmpty = text.isEmpty();
    if (!path)
        return facts;
    const QString p = *path;
    facts.media = ProjectWorkspaceHelper::isMediaPreviewPath(p);
    facts.chatDiagram = ChatMermaidPreviewHelper::isPreviewPath(p);
    facts.docs = DevelopmentEditorBodyRules::isDocsPreviewPath(p);
    facts.docsSource = _isDocsSourceEditMode(p);
    facts.reviewOpen = m_session->isDiffReviewOpen(p);
    // Seeded, dirty or edited text and an open diff review all count as held in memory. Such a
    // file is not refused for its bytes and needs no copy on disk to exist.
    facts.inMemory = m_session->openFileContentSeedForPath(p).has_value() || m_session->isPathDirty(p) ||
                     m_session->editedContentForPath(p).has_value() || facts.reviewOpen;
    // A file whose bytes are not text is shown as one the editor cannot open.
    facts.binary = ProjectWorkspaceHelper::isBinaryAssetPath(p) ||
                   (text.isEmpty() && !facts.inMemory && m_content->refusalFor(p).has_value());
    const std::optional<QString> root = m_session->projectRoot();
    // Applies only under a cloud workspace root, where a listed file's content may still be on its
    // way.
    facts.contentPending = root && DevelopmentEditorBodyRules::isCloudWorkspaceRoot(*root) &&
                           CloudWorkspaceFileCache::isAwaitingContent(p);
    facts.tooLarge = DevelopmentEditorContent::isTooLargeToOpen(root, p);
    // The disk is asked only when there is no text and nothing in memory. A file of zero bytes
    // thus still counts as existing, while an absent one does not. The project check comes first,
    // so the lookup is made only for paths the project admits.
    facts.exists = !text.isEmpty() || facts.inMemory ||
                   DevelopmentEditorBodyRules::existsOnDisk(p, root, [root](const QString &relative) {
                       return root && DevelopmentEditorContent::admitsProjectPath(root, relative) &&
                              ProjectWorkspaceHelper::projectRelativeFileExists(*root, relative);
                   });
    return facts;
}

// Resolves the text, chooses the body and either keeps the present one or makes another. When the
// key is unchanged the widget stays, and with it the editor's own state; new text reaches it
// through bindCodeBody().
void DevelopmentEditorWidget::rebuildBody(const std::optional<QString> &path)
{
    const bool filesLoading = m_sources.assistant->filesLoading();
    const QList<FileModel> files = m_sources.assistant->effectiveFileModels();
    const int stamp = contentStamp(path);
    QString text = m_content->_resolveEditorContent(stamp, files, filesLoading, path);
    // The user's unsaved edit always wins over the agent's live text.
    if (path && streaming() && !m_session->editedContentForPath(*path)) {
        // Empty live text means there is nothing to show from the assistant, so the resolved text
        // stays and the editor is not blanked.
        const QString live = m_sources.assistant->contentForPath(*path);
        if (!live.isEmpty())
            text = live;
    }
    const DevelopmentEditorBodyRules::Facts facts = factsFor(path, text, filesLoading);
    const EditorHostBody body = DevelopmentEditorBodyRules::choose(facts);
    const QString key =
        DevelopmentEditorBodyRules::keyFor(body, _lastProjectId.value_or(QString()), path.value_or(QString()), stamp);
    m_shownText = text;
    // The key is built from the body kind, project, path and stamp. The old body is deleted before
    // the new one is made, so two editors are never alive in the pane together.
    if (key != m_bodyKey || !m_body) {
        dropBody();
        m_bodyKind = body;
        m_bodyKey = key;
        m_body = makeBody(body, path.value_or(QString()));
        m_pane->addWidget(m_body, 1);
    }
    const bool codeShown = body == EditorHostBody::codeEditor || body == EditorHostBody::docsSource;
    if (codeShown && path)
        bindCodeBody(*path, text);
    // Any other body passes no path, which removes a review bar left from before.
    syncReviewBar(codeShown ? path : std::nullopt);
}

// A new factory is used for the next bar to be made; a bar already shown for the same path and
// body stays. An empty factory takes the bar away at the next rebuild.
void DevelopmentEditorWidget::setReviewBarFactory(ReviewBarFactory factory)
{
    m_reviewBarFactory = std::move(factory);
    scheduleRebuild();
}

// Keeps one review bar over the body while the file's diff review is open. The bar is made as a
// child of the body, so replacing the body deletes it, and the weak pointer then reads null.
void DevelopmentEditorWidget::syncReviewBar(const std::optional<QString> &path)
{
    const bool wanted = m_reviewBarFactory && m_body && path && m_session && m_session->isDiffReviewOpen(*path);
    const QString key =
        wanted ? DevelopmentEditorBodyRules::reviewBarKey(_lastProjectId.value_or(QString()), *path) : QString();
    // A new path (or a new body) is a new bar.
    if (m_reviewBar && (m_reviewBar->property("reviewBarKey").toString() != key || m_reviewBar->parentWidget() != m_body))
        delete m_reviewBar.data();
    if (!wanted)
        return;
    if (!m_reviewBar) {
        m_reviewBar = m_reviewBarFactory(*path, m_body);
        // The factory may decline by returning null; it is asked again at the next rebuild.
        if (!m_reviewBar)
            return;
        // Forgetting the theme makes the step below give the new bar its palette, even if the
        // theme has not changed since the last bar.
        m_reviewBarTheme.reset();
        m_reviewBar->setProperty("reviewBarKey", key);
        // The bar lies over the body outside its layout, so nothing moves it when the body is
        // resized. The filter does that, by way of placeReviewBar().
        m_body->installEventFilter(this);
        placeReviewBar();
        m_reviewBar->show();
        m_reviewBar->raise();
    }
    // The bar's counts and chips follow the chosen editor theme.
    if (auto *bar = qobject_cast<EditorDiffReviewWidget *>(m_reviewBar.data())) {
        const CodeEditorThemeId theme = m_sources.project->themeId();
        if (m_reviewBarTheme != theme) {
            m_reviewBarTheme = theme;
            bar->setDiffPalette(EditorDiffReviewWidget::paletteFromTheme(CodeEditorThemes::byId(theme)));
        }
    }
}

// The review widget works out its own rectangle from the body's width. Any other widget a factory
// returns is put in the top left corner at its preferred size.
void DevelopmentEditorWidget::placeReviewBar()
{
    if (!m_reviewBar || !m_body)
        return;
    if (auto *bar = qobject_cast<EditorDiffReviewWidget *>(m_reviewBar.data()))
        bar->setGeometry(bar->overlayGeometry(m_body->width()));
    else
        m_reviewBar->setGeometry(QRect(QPoint(0, 0), m_reviewBar->sizeHint()));
}

// Only reacts to the resize and passes the event on, so the body still handles it.
bool DevelopmentEditorWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        placeReviewBar();
    return QWidget::eventFilter(watched, event);
}

// Deletes the body at once, not later. Code running inside the body, such as a button's click,
// must therefore go through scheduleRebuild() and not rebuild directly.
void DevelopmentEditorWidget::dropBody()
{
    // The bar drives the body's find controller: it goes first.
    delete m_findBar;
    m_findBar = nullptr;
    delete m_body;
    m_body = nullptr;
    // The editor is a descendant of the body and went with it, so its pointer must not be kept.
    m_codeBody = nullptr;
}

// Builds the body inside a shell filled with the editor theme's background. The shell owns what is
// put in it, so deleting the shell clears up everything. The path is empty only when no file is
// selected.
QWidget *DevelopmentEditorWidget::makeBody(EditorHostBody body, const QString &path)
{
    const CodeEditorThemeId theme = m_sources.project->themeId();
    const QColor background = QColor::fromRgba(CodeEditorThemes::byId(theme).background);
    const std::optional<QString> root = m_session->projectRoot();
    auto *shell = new QWidget(this);
    // Without this the widget would not paint the window colour set in the palette below.
    shell->setAutoFillBackground(true);
    QPalette palette = shell->palette();
    palette.setColor(QPalette::Window, background);
    shell->setPalette(palette);
    auto *layout = new QVBoxLayout(shell);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *inner = nullptr;
    switch (body) {
    case EditorHostBody::noSelection:
        inner = EditorPlaceholderLabels::make(QStringLiteral("Select a file in the project tree"), 14,
                                              OrvaneColors::mutedText, false, shell);
        break;
    case EditorHostBody::skeleton:
        inner = new FileTypeSkeletonWidget(path, shell);
        break;
    case EditorHostBody::binaryAsset:
        // A file recognised as binary by its path may have no refusal recorded, and then none is
        // passed on.
        inner = new BinaryAssetEditorPlaceholder(path, root, shell,
                                                 m_content->refusalFor(path).value_or(TextFileCodec::Refusal::none));
        break;
    case EditorHostBody::tooLarge:
        inner = EditorPlaceholderLabels::make(tooLargeText(), 14, OrvaneColors::mutedText, false, shell);
        break;
    case EditorHostBody::media:
        inner = new MediaPreviewWidget(path, root, background, shell);
        break;
    case EditorHostBody::chatDiagram:
        // The tab follows the session itself and closes through it.
        inner = new ChatMermaidPreviewWidget(path, background, shell);
        break;
    case EditorHostBody::missing:
        inner = new MissingFileEditorPlaceholder(path, shell);
        break;
    case EditorHostBody::docsPreview: {
        // Stays empty when the user may not edit or the document lies outside the project; the
        // preview is then given no way into the source mode.
        std::function<void()> editSource;
        if (canEdit() && !DevelopmentEditorBodyRules::isExternalPath(path))
            editSource = [this, path] { _setDocsSourceEditMode(path, true); };
        inner = new DocsPreviewWidget(path, root, background, DocsPreviewWidget::kDiagramHeightLimit,
                                      std::move(editSource), shell);
        break;
    }
    case EditorHostBody::docsSource:
    case EditorHostBody::codeEditor: {
        if (body == EditorHostBody::docsSource)
            layout->addWidget(new DocsSourceModeBar(path, [this, path] { _setDocsSourceEditMode(path, false); }, shell));
        // The actions may supply an editor of their own. When they return null the standard editor
        // is made, together with the sources it uses to decide when to take the focus back.
        DevelopmentCodeEditorBody *code = m_sources.actions->codeEditor(shell);
        if (!code) {
            auto *editor = new OrvaneRuruvEditorWidget(*m_session, m_sources.findInFile, shell);
            QList<QPointer<ChangeNotifier>> busy = m_sources.watched;
            // The long task is not among the watched notifiers, so it is added to this copy; the
            // zone's own list stays as it is.
            busy.append(m_sources.longTask);
            editor->setFocusReturnSources(m_sources.assistant, m_sources.actions, busy);
            code = editor;
        }
        // Puts a supplied editor under the shell too, so that it is deleted with the body.
        code->setParent(shell);
        // The content helper is a member and is destroyed before the child widgets, so an editor
        // reporting a last change during teardown must find a null pointer here.
        const QPointer<DevelopmentEditorContent> content = m_content.get();
        code->setChangeCallback([content](const QString &text, const QString &changed) {
            if (content)
                content->_onCodeChanged(text, changed);
        });
        code->setEditCallback([content](const IdeEditedText &text, const QString &changed) {
            if (content)
                content->_onCodeEdited(text, changed);
        });
        m_codeBody = code;
        inner = code;
        break;
    }
    }
    // The stretch gives the inner widget all the height left, which for a document's source is
    // what remains under the mode bar.
    layout->addWidget(inner, 1);
    return shell;
}

// Runs at each rebuild that shows code, also when the editor was kept, so changed text, theme or
// editing rights reach it without a new widget.
void DevelopmentEditorWidget::bindCodeBody(const QString &path, const QString &text)
{
    if (!m_codeBody)
        return;
    const CodeEditorThemeId theme = m_sources.project->themeId();
    // Library files outside the project are view-only.
    const bool readOnly = !canEdit() || DevelopmentEditorBodyRules::isExternalPath(path);
    m_codeBody->bind(path, text, theme, readOnly);
}

// Closes a tab with nothing to save at once and asks about the others. While the question for a
// path is open, further requests for that path are ignored; other tabs can still be asked about.
void DevelopmentEditorWidget::requestCloseTab(const QString &path)
{
    if (!m_session)
        return;
    if (!IdeUnsavedChangesDialog::isWaitingForSave(*m_session, path)) {
        m_session->closeFile(path);
        return;
    }
    if (m_closeQuestions.contains(path))
        return;
    spawn(closeUnsavedTab(QPointer<DevelopmentEditorWidget>(this), path),
          QStringLiteral("DevelopmentEditorWidget.closeTab"));
}

// Asks what to do with the unsaved text, then discards, saves or leaves it. The arguments are
// taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> DevelopmentEditorWidget::closeUnsavedTab(QPointer<DevelopmentEditorWidget> self, QString path)
{
    QPointer<ControllerIdeSession> session = self->m_session;
    self->m_closeQuestions.insert(path);
    QCoro::Task<IdeUnsavedChangesChoice> asking =
        IdeUnsavedChangesDialog::ask(self.data(), IdeUnsavedChangesDialog::closeTabMessage(path));
    const IdeUnsavedChangesChoice choice = co_await std::move(asking);
    // The widget may have been destroyed while the question was open; its members are off limits
    // until this check has passed.
    if (!self)
        co_return;
    // Removed before any of the exits below, cancelling included, so the tab can be asked about
    // again.
    self->m_closeQuestions.remove(path);
    if (!session)
        co_return;
    switch (choice) {
    case IdeUnsavedChangesChoice::cancel:
        co_return;
    // From here on only the session is used, so a save under way can still close its file if the
    // widget goes in the meantime.
    case IdeUnsavedChangesChoice::discard:
        // The file keeps what the disk holds; a later open shows that.
        session->reloadPathsFromDisk({path});
        session->closeFile(path);
        co_return;
    case IdeUnsavedChangesChoice::save:
        break;
    }
    try {
        // The user asked for this save: it goes over a change on disk too.
        QCoro::Task<void> saving = session->flushPendingDiskSaveForPath(path, true);
        co_await std::move(saving);
    } catch (...) {
        // The writer reported its own failure; the edit and its tab stay.
        co_return;
    }
    // A refused write leaves the edit dirty: its tab stays open with it.
    if (session && !session->isPathDirty(path))
        session->closeFile(path);
}

// Checks the right again at the press, since it may have changed after the button was drawn.
void DevelopmentEditorWidget::_exportProject()
{
    if (_isExporting || !m_sources.project->canDeleteProject())
        return;
    spawn(runExport(QPointer<DevelopmentEditorWidget>(this)), QStringLiteral("DevelopmentEditorWidget.export"));
}

// Asks for a folder and exports the project into it. The name and the file list are taken before
// the question, so the export writes the files as they were when the button was pressed.
QCoro::Task<void> DevelopmentEditorWidget::runExport(QPointer<DevelopmentEditorWidget> self)
{
    const std::optional<ProjectModel> project = self->m_sources.project->project();
    const QString name = project ? project->name : QStringLiteral("App");
    const QList<FileModel> files = self->m_sources.assistant->effectiveFileModels();
    // The actions outlive the zone for as long as the export runs.
    const std::shared_ptr<DevelopmentEditorActions> actions = self->m_sources.actions;
    QCoro::Task<std::optional<QString>> asking = actions->exportDialog(self.data(), name);
    const std::optional<QString> folder = co_await std::move(asking);
    // No folder means the dialog was dismissed. The busy state has not been set yet, so there is
    // nothing to undo.
    if (!self || !folder)
        co_return;
    self->_isExporting = true;
    self->rebuildExportButton();
    try {
        QCoro::Task<void> exporting = actions->exportProject(self.data(), *folder, files, name);
        co_await std::move(exporting);
    } catch (...) {
        // The button is made ready again before the error goes on, or it would stay busy after a
        // failed export. Rethrowing leaves the error to the spawn that started this.
        if (self) {
            self->_isExporting = false;
            self->rebuildExportButton();
        }
        throw;
    }
    if (!self)
        co_return;
    self->_isExporting = false;
    self->rebuildExportButton();
}

} // namespace orvane
