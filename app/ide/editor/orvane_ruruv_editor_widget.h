#pragma once

#include "app/ide/editor/development_code_editor_body.h"
#include "app/ide/editor/development_editor_actions.h"
#include "app/ide/editor/development_editor_assistant.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QStackedLayout;

namespace orvane {

struct CodeEditorThemePalette;
struct ScrivetConfiguration;

class ChangeNotifier;
class ControllerFindInFile;
class ControllerIdeSession;
class FindController;
class OrvaneWebCodeFallbackWidget;
class RopeBridge;
class RuruvIdeSelectionOverlay;
class Scrivet;
class ScrivetController;
struct ScrivetChange;
class ScrivetScrollController;
class UndoRedoController;

// The code editor of the editor zone: one document controller per project,
// re-bound to whichever file the zone shows. Session text and editor text
// are kept in step without echo, each path keeps its undo stack and its
// place (scroll and selection), open-at-line reveals are performed, and the
// AI diff of an open review is painted inline. Without the native text
// library it shows the plain fallback editor instead.
class OrvaneRuruvEditorWidget : public DevelopmentCodeEditorBody {
    Q_OBJECT
public:
    // Frames a reveal and a viewport restore are retried for.
    static constexpr int kRevealAttempts = 90;
    static constexpr int kRestoreAttempts = 24;
    // A text of this many UTF-16 units or more is turned into the editor's
    // rope on a worker: the window would wait too long for it. Until it is
    // in, the file shows its skeleton and takes no typing.
    static constexpr qsizetype kPreparedTextLength = qsizetype(1) << 20;

    OrvaneRuruvEditorWidget(ControllerIdeSession &session, ControllerFindInFile *findInFile,
                            QWidget *parent = nullptr);
    ~OrvaneRuruvEditorWidget() override;

    void bind(const QString &path, const QString &text, CodeEditorThemeId theme, bool readOnly) override;
    QString shownPath() const override { return m_path; }
    QString text() const override;
    bool isReadOnly() const override { return m_readOnly; }
    // Whether the shown file's text is still being prepared on a worker.
    bool isPreparingText() const { return m_preparing; }

    // The editor whose view last took the keyboard focus.
    static OrvaneRuruvEditorWidget *lastFocusedEditor();
    void toggleLineComment();

    ScrivetController *controller() const { return _controller.get(); }
    FindController *findController() const { return _findController.get(); }
    Scrivet *editor() const { return m_view; }
    OrvaneWebCodeFallbackWidget *fallback() const { return m_fallback; }
    QWidget *skeleton() const { return m_skeleton; }
    RuruvIdeSelectionOverlay *selectionOverlay() const { return m_overlay; }
    ScrivetScrollController &verticalScroll() const { return *_verticalScroll; }
    ScrivetScrollController &horizontalScroll() const { return *_horizontalScroll; }
    // Re-runs the build, as a change of what it watches would.
    void rebuild();
    // When the assistant's files end loading or the actions' long task
    // ends, the editor takes the keyboard focus back. The notifiers tell of
    // either changing.
    void setFocusReturnSources(std::shared_ptr<DevelopmentEditorAssistant> assistant,
                               std::shared_ptr<DevelopmentEditorActions> actions,
                               const QList<QPointer<ChangeNotifier>> &notifiers);

private:
    // ---- binding ----
    QString _resolveEditorAbsolutePath() const;
    static bool _isEditorPathReady(const QString &absolutePath);
    bool _paintBoundBuffer();
    void _syncOpenedFile(const QString &absolutePath, const QString &text);
    void _bindUndoControllerForPath();
    void _bindEditor();
    void _releaseApplyingExternalContentAfterMount();
    void _setControllerTextFromSession(const QString &text, bool preserveCurrentViewport = true);
    // Whether the controller holds `text` as the session handed it in, told
    // by revision where it can be, so the whole text is not made to compare.
    bool _holdsSessionText(const QString &text);
    void _noteAppliedSessionText(const QString &text);
    // Puts `text` into the controller; `rope` is its rope when prepared.
    void _applySessionText(const QString &text, std::shared_ptr<RopeBridge> rope, bool preserveCurrentViewport);
    void _prepareSessionText(const QString &text, bool preserveCurrentViewport);
    void _cancelPreparedText();
    static QCoro::Task<void> _takePreparedText(QPointer<OrvaneRuruvEditorWidget> self, int generation, QString text,
                                               bool preserveCurrentViewport);
    void _onTextChanged(const ScrivetChange &change);
    void _dropController();
    void _onLibraryReady();
    void _onSessionChanged();
    void _onBusyFlagsChanged();

