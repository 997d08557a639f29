/*
 * Shows one code file at a time and keeps the widget's m_content and the controller's document in
 * step with the session. bind() takes the path, text, theme and read-only flag; _bindEditor()
 * carries them into the controller, and _build() then chooses between skeleton, view and fallback.
 * A text of kPreparedTextLength or more is built on a worker and put in later, and a generation
 * counter rejects results that have been overtaken. Text from the session goes in under
 * _applyingExternalContent, which keeps _onTextChanged() from reporting it as a user's edit.
 * Scroll restoring waits for a later frame, and a focus grab waits until the code field is
 * visible.
 */
#include "app/ide/editor/orvane_ruruv_editor_widget.h"

#include "app/core/after_frame.h"
#include "app/core/async.h"
#include "app/core/change_notifier.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/file_type_skeleton_widget.h"
#include "app/ide/editor/flutter_live_template_helper.h"
#include "app/ide/editor/orvane_web_code_fallback_widget.h"
#include "app/ide/editor/ruruv_editor_theme_mapper.h"
#include "app/ide/editor/ruruv_ide_selection_overlay.h"
#include "app/ide/editor/scrivet_code_configuration_helper.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_editor_undo_stack_helper.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "app/ide/session/ide_external_editor_path_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/ui/ide_keymap.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_error.h"
#include "scrivet/native/editor_native_api.h"
#include "scrivet/native/editor_native_lib.h"
#include "scrivet/core/undo_redo_controller.h"
#include "scrivet/find/find_controller.h"
#include "scrivet/lsp/lsp_paths.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QEvent>
#include <QFutureWatcher>
#include <QStackedLayout>

#include <qcoro/qcorofuture.h>

namespace orvane {
namespace {

// The QPointer reads null once the widget it names is destroyed, so a caller gets either a living
// editor or null.
QPointer<OrvaneRuruvEditorWidget> &ruruvLastFocused()
{
    static QPointer<OrvaneRuruvEditorWidget> editor;
    return editor;
}

// The path is taken by value because replace() works in place; the caller's string stays as it
// was.
QString ruruvSlashed(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// While a grab waits for the editor to show: the user giving the keyboard
// to a control outside the editor by Tab, Shift+Tab or a click says where it
// should stay, so the grab is dropped. Only a move made while such a key or
// press is being handled counts: Qt also moves the focus on by Tab's rule
// when the control holding it is hidden, which is no choice of the user's.
class RuruvDeferredGrabWatch : public QObject {
public:
    // The editor is the parent, so the watch cannot outlive m_editor.
    RuruvDeferredGrabWatch(QWidget *editor, std::function<void()> onUserMoved)
        : QObject(editor), m_editor(editor), m_onUserMoved(std::move(onUserMoved))
    {
        // Installed on the application, since the key or press that moves the focus away may be
        // delivered to any widget.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Qt reports Shift+Tab as Key_Backtab, so both directions are tested by key alone.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                steer();
            break;
        }
        case QEvent::MouseButtonPress:
            steer();
            break;
        case QEvent::FocusIn: {
            // An application filter also sees events sent to objects that are not widgets, such as
            // windows; the cast below is valid for widgets only.
            if (!m_steering || !watched->isWidgetType())
                break;
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                reason == Qt::MouseFocusReason;
            auto *widget = static_cast<QWidget *>(watched);
            // Focus landing on the editor or one of its children is no move away, so the grab
            // stays pending.
            if (byUser && widget != m_editor && !m_editor->isAncestorOf(widget))
                m_onUserMoved();
            break;
        }
        default:
            break;
        }
        // The watch only looks on; the event goes on to its receiver.
        return false;
    }

private:
    // Until the key or press in hand has been handled.
    void steer()
    {
        // One press can pass the filter several times as it travels from window to widget to
        // parent; a single queued reset is enough for all of them.
        if (m_steering)
            return;
        m_steering = true;
        // The queued call runs once control is back in the event loop, after the focus change that
        // the key or press causes directly. The watch is the context object, so the call is
        // dropped if the watch is deleted first.
        QMetaObject::invokeMethod(this, [this] { m_steering = false; }, Qt::QueuedConnection);
    }

    QWidget *m_editor;
    std::function<void()> m_onUserMoved;
    bool m_steering = false;
};

// Only the first combination of a sequence is carried over: a binding of Ctrl+K, Ctrl+C would give
// Ctrl+K. An unbound action gives a default-made activator.
ScrivetKeyActivator ruruvActivatorOf(IdeKeyBindingId id)
{
    const QKeySequence sequence = IdeKeymap::activatorFor(id);
    ScrivetKeyActivator activator;
    if (sequence.isEmpty())
        return activator;
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers m = combination.keyboardModifiers();
    activator.key = combination.key();
    activator.control = m.testFlag(Qt::ControlModifier);
    activator.shift = m.testFlag(Qt::ShiftModifier);
    activator.alt = m.testFlag(Qt::AltModifier);
    activator.meta = m.testFlag(Qt::MetaModifier);
    return activator;
}

} // namespace

