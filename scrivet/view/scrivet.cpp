/*
 * Assembles the editor widget and binds it to a controller that may outlive it. The constructor
 * resolves each collaborator from the configuration or creates its own, registers listeners, then
 * builds the text field, scrollbars and popups. Later changes arrive through `setConfiguration`,
 * controller notifications or resizes, and `_build` pushes them to the renderer. Focus drives the
 * text input connection and the caret blink, while hover and scrolling drive the scrollbar thumbs.
 * `_dispose` undoes the bindings in an order that keeps every listener's target alive until it has
 * been removed.
 */
#include "scrivet/view/scrivet.h"

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/core/scrivet_spawn.h"
#include "scrivet/core/undo_redo_controller.h"
#include "scrivet/find/find_controller.h"
#include "scrivet/icons/custom_icons.h"
#include "scrivet/input/widget_text_input_connection.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet_animation_controller.h"
#include "scrivet/view/scrivet_context_menu.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "scrivet/view/scrivet_scrollbar.h"
#include "scrivet/view/scrivet_suggestion_popup.h"

#include <QMetaObject>
#include <QResizeEvent>

namespace orvane {

namespace {

// Takes a private copy, so later edits to the caller's theme do not reach the renderer
// unannounced. `_syncEditorAppearanceFromWidget` compares against this copy to find such edits. A
// null theme gives an empty one.
std::shared_ptr<const HighlightTheme> scrivetThemeCopy(const std::shared_ptr<HighlightTheme> &theme)
{
    return std::make_shared<const HighlightTheme>(theme ? *theme : HighlightTheme());
}

} // namespace

Scrivet::Scrivet(ScrivetConfiguration configuration, QWidget *parent)
    : QWidget(parent), m_configuration(std::move(configuration))
{
    // Refers to the member, because the parameter has already been moved from.
    const ScrivetConfiguration &c = m_configuration;
    Q_ASSERT(c.controller);
    setAttribute(Qt::WA_Hover, true);
    setLayoutDirection(Qt::LeftToRight);

    // 1. The controller and its floating-cursor resolvers.
    _controller = c.controller;
    // These two callbacks capture the view directly, so `_dispose` must clear them before the view
    // goes. Without a renderer they report no caret position and the current base offset.
    _controller->setFloatingCursorCallbacks(
        [this]() -> std::optional<QPointF> {
            CodeFieldRenderer *r = renderer();
            if (!r)
                return std::nullopt;
            const CodeFieldRenderer::CaretInfo caret = r->_getCaretInfo();
            return QPointF(caret.x, caret.y);
        },
        [this](QPointF position) -> qint64 {
            CodeFieldRenderer *r = renderer();
            return r ? r->_getTextOffsetFromPosition(position) : _controller->selection().baseOffset;
        });
    // 2. Find controller.
    if (c.findController) {
        _findController = c.findController;
    } else {
        // The same pattern serves the scroll and undo controllers: an owning pointer is filled
        // when the configuration brings none, and the plain pointer is what the rest of the class
        // uses.
        m_ownFindController = std::make_unique<FindController>(_controller);
        _findController = m_ownFindController.get();
    }
    // 3. Focus node, shared with the controller.
    QPointer<Scrivet> self(this);
    ScrivetController::FocusNode focus;
    focus.hasFocus = [self] { return self && self->_hasFocus(); };
    focus.requestFocus = [self] {
        if (self && self->m_codeField)
            self->m_codeField->setFocus(Qt::OtherFocusReason);
    };
    focus.unfocus = [self] {
        if (self && self->m_codeField)
            self->m_codeField->clearFocus();
    };
    _controller->setFocusNode(focus);
    // 4. Scroll controllers, theme copy, language.
    if (!c.vscrollController)
        m_ownVScroll = std::make_unique<ScrivetScrollController>();
    if (!c.hscrollController)
        m_ownHScroll = std::make_unique<ScrivetScrollController>();
    _vscrollController = c.vscrollController ? c.vscrollController : m_ownVScroll.get();
    _hscrollController = c.hscrollController ? c.hscrollController : m_ownHScroll.get();
    _editorTheme = scrivetThemeCopy(c.editorTheme);
    _language = c.language;
    // 5, 6. Shared notifiers.
    _lastDocumentLength = _controller->length();
    // A negative x stands for a closed context menu, which is what the renderer's pointer handling
    // tests for.
    _contextMenuOffsetNotifier.setValue(QPointF(-1, -1));
    _selectionActiveNotifier.setValue(false);
    _editorHoverNotifier.setValue(false);
    _suggestionOffsetNotifier.setValue(QPointF(0, 0));
    // 7, 8. Styles, undo stack, read-only flag.
    _selectionStyle = c.selectionStyle ? c.selectionStyle : std::make_shared<const CodeSelectionStyle>();
    // A disposed undo controller is treated like a missing one.
    if (c.undoController && !c.undoController->isDisposed()) {
        _undoRedoController = c.undoController;
    } else {
        m_ownUndoController = std::make_unique<UndoRedoController>();
        _undoRedoController = m_ownUndoController.get();
    }
    _filePath = c.filePath;
    _readOnly = c.readOnly;
    _controller->setUndoController(_undoRedoController);
    _controller->readOnly = _readOnly;
    // 9. Scrollbar and gutter looks, the suggestion style.
    _scrollbarDecoration = c.scrollbarDecoration ? c.scrollbarDecoration
                                                 : std::make_shared<const ScrollbarDecoration>();
    _gutterStyle = c.gutterStyle ? c.gutterStyle : std::make_shared<const GutterStyle>();
    _suggestionStyle = SuggestionStyle::fromTheme(*_editorTheme, c.textStyle);
    // 10. Animations.
    _caretBlinkController = std::make_unique<ScrivetAnimationController>(kCaretBlinkMs, 0.0);
    _lineHighlightController = std::make_unique<ScrivetAnimationController>(kLineHighlightMs, 0.0);
    // 11. The reset hook the controller calls.
    _controller->setImeResetCallback([self] {
        if (self)
            self->_resetImeConnection();
    });
    // 12. The suggestion icons' fonts load in the background.
    QMetaObject::invokeMethod(
        m_lifetime.get(), [] { scrivetSpawn(CustomIcons::loadAllCustomFonts(), QStringLiteral("editor icon fonts")); },
        Qt::QueuedConnection);
    // 13. A path the controller is not bound to yet is loaded now.
    if (!_filePath.isEmpty() && !_controller->isBoundToFile(_filePath)) {
        // A file that cannot be opened is logged and construction continues, so the view still
        // comes up on its controller.
        try {
            _controller->setOpenedFile(_filePath);
        } catch (const std::exception &error) {
            ScrivetHost::log(QStringLiteral("Scrivet: could not open %1: %2").arg(_filePath, QString::fromUtf8(error.what())));
        }
    }
    // 14. Listeners, registered before the render object's own so they read
    // the change flags before it consumes them.
    _controllerListenerId = _controller->addListener([this] { _controllerListener(); });
    _snippetListenerId = _controller->addListener([this] { _onControllerForSnippets(); });
    // Both directions share one pulse, so scrolling either way reveals both thumbs.
    _vscrollListenerId = _vscrollController->addListener([this] { _pulseScrollbarThumbFromScroll(); });
    _hscrollListenerId = _hscrollController->addListener([this] { _pulseScrollbarThumbFromScroll(); });

    // The leaf and its render object.
    CodeFieldRenderer::References refs;
    refs.controller = _controller;
    refs.vscrollController = _vscrollController;
    refs.hscrollController = _hscrollController;
    refs.hasFocus = [self] { return self && self->_hasFocus(); };
    // The renderer keeps plain pointers to animations and notifiers owned by this view, so the
    // text field has to be deleted while they still exist, as `_dispose` does.
    refs.caretBlinkController = &_caretBlinkController->animation();
    refs.lineHighlightController = &_lineHighlightController->animation();
    refs.suggestionOffsetNotifier = &_suggestionOffsetNotifier;
    refs.boxToWindow = [self]() -> QTransform {
        if (!self || !self->m_codeField)
            return {};
        // The mapping is a pure shift: a field at (20, 30) in its window gives a translation by 20
        // and 30. Without a field it is the identity.
        const QPointF at = self->m_codeField->mapTo(self->m_codeField->window(), QPointF(0, 0));
        return QTransform::fromTranslate(at.x(), at.y());
    };
    CodeFieldRendererConfig config;
    config.textStyle = c.textStyle;
    // Passing equal contents here lets the first `setEditorTheme` call adopt the shared theme
    // object without rebuilding the highlighter.
    config.editorTheme = *_editorTheme;
    config.language = _language;
    config.engines = c.engines;
    config.readOnly = _readOnly;
    config.lineWrap = c.lineWrap;
    config.enableFolding = c.enableFolding;
    config.enableGuideLines = c.enableGuideLines;
    config.enableGutter = true;
    config.columnRulerColumns = c.columnRulerColumns;
    config.innerPadding = QMarginsF(kInnerPaddingLeft, 0, 0, 0);
    config.caretColor = _selectionStyle->caretColor;
    m_codeField = new CodeField(this, std::move(refs), std::move(config));
    m_codeField->setGeometry(rect());
    m_hbar = new ScrivetScrollbar(Qt::Horizontal, _hscrollController, this);
    m_vbar = new ScrivetScrollbar(Qt::Vertical, _vscrollController, this);
    m_hbar->setPassThroughTarget(m_codeField);
    m_vbar->setPassThroughTarget(m_codeField);
    m_hoverListener = _editorHoverNotifier.addListener([this] { _syncScrollbars(); });
    _syncScrollbars();
    if (c.overlay) {
        // Becoming a child hands ownership to this view, so Qt deletes the overlay with it. Mouse
        // events pass through to the editor underneath.
        c.overlay->setParent(this);
        c.overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        c.overlay->setGeometry(rect());
        c.overlay->raise();
        c.overlay->show();
    }
    CodeFieldRenderer *r = renderer();
    _controller->setScrollToLineHandler([r](qint64 line) { r->_scrollToLine(line); });
    r->setLineFlashStarter([self] {
        if (self)
            self->_lineHighlightController->forward(0);
    });
    CodeFieldRenderer::PointerHooks pointer;
    pointer.selectionActiveNotifier = &_selectionActiveNotifier;
    pointer.contextMenuOffsetNotifier = &_contextMenuOffsetNotifier;
    pointer.resetImeConnection = [self] {
        if (self)
            self->_resetImeConnection();
    };
    pointer.requestFocus = [self] {
        if (self && self->m_codeField)
            self->m_codeField->setFocus(Qt::MouseFocusReason);
    };
    r->setPointerHooks(std::move(pointer));
    m_codeField->setKeyHandler([this](QKeyEvent *event, bool dryRun) { return _handleKey(event, dryRun); });
    _createPopups();
    // The render object takes the identities of what it was built with.
    _updateRenderObject();
    renderer()->resetStats();
}

Scrivet::~Scrivet() { _dispose(); }

CodeFieldRenderer *Scrivet::renderer() const { return m_codeField ? &m_codeField->renderer() : nullptr; }

bool Scrivet::_hasFocus() const { return m_codeField && m_codeField->hasFocus(); }

double Scrivet::_estimatedGutterWidth() const { return _gutterStyle ? _gutterStyle->gutterWidth : 72; }

// ---------------------------------------------------------------- controller

void Scrivet::_controllerListener()
{
    // Runs on every controller notification. Those flagged as search highlights, extra cursors, a
    // selection change or a buffered line edit stop at the next test and leave the caret blink
    // running.
    if (!m_mounted)
        return;
    ScrivetController &c = *_controller;
    if (c.searchHighlightsChanged || c.multiCursorsChanged || c.selectionOnlyChanged || c.bufferedLineEdited)
        return;
    _resetCursorBlink();
    _suggestionActive = c.selectedSuggestionNotifier.has_value();
    // Picks up a read-only switch made on the controller itself; the forced build carries it to
    // the renderer.
    if (_readOnly != c.readOnly) {
        _readOnly = c.readOnly;
        _build(true);
    }
}

// ---------------------------------------------------------------- focus and text input

void Scrivet::_focusChanged(bool focused)
{
    // Gaining focus opens text input and starts the blink unless the view is read-only. Losing it
    // closes the connection and hides the caret in either mode.
    if (!m_mounted)
        return;
    if (focused) {
        if (_readOnly)
            return;
        _ensureImeConnection();
        _resetCursorBlink();
        return;
    }
    _detachImeConnection();
    _caretBlinkController->setValue(0);
}

// Creates the connection without announcing it; `_resetImeConnection` is what hands it to the
// controller and shows it.
void Scrivet::_attachImeConnection()
{
    // Geometry reaches the connection from the render object after each
    // paint that moves the caret or the composed text.
    auto connection = std::make_shared<WidgetTextInputConnection>(m_codeField, _controller);
    _connection = std::move(connection);
    m_codeField->raiseKeyFilter();
}

void Scrivet::_detachImeConnection()
{
    // The member and the controller let go of the connection before it is closed, so anything
    // `close` triggers already finds none in place.
    std::shared_ptr<WidgetTextInputConnection> old = std::move(_connection);
    _connection.reset();
    _controller->setInputConnection(nullptr);
    if (!old)
        return;
    try {
        old->close();
    } catch (...) {
        // A connection the platform already dropped has nothing to close.
    }
}

// Replaces the connection even if it is alive. The new one starts without knowledge of the
// document, so the current editing state is sent last, once it is shown. Does nothing when
// read-only or unfocused.
void Scrivet::_resetImeConnection()
{
    if (_readOnly || !_hasFocus())
        return;
    _detachImeConnection();
    _attachImeConnection();
    _controller->setInputConnection(_connection);
    _connection->show();
    _connection->setEditingState(_controller->_buildCurrentImeEditingValue());
}

// The gentler counterpart of `_resetImeConnection`: a connection that is still current is kept and
// merely shown and refreshed, and a missing or stale one is replaced.
void Scrivet::_ensureImeConnection(bool forceReset)
{
    if (_readOnly || !_hasFocus())
        return;
    const bool live = _connection && _connection->isCurrent();
    if (forceReset || !live) {
        _resetImeConnection();
        return;
    }
    _connection->show();
    _connection->setEditingState(_controller->_buildCurrentImeEditingValue());
}

// Called after edits and focus changes, so the caret is solid right after typing and then fades. A
// view that is unfocused or read-only gets 0, which hides it.
void Scrivet::_resetCursorBlink()
{
    if (!m_mounted)
        return;
    if (_hasFocus() && !_readOnly) {
        // Every restart shows the caret at once.
        _caretBlinkController->setValue(1);
        _caretBlinkController->repeatReverse();
        return;
    }
    _caretBlinkController->setValue(0);
}

// ---------------------------------------------------------------- scrollbar thumbs

void Scrivet::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _pointerEntered();
}

