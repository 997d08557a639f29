#pragma once

#include "scrivet/core/editor_clock.h"
#include "scrivet/core/editor_value_notifier.h"
#include "scrivet/view/scrivet_configuration.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "scrivet/view/scrivet_style_records.h"

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class CodeField;
class CodeFieldRenderer;
class ScrivetAnimationController;
class ScrivetContextMenu;
class ScrivetScrollbar;
class ScrivetSuggestionPopup;
struct ScrivetSnippetSuggestion;
class WidgetTextInputConnection;

// The layout constraints the editor pane was last given, compared the way
// the pane's builder cares about: a new width alone is no reason to build
// the editor's content again.
struct WidthStableConstraints {
    double minHeight = 0;
    double maxHeight = 0;
    bool boundedWidth = true;

    bool operator==(const WidthStableConstraints &) const = default;
};

// The code editor view: binds one document controller to a leaf widget that
// hosts the render object, and owns focus, the text-input connection, the
// caret blink and line flash, the notifiers shared with the render object and
// the popups, and the visibility of the scrollbar thumbs.
class Scrivet : public QWidget {
public:
    static constexpr qint64 kCaretBlinkMs = 500;
    static constexpr qint64 kLineHighlightMs = 800;
    static constexpr qint64 kScrollbarPulseMs = 900;
    static constexpr double kInnerPaddingLeft = 12;

    explicit Scrivet(ScrivetConfiguration configuration, QWidget *parent = nullptr);
    ~Scrivet() override;

    // Applies a changed configuration, then pushes every value to the render
    // object; values that did not change cost nothing.
    void setConfiguration(ScrivetConfiguration configuration);
    const ScrivetConfiguration &configuration() const { return m_configuration; }

    CodeField *codeField() const { return m_codeField; }
    ScrivetScrollbar *verticalScrollbar() const { return m_vbar; }
    ScrivetScrollbar *horizontalScrollbar() const { return m_hbar; }
    CodeFieldRenderer *renderer() const;
    ScrivetController *controller() const { return _controller; }
    FindController *findController() const { return _findController; }
    UndoRedoController *undoController() const { return _undoRedoController; }
    ScrivetScrollController *vscrollController() const { return _vscrollController; }
    ScrivetScrollController *hscrollController() const { return _hscrollController; }
    ScrivetAnimationController &caretBlinkController() const { return *_caretBlinkController; }
    ScrivetAnimationController &lineHighlightController() const { return *_lineHighlightController; }
    const std::shared_ptr<WidgetTextInputConnection> &connection() const { return _connection; }
    const SuggestionStyle &suggestionStyle() const { return _suggestionStyle; }
    const std::shared_ptr<const HighlightTheme> &editorThemeCopy() const { return _editorTheme; }
    const QString &filePath() const { return _filePath; }
    bool isReadOnly() const { return _readOnly; }
    bool thumbsShown() const { return _editorHoverNotifier.value().value_or(false); }
    EditorValueNotifier<bool> &editorHoverNotifier() { return _editorHoverNotifier; }
    EditorValueNotifier<bool> &selectionActiveNotifier() { return _selectionActiveNotifier; }
    EditorValueNotifier<QPointF> &contextMenuOffsetNotifier() { return _contextMenuOffsetNotifier; }
    EditorValueNotifier<QPointF> &suggestionOffsetNotifier() { return _suggestionOffsetNotifier; }
    const std::optional<WidthStableConstraints> &paneConstraints() const { return _paneConstraints; }
    // How often the pane's builder built the content (for the width rule).
    int builderRuns() const { return m_builderRuns; }

    // ---- used by the input, reveal and popup layers ----
    void _resetImeConnection();
    void _ensureImeConnection(bool forceReset = false);
    void _resetCursorBlink();
    void _pulseScrollbarThumbFromScroll();
    void _syncScrollbarThumbVisibility();
    void _rememberPaneConstraints(const QSize &constraints);
    void _pointerEntered();
    void _pointerLeft();
    void _focusChanged(bool focused);
    double _estimatedGutterWidth() const;

    // ---- keys ----
    // Whether the key is the editor's; with dryRun nothing runs (the answer
    // to a shortcut override).
    bool _handleKey(QKeyEvent *event, bool dryRun);
    void _moveWordRight(bool extend);
    void _moveWordLeft(bool extend);
    void _deleteWordForward();
    void _deleteWordBackward();
    // Deletes a non-collapsed selection, else the range when there is one.
    void _deleteSelectionOr(std::optional<std::pair<qint64, qint64>> range);
    void _handleArrowRight(bool extend);
    void _handleArrowLeft(bool extend);
    void _moveSelectionRight(bool extend);
    void _handleHomeKey(bool extend);
    void _handleEndKey(bool extend);
    void _commonKeyFunctions();
    void _addCursorBelow();
    void _addCursorAbove();
    static bool _isToggleCommentShortcut(const QKeyEvent &event, const ScrivetKeyActivator &activator);
    static constexpr double kPageScrollPixels = 650;
    static constexpr qint64 kPageScrollMs = 300;
    int selectedSuggestionIndex() const { return _selectedSuggestionIndex; }
    void _acceptSuggestion();
    void _closeSuggestions();