OrvaneRuruvEditorWidget::OrvaneRuruvEditorWidget(ControllerIdeSession &session, ControllerFindInFile *findInFile,
                                                 QWidget *parent)
    : DevelopmentCodeEditorBody(parent), m_session(session), m_findInFile(findInFile),
      _verticalScroll(std::make_unique<ScrivetScrollController>()),
      _horizontalScroll(std::make_unique<ScrivetScrollController>())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The outer widget takes no keyboard focus itself; _grabFocus() gives it to the view's code
    // field.
    setFocusPolicy(Qt::NoFocus);
    // Requests made before this editor existed count as seen, so only later ones can ask for the
    // keyboard in _onSessionChanged().
    m_seenOpenRequests = m_session.openRequests().size();
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The callback is held by the shared helper, not by this widget, so it goes through a QPointer
    // rather than a bare this.
    const QPointer<OrvaneRuruvEditorWidget> self(this);
    m_captureBinding = IdeEditorViewportHelper::instance().bindMountedCapture([self] {
        if (self)
            self->_captureMountedViewport();
    });
    connect(&m_session, &ChangeNotifier::changed, this, [this] { _onSessionChanged(); });
    // The ids are kept because these listeners are not Qt connections: the destructor has to
    // remove them by hand.
    m_vscrollListener = _verticalScroll->addListener([this] { _onEditorScroll(); });
    m_hscrollListener = _horizontalScroll->addListener([this] { _onEditorScroll(); });
    m_vscrollEndListener = _verticalScroll->addScrollEndListener([this] { _onEditorScrollEnd(); });
    m_hscrollEndListener = _horizontalScroll->addScrollEndListener([this] { _onEditorScrollEnd(); });
    // A library that comes up after the first bind gets the editor bound
    // then: the first bind could not make its controller without it.
    if (!ScrivetBootstrapHelper::isInitialized()) {
        auto *ready = new QFutureWatcher<bool>(this);
        // Connected before setFuture(), so a future that has already finished is still reported.
        connect(ready, &QFutureWatcherBase::finished, this, [this, ready] {
            ready->deleteLater();
            _onLibraryReady();
        });
        ready->setFuture(ScrivetBootstrapHelper::ensureInitialized());
    }
}

OrvaneRuruvEditorWidget::~OrvaneRuruvEditorWidget()
{
    // Set before anything is torn down, so that session, library or focus callbacks arriving
    // during the teardown return at once.
    m_disposing = true;
    if (_controller) {
        _controller->clearGitDiffDecorations();
        if (m_listenerId)
            _controller->removeListener(m_listenerId);
        m_listenerId = 0;
    }
    // The find side was handed this raw pointer, so it is told to let go before the object is
    // disposed further down.
    if (_findController && m_findInFile)
        m_findInFile->unbindRuruv(_findController.get());
    // The undo stack is shared by path through IdeEditorUndoStackHelper and can outlive this
    // editor; its callback must not reach a document that is gone.
    if (_undoController && !_undoController->isDisposed())
        _undoController->setApplyEditCallback(nullptr);
    _verticalScroll->removeListener(m_vscrollListener);
    _horizontalScroll->removeListener(m_hscrollListener);
    _verticalScroll->removeScrollEndListener(m_vscrollEndListener);
    _horizontalScroll->removeScrollEndListener(m_hscrollEndListener);
    // The view goes first: it reads the controllers it was given.
    _captureViewport();
    IdeEditorViewportHelper::instance().unbindMountedCapture(m_captureBinding);
    // Deleted by hand because child widgets are otherwise deleted in the QWidget destructor, which
    // runs after the unique_ptr members holding the controllers are gone.
    delete m_view;
    m_view = nullptr;
    m_overlay = nullptr;
    if (_findController)
        _findController->dispose();
    _findController.reset();
    if (_controller) {
        // The shared undo stack is detached first, so the controller is disposed without it.
        _controller->setUndoController(nullptr);
        _controller->dispose();
    }
    _controller.reset();
    if (ruruvLastFocused() == this)
        ruruvLastFocused().clear();
}

OrvaneRuruvEditorWidget *OrvaneRuruvEditorWidget::lastFocusedEditor() { return ruruvLastFocused().data(); }

QString OrvaneRuruvEditorWidget::text() const
{
    // While a text is prepared the controller still holds the one before.
    return _controller && !m_preparing ? _controller->text() : m_content.text();
}

// Refused while a text is prepared, because the document would still be the former one and the
// change would be lost when the new text goes in.
void OrvaneRuruvEditorWidget::toggleLineComment()
{
    if (_controller && !m_readOnly && !m_preparing)
        _controller->toggleLineComment();
}

// ---------------------------------------------------------------- binding