void Scrivet::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _pointerLeft();
}

void Scrivet::_pointerEntered()
{
    _scrollbarPulseTimer.cancel();
    _pointerOverEditor = true;
    _syncScrollbarThumbVisibility();
}

void Scrivet::_pointerLeft()
{
    _pointerOverEditor = false;
    _syncScrollbarThumbVisibility();
}

void Scrivet::_pulseScrollbarThumbFromScroll()
{
    if (!m_mounted)
        return;
    _scrollPulseActive = true;
    _syncScrollbarThumbVisibility();
    // Each scroll step replaces the running timer, so the pulse ends `kScrollbarPulseMs` after the
    // last step, not the first.
    _scrollbarPulseTimer.cancel();
    _scrollbarPulseTimer = ScrivetHost::clock().singleShot(kScrollbarPulseMs, m_lifetime.get(), [this] {
        if (!m_mounted)
            return;
        _scrollPulseActive = false;
        _syncScrollbarThumbVisibility();
    });
}

// Merges requests within a frame. Both flags are read when the callback runs, so a pointer that
// enters and leaves before then has no lasting effect on the thumbs.
void Scrivet::_syncScrollbarThumbVisibility()
{
    if (_thumbSyncScheduled || !m_lifetime)
        return;
    _thumbSyncScheduled = true;
    ScrivetHost::afterFrame(m_lifetime.get(), [this] {
        _thumbSyncScheduled = false;
        if (!m_mounted)
            return;
        _editorHoverNotifier.setValue(_pointerOverEditor || _scrollPulseActive);
    });
}