    // ---- focus ----
    void _attachFocusBridgeIfNeeded();
    void _ensureInitialEditorKeyboardFocus();
    void _grabFocus();
    // The grab that waits for the editor to show, taken back when the user
    // moves the keyboard elsewhere first.
    void _deferGrabUntilShown();
    void _dropDeferredGrab();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // ---- the build ----
    void _build();
    void _mountView(const QString &absolutePath);
    void _showOnly(QWidget *body);
    void _buildFallback();
    // The IDE's own selection painting over the view.
    void _decorateConfiguration(ScrivetConfiguration &config, const CodeEditorThemePalette &palette);
    bool libraryFailed() const;

    // ---- viewport restore and reveal ----
    bool _hasPendingRevealForThisFile() const;
    bool _tryConsumePendingEditorReveal();
    bool _revealLineInEditor(qint64 line);
    bool _viewportShowsRevealedLine(qint64 line) const;
    void _schedulePendingEditorReveal(int attempt = 0);
    void _scheduleRevealOrViewportRestore(int attempt = 0);
    bool _tryRestoreSavedViewport();
    void _ensureReapplySavedScroll();
    void _reapplyFrame(int generation, int frame, int matched);
    bool _scrollExtentReadyFor(double vertical, double horizontal) const;
    bool _scrollPixelsMatch(double vertical, double horizontal) const;
    void _applySavedScroll();
    static void _jumpScrollController(ScrivetScrollController &controller, double offset);
    void _captureViewport(const std::optional<QString> &path = std::nullopt, bool persist = true);
    void _captureMountedViewport() { _captureViewport(std::nullopt, false); }
    void _onEditorScroll();
    // A scroll at rest writes the open tabs at once rather than on the
    // session's timer, so a quit right after it keeps the place.
    void _onEditorScrollEnd();
    void _persistLiveViewportNow();
    void _onUserMovedViewport();
    void _releaseAutoScrollHold();
    QString viewportPath() const;

    // ---- inline diff ----
    void _scheduleInlineDiffPaint();
    void _paintInlineDiff();

    ControllerIdeSession &m_session;
    QPointer<ControllerFindInFile> m_findInFile;

    // What the zone handed in last, or the editor's own text since, made
    // only when asked.
    QString m_path;
    IdeEditedText m_content;
    CodeEditorThemeId m_themeId = CodeEditorThemeId::orvane;
    bool m_readOnly = false;
    bool m_hasBound = false;

    std::unique_ptr<ScrivetController> _controller;
    std::unique_ptr<FindController> _findController;
    std::shared_ptr<UndoRedoController> _undoController;
    std::unique_ptr<ScrivetScrollController> _verticalScroll;
    std::unique_ptr<ScrivetScrollController> _horizontalScroll;
    std::optional<QString> _boundAbsolutePath;
    std::optional<QString> _boundPath;
    bool _focusBridged = false;
    bool _isBinding = false;
    bool _rebindRequested = false;
    bool _applyingExternalContent = false;
    bool _restorePending = true;
    bool _autoScrollHold = false;
    bool _applyingSavedScroll = false;
    int _viewportGeneration = 0;
    int _reapplyGeneration = -1;
    // The editor's revision last reported or set from the session.
    std::optional<qint64> _lastKnownRevision;
    // The session's text the controller took last, and its revision then.
    QString m_appliedText;
    std::optional<qint64> m_appliedRevision;
    // The text being prepared on a worker; a newer preparation or a text put
    // in directly makes the older one's result stale.
    bool m_preparing = false;
    QString m_preparingText;
    int m_preparation = 0;
    // The step after the first mount, put off until the prepared text is in.
    bool m_releaseWhenPrepared = false;
    bool _initialFocusRequested = false;
    // A grab that came while the editor was hidden, taken once it shows.
    bool m_focusWhenShown = false;
    // Watches the application's focus while a grab waits.
    QPointer<QObject> m_deferredGrabWatch;
    // How many open requests of the session the editor has looked at.
    qsizetype m_seenOpenRequests = 0;
    std::optional<size_t> _inlineDiffSignature;
    bool m_inlineDiffQueued = false;
    bool m_disposing = false;
    // The session's pending reveal when last looked at ("path|line|column").
    QString m_seenReveal;
    int m_listenerId = 0;
    int m_captureBinding = 0;
    std::shared_ptr<DevelopmentEditorAssistant> m_busyAssistant;
    std::shared_ptr<DevelopmentEditorActions> m_busyActions;
    bool m_wasLoadingFiles = false;
    bool m_wasRunningLongTask = false;
    int m_vscrollListener = 0;
    int m_hscrollListener = 0;
    int m_vscrollEndListener = 0;
    int m_hscrollEndListener = 0;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_skeleton = nullptr;
    QString m_skeletonPath;
    Scrivet *m_view = nullptr;
    // What the view was last configured for.
    QString m_viewShape;
    RuruvIdeSelectionOverlay *m_overlay = nullptr;
    OrvaneWebCodeFallbackWidget *m_fallback = nullptr;
};

} // namespace orvane