void OrvaneRuruvEditorWidget::bind(const QString &path, const QString &text, CodeEditorThemeId theme, bool readOnly)
{
    // The first call has no earlier state to compare with and no viewport to save, so it takes the
    // values and builds directly.
    if (!m_hasBound) {
        m_hasBound = true;
        m_path = path;
        m_content = text;
        m_themeId = theme;
        m_readOnly = readOnly;
        _bindEditor();
        _build();
        return;
    }
    // The comparisons come before the members are overwritten below; afterwards old and new could
    // not be told apart.
    const bool pathChanged = path != m_path;
    const bool contentChanged = text != m_content;
    const bool becameEditable = m_readOnly && !readOnly;
    m_content = text;
    m_themeId = theme;
    m_readOnly = readOnly;
    if (pathChanged) {
        // Must run before m_path changes: the scroll position still belongs to the outgoing file
        // and has to be saved under its path.
        _captureViewport(viewportPath(), true);
        m_path = path;
        ++_viewportGeneration;
        _reapplyGeneration = -1;
        // Makes _applySessionText() go to the place saved for the new file instead of keeping the
        // offsets of the old one.
        _restorePending = true;
        _autoScrollHold = false;
        if (_controller)
            _controller->autoScrollHold = true;
        _initialFocusRequested = false;
        _bindEditor();
    } else {
        if (becameEditable) {
            // A read-only editor never takes the keyboard, so turning editable counts as a fresh
            // first request for it.
            _initialFocusRequested = false;
            afterFrame(this, [this] { _attachFocusBridgeIfNeeded(); });
        }
        if (contentChanged && _controller)
            _setControllerTextFromSession(text);
    }
    // Runs even if path and text are unchanged: a new theme or read-only flag reaches the view
    // only through _mountView().
    _build();
}

// External paths are decoded, cloud paths only get forward slashes, and project paths are joined
// to the root: root /work/app with lib/a.dart gives the canonical form of /work/app/lib/a.dart.
// Without a root the result can stay relative, which _isEditorPathReady() then turns down.
QString OrvaneRuruvEditorWidget::_resolveEditorAbsolutePath() const
{
    if (IdeExternalEditorPathHelper::isExternalEditorPath(m_path)) {
        const QString decoded = IdeExternalEditorPathHelper::decodeAbsolute(m_path).value_or(QString());
        if (decoded.startsWith(QLatin1String("cloud://")))
            return ruruvSlashed(decoded);
        return decoded.isEmpty() ? decoded : lspCanonicalFilePath(decoded);
    }
    const std::optional<QString> &root = m_session.projectRoot();
    if (root && !root->isEmpty()) {
        if (CloudWorkspaceHelper::isVirtualRoot(*root))
            return CloudWorkspaceHelper::virtualFilePath(CloudWorkspaceHelper::projectIdFromRoot(*root).value_or(QString()),
                                                         m_path);
        return lspCanonicalFilePath(*root + QLatin1Char('/') + m_path);
    }
    return ruruvSlashed(m_path);
}

bool OrvaneRuruvEditorWidget::_isEditorPathReady(const QString &absolutePath)
{
    if (absolutePath.isEmpty())
        return false;
    return absolutePath.startsWith(QLatin1String("cloud://")) || QDir::isAbsolutePath(absolutePath);
}

// Returns true if there was no controller on entry, even if making one then failed. _bindEditor()
// uses this to tell a first mount from a change of file.
bool OrvaneRuruvEditorWidget::_paintBoundBuffer()
{
    const QString absolute = _resolveEditorAbsolutePath();
    bool made = false;
    if (!_controller) {
        made = true;
        try {
            // The text core is reached through its one gate; before that
            // gate has opened, a document cannot be made.
            if (!ScrivetBootstrapHelper::isInitialized())
                throw ScrivetError(ScrivetError::Kind::NotInitialized, EditorNativeLib::kNotInitializedMessage);
            _controller = std::make_unique<ScrivetController>();
            _findController = std::make_unique<FindController>(_controller.get());
            // Only fetched here; _bindUndoControllerForPath() is what hands it to the controller.
            _undoController = IdeEditorUndoStackHelper::instance().controllerForPath(m_path);
            // Stays on after this function returns. _releaseApplyingExternalContentAfterMount()
            // lifts it a frame later, or _dropController() does so on failure.
            _applyingExternalContent = true;
            _controller->bindOpenedFile(absolute);
            if (m_content.size() >= kPreparedTextLength)
                _prepareSessionText(m_content, false);
            else
                _applySessionText(m_content, nullptr, false);
            _lastKnownRevision = _controller->documentVersion();
            // Added after the text went in and its revision was noted, so filling a small document
            // is not heard as an edit.
            m_listenerId = _controller->addChangeListener([this](const ScrivetChange &change) { _onTextChanged(change); });
            if (m_findInFile)
                m_findInFile->bindRuruv(_findController.get());
        } catch (const std::exception &e) {
            qCDebug(orvaneLog).noquote() << "OrvaneRuruvEditorWidget: open failed — " + QString::fromUtf8(e.what()) +
                                                QStringLiteral("\n");
            _dropController();
        }
    } else {
        // An existing controller is reused for the next file rather than replaced, so the view,
        // overlay and listeners that were given it stay valid.
        _syncOpenedFile(absolute, m_content);
        _bindUndoControllerForPath();
    }
    // Noted after a failure as well; _build() looks at the controller before it relies on this
    // path.
    _boundAbsolutePath = absolute;
    _boundPath = m_path;
    return made;
}