// ---------------------------------------------------------------- layout and build

void Scrivet::resizeEvent(QResizeEvent *event)
{
    // The builder is skipped when the remembered constraints are unchanged, so `_placeChrome` is
    // called separately. Going from 800 to 900 wide at the same height needs no build, but the
    // children must still follow the new rectangle.
    QWidget::resizeEvent(event);
    _rememberPaneConstraints(event->size());
    _build(false);
    _placeChrome();
}

void Scrivet::_placeChrome()
{
    if (m_codeField)
        m_codeField->setGeometry(rect());
    if (m_configuration.overlay)
        m_configuration.overlay->setGeometry(rect());
    if (m_vbar)
        m_vbar->placeIn(rect());
    if (m_hbar)
        m_hbar->placeIn(rect());
}

void Scrivet::_syncScrollbars()
{
    // The hover listener and builds both come here, and without the bars there is nothing to
    // update.
    if (!m_vbar || !m_hbar)
        return;
    const bool shown = _editorHoverNotifier.value().value_or(false);
    m_vbar->setDecoration(_scrollbarDecoration);
    m_hbar->setDecoration(_scrollbarDecoration);
    m_hbar->setGutterInset(_estimatedGutterWidth());
    // A thumb needs both the hover or scroll signal and a scroll controller that reports a single
    // client, since its position is read from there.
    m_vbar->setThumbVisibility(shown && _vscrollController->ruruvHasSingleClient());
    m_hbar->setThumbVisibility(shown && _hscrollController->ruruvHasSingleClient());
}