    // ---- suggestion list and context menu ----
    static constexpr double kSuggestionRowHeight = 24;
    // The list's width for a window this wide.
    static double suggestionListWidth(double windowWidth);
    void _refreshSnippetSuggestions(bool typed, bool includeAll = false);
    static bool _alreadyMergedSnippets(const std::optional<QVariantList> &current,
                                       const QList<CustomCodeSnippet> &matching, qsizetype otherCount);
    void _clearSnippetSuggestions();
    void _triggerCompletions();
    void _insertSnippetWithCursors(const ScrivetSnippetSuggestion &snippet);
    void _scrollToSelectedSuggestion();
    ScrivetSuggestionPopup *suggestionPopup() const { return m_suggestionPopup; }
    ScrivetContextMenu *contextMenu() const { return m_contextMenu; }
    ScrivetScrollController &suggestionScrollController() { return _suggestionScrollController; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void _attachImeConnection();
    void _detachImeConnection();
    void _controllerListener();
    void _syncEditorAppearanceFromWidget(const ScrivetConfiguration &old);
    static bool _editorThemeMapsEqual(const HighlightTheme &a, const HighlightTheme &b);
    // The build: the pane's builder (only when its constraints changed or the
    // view itself rebuilt), then the values pushed to the render object.
    void _build(bool selfRequested);
    void _runBuilder();
    void _updateRenderObject();
    bool _hasFocus() const;
    void _dispose();

    ScrivetConfiguration m_configuration;

    // ---- taken from the configuration ----
    ScrivetController *_controller = nullptr;
    FindController *_findController = nullptr;
    UndoRedoController *_undoRedoController = nullptr;
    ScrivetScrollController *_vscrollController = nullptr;
    ScrivetScrollController *_hscrollController = nullptr;
    std::shared_ptr<const HighlightTheme> _editorTheme;
    std::shared_ptr<const HighlightGrammar> _language;
    std::shared_ptr<const CodeSelectionStyle> _selectionStyle;
    std::shared_ptr<const GutterStyle> _gutterStyle;
    std::shared_ptr<const ScrollbarDecoration> _scrollbarDecoration;
    bool _readOnly = false;
    QString _filePath;

    // ---- created and owned here ----
    std::unique_ptr<FindController> m_ownFindController;
    std::unique_ptr<UndoRedoController> m_ownUndoController;
    std::unique_ptr<ScrivetScrollController> m_ownVScroll;
    std::unique_ptr<ScrivetScrollController> m_ownHScroll;
    EditorValueNotifier<QPointF> _contextMenuOffsetNotifier;
    EditorValueNotifier<bool> _selectionActiveNotifier;
    EditorValueNotifier<bool> _editorHoverNotifier;
    EditorValueNotifier<QPointF> _suggestionOffsetNotifier;
    SuggestionStyle _suggestionStyle;
    std::unique_ptr<ScrivetAnimationController> _caretBlinkController;
    std::unique_ptr<ScrivetAnimationController> _lineHighlightController;
    std::shared_ptr<WidgetTextInputConnection> _connection;
    int _selectedSuggestionIndex = 0;
    bool _suggestionActive = false;
    bool _suppressSnippetRefresh = false;
    qint64 _lastDocumentLength = 0;
    bool _pointerOverEditor = false;
    bool _scrollPulseActive = false;
    bool _thumbSyncScheduled = false;
    EditorTimer _scrollbarPulseTimer;
    std::optional<WidthStableConstraints> _paneConstraints;
    std::optional<WidthStableConstraints> m_builtConstraints;

    int _controllerListenerId = 0;
    int _vscrollListenerId = 0;
    int _hscrollListenerId = 0;
    int m_builderRuns = 0;
    bool m_mounted = true;
    CodeField *m_codeField = nullptr;
    ScrivetScrollbar *m_vbar = nullptr;
    ScrivetScrollbar *m_hbar = nullptr;
    int m_hoverListener = 0;
    void _placeChrome();
    void _syncScrollbars();
    void _createPopups();
    void _onControllerForSnippets();
    void _writeSuggestions(std::optional<QVariantList> list);
    void _layoutSuggestionPopup();
    void _layoutContextMenu();
    ScrivetSuggestionPopup *m_suggestionPopup = nullptr;
    ScrivetContextMenu *m_contextMenu = nullptr;
    ScrivetScrollController _suggestionScrollController;
    int _snippetListenerId = 0;
    // Undo the subscriptions of the popups, at disposal.
    std::vector<std::function<void()>> m_popupUnsubscribers;
    // Deferred callbacks die with this object, before the widget goes.
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>();
};

} // namespace orvane