// Puts the members back to the state before a controller was made, so a later bind can try again
// from the start.
void OrvaneRuruvEditorWidget::_dropController()
{
    if (_controller && m_listenerId)
        _controller->removeListener(m_listenerId);
    m_listenerId = 0;
    if (_findController && m_findInFile)
        m_findInFile->unbindRuruv(_findController.get());
    // The find controller was made with a raw pointer to the controller, so it goes first.
    _findController.reset();
    _controller.reset();
    _applyingExternalContent = false;
    // A worker may still be building a rope; raising the number makes _takePreparedText() discard
    // the result when it arrives.
    ++m_preparation;
    m_preparing = false;
    m_preparingText = QString();
    m_releaseWhenPrepared = false;
    m_appliedRevision.reset();
}

void OrvaneRuruvEditorWidget::_syncOpenedFile(const QString &absolutePath, const QString &text)
{
    QString bindPath;
    if (absolutePath.trimmed().isEmpty())
        bindPath = ruruvSlashed(m_path);
    else if (absolutePath.startsWith(QLatin1String("cloud://")))
        bindPath = ruruvSlashed(absolutePath);
    else
        bindPath = lspCanonicalFilePath(absolutePath);
    // The former value is put back instead of plain false: during a first mount the flag is
    // already on and must stay on until the release.
    const bool was = std::exchange(_applyingExternalContent, true);
    try {
        // The text taken for another file says nothing of this one's.
        if (!_controller->isBoundToFile(bindPath))
            m_appliedRevision.reset();
        _controller->bindOpenedFile(bindPath);
        // No viewport is preserved, since the current offsets may belong to the file shown before.
        _setControllerTextFromSession(text, false);
    } catch (...) {
        _applyingExternalContent = was;
        throw;
    }
    _applyingExternalContent = was;
}

void OrvaneRuruvEditorWidget::_bindUndoControllerForPath()
{
    if (!_controller)
        return;
    std::shared_ptr<UndoRedoController> stack = IdeEditorUndoStackHelper::instance().controllerForPath(m_path);
    // Nothing to do only if the stack is the same, the controller really has it attached and it is
    // not disposed. On a first mount the first test holds but the second may not, and the stack
    // still has to be attached.
    if (stack == _undoController && _controller->undoController() == stack.get() && !stack->isDisposed())
        return;
    // An undo on the former file's stack must no longer change this document.
    if (_undoController && !_undoController->isDisposed())
        _undoController->setApplyEditCallback(nullptr);
    _undoController = std::move(stack);
    _controller->setUndoController(_undoController.get());
}

void OrvaneRuruvEditorWidget::_bindEditor()
{
    const bool made = _paintBoundBuffer();
    // A call made while an outer one is still running puts its text in, then leaves the reveal to
    // the outer call, which runs once more because of _rebindRequested.
    if (_isBinding) {
        _rebindRequested = true;
        return;
    }
    _isBinding = true;
    try {
        if (_hasPendingRevealForThisFile())
            _schedulePendingEditorReveal();
    } catch (...) {
        _isBinding = false;
        throw;
    }
    _isBinding = false;
    if (_rebindRequested && !m_disposing) {
        _rebindRequested = false;
        // The repeated call below finds a controller and gets false for made, so the release owed
        // for this first mount has to be scheduled now.
        if (made)
            _releaseApplyingExternalContentAfterMount();
        _bindEditor();
        return;
    }
    if (m_disposing) {
        if (made)
            _applyingExternalContent = false;
        return;
    }
    // After a first mount the release itself goes on to reveal or restore; for a reused controller
    // that step is scheduled directly.
    if (made)
        _releaseApplyingExternalContentAfterMount();
    else
        afterFrame(this, [this] { _scheduleRevealOrViewportRestore(); });
}

void OrvaneRuruvEditorWidget::_releaseApplyingExternalContentAfterMount()
{
    afterFrame(this, [this] {
        // The flag cannot be lifted before the prepared text is in. _takePreparedText() or
        // _cancelPreparedText() calls this method again once that is settled.
        if (m_preparing) {
            m_releaseWhenPrepared = true;
            return;
        }
        // m_content is read when the frame runs, so a text bound in the meantime is the one used.
        // If the document already holds it, this does nothing.
        _setControllerTextFromSession(m_content);
        _applyingExternalContent = false;
        _scheduleRevealOrViewportRestore();
    });
}

void OrvaneRuruvEditorWidget::_setControllerTextFromSession(const QString &text, bool preserveCurrentViewport)
{
    if (!_controller)
        return;
    // The same text is already on its way, and starting over would only delay it. The cheap test
    // for shared storage comes before the full comparison.
    if (m_preparing && (text.isSharedWith(m_preparingText) || text == m_preparingText))
        return;
    // Skipped during a preparation, when the document still holds the text before it.
    if (!m_preparing && _holdsSessionText(text))
        return;
    if (text.size() >= kPreparedTextLength) {
        _prepareSessionText(text, preserveCurrentViewport);
        return;
    }
    // A short text overtakes a long one still being prepared; without this the older text would
    // arrive later and replace it.
    _cancelPreparedText();
    _applySessionText(text, nullptr, preserveCurrentViewport);
}

// If the revision is unchanged since the last session text went in, the answer comes from
// m_appliedText. Only after the document has moved on is its whole text fetched and compared.
bool OrvaneRuruvEditorWidget::_holdsSessionText(const QString &text)
{
    if (m_appliedRevision && *m_appliedRevision == _controller->documentVersion())
        return text.isSharedWith(m_appliedText) || text == m_appliedText;
    return _controller->text() == text && !_controller->fileBindingChanged;
}