void Scrivet::_rememberPaneConstraints(const QSize &constraints)
{
    // The width itself is left out on purpose of the comparison in `_build`; it enters just as
    // bounded or not, so dragging a pane sideways does not rebuild.
    WidthStableConstraints next;
    next.minHeight = constraints.height();
    next.maxHeight = constraints.height();
    next.boundedWidth = constraints.width() < QWIDGETSIZE_MAX;
    _paneConstraints = next;
}

// Own changes force a run, while a resize runs the builder just for new constraints. The
// constraints are recorded in both cases, so a forced build also satisfies the next identical
// resize.
void Scrivet::_build(bool selfRequested)
{
    if (!m_mounted)
        return;
    if (selfRequested || m_builtConstraints != _paneConstraints) {
        m_builtConstraints = _paneConstraints;
        _runBuilder();
    }
}

void Scrivet::_runBuilder()
{
    ++m_builderRuns;
    _syncScrollbars();
    _placeChrome();
    _updateRenderObject();
}

// Pushes the complete state each time, relying on the setters to ignore what is unchanged. Theme,
// language, gutter and selection style are compared by pointer, so a change to them must come as a
// new object.
void Scrivet::_updateRenderObject()
{
    CodeFieldRenderer *r = renderer();
    if (!r)
        return;
    const ScrivetConfiguration &c = m_configuration;
    r->setEditorTheme(_editorTheme);
    r->setLanguage(_language);
    r->setTextStyle(c.textStyle);
    r->setInnerPadding(QMarginsF(kInnerPaddingLeft, 0, 0, 0));
    r->setReadOnly(_readOnly);
    r->setLineWrap(c.lineWrap);
    r->setEnableFolding(c.enableFolding);
    r->setEnableGuideLines(c.enableGuideLines);
    r->setColumnRulerColumns(c.columnRulerColumns);
    r->setEnableGutter(true);
    r->setGutterStyle(_gutterStyle);
    r->setSelectionStyle(_selectionStyle);
}