void OrvaneRuruvEditorWidget::_noteAppliedSessionText(const QString &text)
{
    m_appliedText = text;
    m_appliedRevision = _controller->documentVersion();
}

void OrvaneRuruvEditorWidget::_prepareSessionText(const QString &text, bool preserveCurrentViewport)
{
    m_preparing = true;
    m_preparingText = text;
    // Each preparation gets its own number. If text A starts as 5 and text B as 6, A's rope finds
    // 5 against 6 on arrival and is dropped.
    const int generation = ++m_preparation;
    spawn(_takePreparedText(QPointer<OrvaneRuruvEditorWidget>(this), generation, text, preserveCurrentViewport),
          QStringLiteral("OrvaneRuruvEditorWidget.prepareText"));
}

void OrvaneRuruvEditorWidget::_cancelPreparedText()
{
    if (!m_preparing)
        return;
    ++m_preparation;
    m_preparing = false;
    m_preparingText = QString();
    // The view comes back in place of the skeleton.
    afterFrame(this, [this] { _build(); });
    // A release that was waiting for this preparation has to go ahead now; otherwise
    // _applyingExternalContent would stay on and typing would not be reported.
    if (std::exchange(m_releaseWhenPrepared, false))
        _releaseApplyingExternalContentAfterMount();
}

// The parameters are taken by value because they live in the coroutine across its suspensions,
// while the caller's objects may be gone. The QPointer shows whether the editor still exists.
QCoro::Task<void> OrvaneRuruvEditorWidget::_takePreparedText(QPointer<OrvaneRuruvEditorWidget> self, int generation,
                                                             QString text, bool preserveCurrentViewport)
{
    QFuture<std::shared_ptr<RopeBridge>> building = EditorNativeApi::ropeCreateOnWorker(text);
    // A worker quicker than this thread has the rope ready before it is
    // awaited, and a finished future is taken without suspending: the text
    // would go in inside the bind that asked for it, before its skeleton
    // showed, and a second text handed in meanwhile would go in as well. The
    // take always comes from the event loop, after the call that began it.
    co_await nextEventLoopTurn();
    std::shared_ptr<RopeBridge> rope = co_await std::move(building);
    // Anything may have happened while suspended: the editor destroyed, the controller dropped,
    // another text begun. self is tested first because the other tests read through it.
    if (!self || self->m_disposing || !self->_controller || generation != self->m_preparation)
        co_return;
    // Cleared before the calls below, since _build() shows the skeleton for as long as this is
    // set.
    self->m_preparing = false;
    self->m_preparingText = QString();
    self->_applySessionText(text, std::move(rope), preserveCurrentViewport);
    self->_build();
    if (std::exchange(self->m_releaseWhenPrepared, false))
        self->_releaseApplyingExternalContentAfterMount();
}

void OrvaneRuruvEditorWidget::_applySessionText(const QString &text, std::shared_ptr<RopeBridge> rope,
                                                bool preserveCurrentViewport)
{
    // When a file is shown anew its saved place wins, so the current offsets are not kept.
    const bool preserve = preserveCurrentViewport && !_restorePending;
    // Selection and offsets are read before the text goes in, because replacing the text moves the
    // caret. Without an attached view there is no offset to read, hence the empty optionals.
    const EditorSelection selection = _controller->selection();
    const std::optional<double> vertical =
        preserve && _verticalScroll->hasClients() ? std::optional<double>(_verticalScroll->ruruvPixels()) : std::nullopt;
    const std::optional<double> horizontal = preserve && _horizontalScroll->hasClients()
                                                 ? std::optional<double>(_horizontalScroll->ruruvPixels())
                                                 : std::nullopt;
    // Keeps the view from following the caret while the text is replaced; the callback at the end
    // lifts it once the place is settled.
    _controller->autoScrollHold = true;
    const bool was = std::exchange(_applyingExternalContent, true);
    try {
        if (rope)
            _controller->setTextRope(std::move(rope));
        else
            _controller->setText(text);
        // The revision is taken after the text went in, so _holdsSessionText() can tell later
        // whether the document has been edited since.
        _noteAppliedSessionText(text);
        _lastKnownRevision = _controller->documentVersion();
        const qint64 length = _controller->length();
        // A selection that no longer fits is not put back: with a selection from 40 to 50 and a
        // new length of 45, the end lies past the text.
        if (preserve && selection.baseOffset <= length && selection.extentOffset <= length)
            _controller->setSelectionSilently(EditorSelection(selection.start(), selection.end()));
        else if (_restorePending)
            // A file shown anew opens at its top; the whole text put in left
            // the caret at its end, out of view, where a key would land and
            // Ctrl+End would find nothing to move.
            _controller->setSelectionSilently(EditorSelection::collapsed(0));
    } catch (...) {
        _applyingExternalContent = was;
        throw;
    }
    _applyingExternalContent = was;
    // Put off a frame because the scroll range of the new text is known only after layout.
    afterFrame(this, [this, preserve, vertical, horizontal] {
        if (!_controller)
            return;
        // Read when the frame runs, not when it was scheduled. If restoring does not succeed yet,
        // the flag stays set for a later attempt.
        if (_restorePending) {
            if (_tryRestoreSavedViewport()) {
                _restorePending = false;
                // No place was kept to restore: the caret's moves show.
                if (!_autoScrollHold)
                    _controller->autoScrollHold = false;
            }
            return;
        }
        if (_autoScrollHold)
            return;
        if (preserve) {
            // The new text may be shorter: an old offset of 900 with a range of only 600 lands at
            // 600.
            if (vertical && _verticalScroll->hasClients())
                _verticalScroll->jumpTo(std::clamp(*vertical, 0.0, _verticalScroll->ruruvMaxScrollExtent()));
            if (horizontal && _horizontalScroll->hasClients())
                _horizontalScroll->jumpTo(std::clamp(*horizontal, 0.0, _horizontalScroll->ruruvMaxScrollExtent()));
        }
        if (!_autoScrollHold)
            _controller->autoScrollHold = false;
    });
}

void OrvaneRuruvEditorWidget::_onTextChanged(const ScrivetChange &change)
{
    // Text put in from the session also changes the document; reporting it would send the
    // session's own text back as an edit.
    if (_applyingExternalContent || !_controller)
        return;
    // The revision tells whether the text moved on since the last report; a
    // key never makes, compares or copies the whole text here.
    if (_lastKnownRevision && change.revision == *_lastKnownRevision)
        return;
    _lastKnownRevision = change.revision;
    const ScrivetTextSnapshot snapshot = _controller->textSnapshot();
    // The closure keeps the snapshot, so the full string is built only if someone asks for it and
    // then shows the text as of this change. The length is known at once.
    m_content = IdeEditedText::deferred(snapshot.utf16Length(), [snapshot] { return snapshot.text(); });
    reportEdit(m_content, m_path);
    _scheduleInlineDiffPaint();
}

void OrvaneRuruvEditorWidget::_onLibraryReady()
{
    if (m_disposing)
        return;
    // The first bind failed without the library; with it up, bind again.
    if (m_hasBound && !_controller && ScrivetBootstrapHelper::isInitialized())
        _bindEditor();
    // Runs whether or not the library came up: after a failed start this is what brings up the
    // fallback.
    _build();
}

void OrvaneRuruvEditorWidget::_onSessionChanged()
{
    if (m_disposing || !m_hasBound)
        return;
    // Opening and closing a review, or a new baseline, repaint the inline diff.
    if (m_session.isDiffReviewOpen(m_path) || _inlineDiffSignature)
        _scheduleInlineDiffPaint();
    // The user opening the shown file again (from a reply's card, the
    // explorer) asks for the keyboard, as opening another file does.
    const QList<ControllerIdeSession::OpenRequest> &requests = m_session.openRequests();
    // Any change of the count is recorded, but only growth whose last entry is this file asks for
    // the keyboard. The paths are normalized because the same file may be spelled differently.
    if (requests.size() != m_seenOpenRequests) {
        const bool asked = requests.size() > m_seenOpenRequests && !m_readOnly &&
                           ControllerIdeSession::normalizePath(requests.last().path) ==
                               ControllerIdeSession::normalizePath(m_path);
        m_seenOpenRequests = requests.size();
        if (asked) {
            // Cleared so that the call below makes its full request, with the second grab on the
            // next frame.
            _initialFocusRequested = false;
            _ensureInitialEditorKeyboardFocus();
        }
    }
    const std::optional<ControllerIdeSession::PendingReveal> &pending = m_session.pendingReveal();
    // The session signals changes of many kinds, so the reveal is reduced to a key such as
    // lib/a.dart|12|4 and acted on once. When the reveal is cleared the key turns empty, so the
    // same place can be asked for again.
    const QString seen = pending ? pending->path + QLatin1Char('|') + QString::number(pending->line) +
                                       QLatin1Char('|') + QString::number(pending->column)
                                 : QString();
    if (seen == m_seenReveal)
        return;
    m_seenReveal = seen;
    if (_hasPendingRevealForThisFile())
        _schedulePendingEditorReveal();
}

void OrvaneRuruvEditorWidget::setFocusReturnSources(std::shared_ptr<DevelopmentEditorAssistant> assistant,
                                                    std::shared_ptr<DevelopmentEditorActions> actions,
                                                    const QList<QPointer<ChangeNotifier>> &notifiers)
{
    m_busyAssistant = std::move(assistant);
    m_busyActions = std::move(actions);
    // The present state is the starting point: only work seen running, here or later, and then
    // ending brings the focus back.
    m_wasLoadingFiles = m_busyAssistant && m_busyAssistant->filesLoading();
    m_wasRunningLongTask = m_busyActions && m_busyActions->longTaskActive();
    for (const QPointer<ChangeNotifier> &notifier : notifiers) {
        if (notifier)
            connect(notifier, &ChangeNotifier::changed, this, [this] { _onBusyFlagsChanged(); });
    }
}