// ---------------------------------------------------------------- configuration update

bool Scrivet::_editorThemeMapsEqual(const HighlightTheme &a, const HighlightTheme &b)
{
    // With equal sizes, finding each key of `a` in `b` proves that the key sets match, so no
    // second pass is needed. Colour and background are the fields compared.
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend())
            return false;
        if (it->color != other->color || it->background != other->background)
            return false;
    }
    return true;
}

void Scrivet::_syncEditorAppearanceFromWidget(const ScrivetConfiguration &old)
{
    const ScrivetConfiguration &c = m_configuration;
    // A new pointer or an edit inside the same theme leads to a fresh copy, whose new address is
    // what makes the renderer accept it.
    if (c.editorTheme != old.editorTheme ||
        (c.editorTheme && !_editorThemeMapsEqual(*c.editorTheme, *_editorTheme)))
        _editorTheme = scrivetThemeCopy(c.editorTheme);
    // A missing style keeps the one in use; the same goes for the two below.
    if (c.gutterStyle && c.gutterStyle != _gutterStyle)
        _gutterStyle = c.gutterStyle;
    if (c.selectionStyle && c.selectionStyle != _selectionStyle)
        _selectionStyle = c.selectionStyle;
    if (c.scrollbarDecoration && c.scrollbarDecoration != _scrollbarDecoration)
        _scrollbarDecoration = c.scrollbarDecoration;
}