void OrvaneRuruvEditorWidget::_onBusyFlagsChanged()
{
    const bool loading = m_busyAssistant && m_busyAssistant->filesLoading();
    const bool running = m_busyActions && m_busyActions->longTaskActive();
    // True only on the step from busy to idle. Loading going from true to false counts even if a
    // long task is still running.
    const bool ended = (m_wasLoadingFiles && !loading) || (m_wasRunningLongTask && !running);
    m_wasLoadingFiles = loading;
    m_wasRunningLongTask = running;
    if (!ended || m_disposing)
        return;
    _initialFocusRequested = false;
    _attachFocusBridgeIfNeeded();
}

// ---------------------------------------------------------------- focus

void OrvaneRuruvEditorWidget::_attachFocusBridgeIfNeeded()
{
    if (!m_view)
        return;
    // The filter is installed once, as _mountView() keeps the same view and only changes its
    // configuration.
    if (!_focusBridged) {
        _focusBridged = true;
        m_view->codeField()->installEventFilter(this);
    }
    _ensureInitialEditorKeyboardFocus();
}

void OrvaneRuruvEditorWidget::_grabFocus()
{
    if (m_disposing || m_readOnly || !m_view)
        return;
    // Qt hands the keyboard to a hidden widget too: typing would go into a
    // file the user cannot see (a page still covered, a tab not shown).
    if (!m_view->codeField()->isVisible()) {
        _deferGrabUntilShown();
        return;
    }
    // The grab is about to happen, so the waiting one and its watch are no longer needed.
    _dropDeferredGrab();
    m_view->codeField()->setFocus(Qt::OtherFocusReason);
    m_view->_resetImeConnection();
}

void OrvaneRuruvEditorWidget::_deferGrabUntilShown()
{
    m_focusWhenShown = true;
    // Repeated requests while hidden share a single watch.
    if (!m_deferredGrabWatch)
        m_deferredGrabWatch = new RuruvDeferredGrabWatch(this, [this] { _dropDeferredGrab(); });
}

void OrvaneRuruvEditorWidget::_dropDeferredGrab()
{
    m_focusWhenShown = false;
    // Called from inside the watch's own filter: it goes once that returns.
    if (m_deferredGrabWatch) {
        // Taken off at once, because the object itself lives on until the event loop deletes it
        // and should hear nothing more.
        qApp->removeEventFilter(m_deferredGrabWatch);
        m_deferredGrabWatch->deleteLater();
    }
    m_deferredGrabWatch = nullptr;
}

void OrvaneRuruvEditorWidget::_ensureInitialEditorKeyboardFocus()
{
    if (m_readOnly)
        return;
    if (_initialFocusRequested) {
        _grabFocus();
        return;
    }
    _initialFocusRequested = true;
    _grabFocus();
    // The first request is made twice, now and on the next frame, so that a focus change while the
    // view is being mounted does not win. Later requests grab just once.
    AfterFrame::scheduleNextFrame(this, [this] { _grabFocus(); });
}

// Installed on both the view and its code field. Focus and show events count only for the code
// field, while keys, presses and the wheel count for either.
bool OrvaneRuruvEditorWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (m_view && watched == m_view->codeField())
            ruruvLastFocused() = this;
        break;
    case QEvent::Show:
        if (m_focusWhenShown && m_view && watched == m_view->codeField()) {
            const QPointer<OrvaneRuruvEditorWidget> self(this);
            // Shown with its page: the page settles first, then the grab.
            AfterFrame::scheduleNextFrame(this, [self] {
                // The flag is tested again because the user may have moved the keyboard elsewhere
                // during the frame in between.
                if (self && self->m_focusWhenShown)
                    self->_grabFocus();
            });
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        // A key or press means the user is working at the caret, so a hold left from opening or
        // restoring the file ends here.
        _releaseAutoScrollHold();
        break;
    case QEvent::Wheel:
        _onUserMovedViewport();
        break;
    default:
        break;
    }
    return DevelopmentCodeEditorBody::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the build

bool OrvaneRuruvEditorWidget::libraryFailed() const
{
    // Not initialized and without an error means the library is still coming up; _build() then
    // shows the skeleton instead of the fallback.
    return !ScrivetBootstrapHelper::isInitialized() && ScrivetBootstrapHelper::lastError().has_value();
}

void OrvaneRuruvEditorWidget::rebuild() { _build(); }

void OrvaneRuruvEditorWidget::_showOnly(QWidget *body)
{
    // Bodies not made yet are null and skipped. The others are hidden before the chosen one is
    // shown.
    for (QWidget *w : {m_skeleton, static_cast<QWidget *>(m_view), static_cast<QWidget *>(m_fallback)}) {
        if (w && w != body)
            w->hide();
    }
    if (body) {
        m_stack->setCurrentWidget(body);
        body->show();
    }
}

// Safe to repeat at any time, since each body is made once and reused. The order matters: a failed
// library has no controller either, and would otherwise show the skeleton forever.
void OrvaneRuruvEditorWidget::_build()
{
    if (m_disposing || !m_hasBound)
        return;
    if (m_session.isDiffReviewOpen(m_path) || _inlineDiffSignature)
        _scheduleInlineDiffPaint();
    if (libraryFailed()) {
        _buildFallback();
        return;
    }
    const QString absolute = _boundAbsolutePath.value_or(QString());
    if (!_controller || m_preparing || !_isEditorPathReady(absolute)) {
        // The skeleton is made from the path, so it is replaced only when the path differs from
        // the one it was made for.
        if (!m_skeleton || m_skeletonPath != m_path) {
            delete m_skeleton;
            m_skeleton = new FileTypeSkeletonWidget(m_path, this);
            m_skeletonPath = m_path;
            m_stack->addWidget(m_skeleton);
        }
        _showOnly(m_skeleton);
        return;
    }
    // The stack is shared and can be disposed elsewhere, so it is looked up again before the view
    // is given it.
    if (!_controller->undoController() || _controller->undoController()->isDisposed())
        _bindUndoControllerForPath();
    _mountView(absolute);
    if (!_focusBridged) {
        afterFrame(this, [this] {
            _attachFocusBridgeIfNeeded();
            if (_hasPendingRevealForThisFile())
                _schedulePendingEditorReveal();
        });
    }
}

void OrvaneRuruvEditorWidget::_mountView(const QString &absolutePath)
{
    // Holds what the configuration depends on, for example /work/app/lib/a.dart|lib/a.dart|2|0 for
    // theme value 2 and editable. The text is left out: it reaches the view through the
    // controller, so an edit does not cause a new configuration.
    const QString shape = absolutePath + QLatin1Char('|') + m_path + QLatin1Char('|') +
                          QString::number(int(m_themeId)) + QLatin1Char('|') + QString::number(int(m_readOnly));
    // The usual pass: the view already has this configuration.
    if (m_view && shape == m_viewShape) {
        _showOnly(m_view);
        return;
    }
    ScrivetConfiguration config =
        ScrivetCodeConfigurationHelper::forFile(_controller.get(), m_path, absolutePath, m_themeId, m_readOnly);
    const CodeEditorThemePalette &palette = CodeEditorThemes::byId(m_themeId);
    config.findController = _findController.get();
    config.undoController = _undoController.get();
    config.vscrollController = _verticalScroll.get();
    config.hscrollController = _horizontalScroll.get();
    config.customCodeSnippets = FlutterLiveTemplateHelper::snippetsForPath(m_path);
    ScrivetKeyboardShortcuts &keys = config.keyboardShortcuts;
    keys.duplicateLine = ruruvActivatorOf(IdeKeyBindingId::duplicateLine);
    keys.toggleComment = ruruvActivatorOf(IdeKeyBindingId::toggleComment);
    keys.find = ruruvActivatorOf(IdeKeyBindingId::findInFile);
    keys.triggerSuggest = ruruvActivatorOf(IdeKeyBindingId::triggerSuggest);
    _decorateConfiguration(config, palette);
    if (!m_view) {
        m_view = new Scrivet(config, this);
        m_view->installEventFilter(this);
        m_stack->addWidget(m_view);
    } else {
        m_view->setConfiguration(config);
    }
    // Noted only once the configuration is in place, so a pass that throws before this is tried
    // again.
    m_viewShape = shape;
    _showOnly(m_view);
}

void OrvaneRuruvEditorWidget::_decorateConfiguration(ScrivetConfiguration &config, const CodeEditorThemePalette &palette)
{
    // The view draws no selection of its own: the overlay paints it.
    config.selectionStyle = std::make_shared<const CodeSelectionStyle>(
        CodeSelectionStyle{QColor::fromRgba(palette.caret), QColor(Qt::transparent)});
    QColor selection = QColor::fromRgba(palette.selection);
    selection.setAlphaF(0.35f);
    QFont font(config.textStyle.fontFamily);
    // setPixelSize() needs a value above zero; 13.4 becomes 13, and 0.3 would round to 0 but is
    // raised to 1.
    font.setPixelSize(qMax(1, qRound(config.textStyle.fontSize.value_or(RuruvEditorThemeMapper::fontSize))));
    // The overlay is made once and then only recolored and given a new font, as the controllers it
    // was given stay the same while the view lives.
    if (!m_overlay) {
        m_overlay =
            new RuruvIdeSelectionOverlay(_controller.get(), _verticalScroll.get(), _horizontalScroll.get(), font, selection);
    } else {
        m_overlay->setColor(selection);
        m_overlay->setTextFont(font);
    }
    config.overlay = m_overlay;
}

void OrvaneRuruvEditorWidget::_buildFallback()
{
    OrvaneWebCodeFallbackWidget::ChangeCallback onChanged;
    // A read-only file gets an empty callback, so the fallback has no way to report changes.
    if (!m_readOnly) {
        onChanged = [this](const QString &text) {
            // There is no controller here, so m_content is the only copy of the text: text() and
            // the next _buildFallback() both read it.
            m_content = text;
            reportChange(text, m_path);
        };
    }
    if (!m_fallback) {
        m_fallback = new OrvaneWebCodeFallbackWidget(m_path, m_content, std::move(onChanged), m_readOnly, m_themeId, this);
        m_stack->addWidget(m_fallback);
    } else {
        m_fallback->update(m_path, m_content, std::move(onChanged), m_readOnly, m_themeId);
    }
    _showOnly(m_fallback);
}

} // namespace orvane