void Scrivet::setConfiguration(ScrivetConfiguration configuration)
{
    if (!m_mounted)
        return;
    // The controller and the scroll controllers stay those of the first
    // build: the render object and the listeners are bound to them.
    configuration.controller = _controller;
    configuration.vscrollController = m_configuration.vscrollController;
    configuration.hscrollController = m_configuration.hscrollController;
    // The previous configuration is kept for the comparisons below, which act on what the owner
    // changed.
    const ScrivetConfiguration old = std::exchange(m_configuration, std::move(configuration));
    const ScrivetConfiguration &c = m_configuration;
    _syncEditorAppearanceFromWidget(old);
    // The owner binds files after the first build; only the copy follows.
    if (c.filePath != old.filePath)
        _filePath = c.filePath;
    if (c.language != old.language)
        _language = c.language;
    // A null or disposed undo controller leaves the current history in place.
    if (c.undoController && c.undoController != old.undoController && !c.undoController->isDisposed()) {
        _undoRedoController = c.undoController;
        _controller->setUndoController(_undoRedoController);
    }
    // Compared with the old configuration, not with `_readOnly`: if the controller was switched to
    // read-only on its own, an update that repeats the same configured value does not undo that.
    if (c.readOnly != old.readOnly) {
        _readOnly = c.readOnly;
        _controller->readOnly = c.readOnly;
        if (_readOnly) {
            _detachImeConnection();
            _caretBlinkController->setValue(0);
        } else if (_hasFocus()) {
            // The field already has focus, so no focus event will come to open the connection; it
            // has to be done here.
            _resetImeConnection();
            _resetCursorBlink();
        }
    }
    _build(true);
}

// ---------------------------------------------------------------- disposal

void Scrivet::_dispose()
{
    // Makes disposal run once, however often it is called.
    if (!m_mounted)
        return;
    // Cleared first, so callbacks fired during the teardown below return at their own test of this
    // flag.
    m_mounted = false;
    _editorHoverNotifier.removeListener(m_hoverListener);
    _controller->removeListener(_controllerListenerId);
    _controller->removeListener(_snippetListenerId);
    for (const std::function<void()> &unsubscribe : m_popupUnsubscribers)
        unsubscribe();
    m_popupUnsubscribers.clear();
    _vscrollController->removeListener(_vscrollListenerId);
    _hscrollController->removeListener(_hscrollListenerId);
    _scrollbarPulseTimer.cancel();
    if (_connection) {
        try {
            _connection->close();
        } catch (...) {
            // Already dropped by the platform.
        }
        _connection.reset();
    }
    // The undo history this view made dies with it; a controller that
    // outlives the view must not keep pointing at it.
    if (m_ownUndoController && _controller->undoController() == m_ownUndoController.get())
        _controller->setUndoController(nullptr);
    // The controller may live on, so it must drop the connection and the callbacks that lead back
    // into this view.
    _controller->setInputConnection(nullptr);
    _controller->setSelectorHandler(nullptr);
    _controller->setImeResetCallback(nullptr);
    _controller->setFloatingCursorCallbacks(nullptr, nullptr);
    _caretBlinkController->dispose();
    _lineHighlightController->dispose();
    // Timers and after-frame callbacks were queued with this object as their context, so it goes
    // before the widgets they would touch.
    m_lifetime.reset();
    // The leaf, its render object and the bars go before the controllers
    // they listen to.
    delete m_vbar;
    delete m_hbar;
    m_vbar = m_hbar = nullptr;
    delete m_suggestionPopup;
    delete m_contextMenu;
    m_suggestionPopup = nullptr;
    m_contextMenu = nullptr;
    delete m_codeField;
    // From here on `renderer()` returns null and the focus functions find no field.
    m_codeField = nullptr;
    // The viewport is gone: the owner's controllers have no position left.
    _vscrollController->detach();
    _hscrollController->detach();
}

} // namespace orvane
