#pragma once

#include "app/ui/duplicate_paste_guard_formatter.h"
#include "app/ui/field_decoration.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/theme_values.h"
#include "app/ui/widget_state.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;

namespace orvane {

class IdeSelectionHighlight;
class OrvaneAnimationController;
class OrvaneTextFieldEditor;
class OrvaneTextFieldSpanHighlighter;

enum class TextInputAction { None, Send, Newline, Done };

// The system's text input. Around Qt's plain-text editor it adds one Enter
// rule for multi-line fields (Enter submits when the field submits on Enter,
// Shift+Enter breaks the line), Ctrl/Meta+A handled by the field itself,
// optional paste interception with a guard against duplicate pastes, and an
// optional rounded selection look. The look of hover, focus and error comes
// from the decoration.
//
// Callbacks are signals: changed(text), editingComplete(), submitted(text),
// tapped(), tappedOutside(). "Submits on Enter" defaults to whether
// submitted() or editingComplete() is connected.
class OrvaneTextField : public QWidget {
    Q_OBJECT
public:
    using PasteInterceptor = std::function<QCoro::Task<bool>()>;

    explicit OrvaneTextField(OrvaneTextController *controller, QWidget *parent = nullptr);
    ~OrvaneTextField() override;

    OrvaneTextField &setDecoration(const FieldDecoration &decoration);
    OrvaneTextField &setTextInputAction(std::optional<TextInputAction> action);
    OrvaneTextField &setTextStyle(const TextStyleSpec &style);
    OrvaneTextField &setTextAlign(Qt::Alignment align);
    OrvaneTextField &setReadOnly(bool readOnly);
    OrvaneTextField &setShowCursor(std::optional<bool> show);
    OrvaneTextField &setAutofocus(bool autofocus);
    OrvaneTextField &setObscureText(bool obscure);
    OrvaneTextField &setMaxLines(std::optional<int> maxLines);
    OrvaneTextField &setMinLines(std::optional<int> minLines);
    OrvaneTextField &setSubmitOnEnter(std::optional<bool> submitOnEnter);
    OrvaneTextField &setInputFormatters(QList<TextInputFormatter> formatters);
    OrvaneTextField &setCursorColor(std::optional<QColor> color);
    OrvaneTextField &setEnableInteractiveSelection(bool enable);
    OrvaneTextField &setMouseCursor(std::optional<Qt::CursorShape> cursor);
    OrvaneTextField &setRoundedSelection(bool rounded);
    OrvaneTextField &setOnPasteIntercept(PasteInterceptor interceptor);

    OrvaneTextController *controller() const { return m_controller; }
    QPlainTextEdit *editor() const;
    const FieldDecoration &decoration() const { return m_decoration; }
    IdeSelectionHighlight *selectionHighlight() const { return m_highlight; }

    bool isMultiline() const { return !m_maxLines || *m_maxLines > 1; }
    bool isReadOnly() const { return m_readOnly; }
    bool isEditable() const { return !m_readOnly && isEnabled(); }
    bool submitsOnEnter() const;
    TextInputAction effectiveTextInputAction() const;
    bool canInterceptPaste() const { return m_pasteInterceptor && isEditable(); }
    bool isPasteInFlight() const { return m_pasteInFlight; }
    WidgetStates states() const;
    // The outline as painted now (part-way while it eases); none draws no outline.
    std::optional<BorderSide> shownBorder() const;

    // The intercepted paste, as the paste key or the context menu start it.
    QCoro::Task<void> interceptedPaste();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void changed(const QString &text);
    void editingComplete();
    void submitted(const QString &text);
    void tapped();
    void tappedOutside(const QPointF &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class OrvaneTextFieldEditor;
    friend class OrvaneTextFieldSpanHighlighter;

    bool handleKeyPress(QKeyEvent *event);
    void submit();
    void insertLineBreak();
    void insertText(const QString &text);
    void replaceSelection(const QString &text);
    void scheduleCaretIntoView(int offset);
    void armGuard(const QString &base, const QString &pasted);
    static QCoro::Task<void> pasteSteps(QPointer<OrvaneTextField> self);

    void onEditorEdited();
    void onEditorSelectionChanged();
    void onControllerChanged();
    void pushValueToEditor(const TextEditingValue &value);
    // The controller's styled runs over the editor's text; redrawn only when
    // they changed.
    void refreshSpans();
    SpanStyle baseSpanStyle() const;
    // The run with a tap under `viewportPos`, if any.
    const StyledTextSpan *tapSpanAt(const QPoint &viewportPos) const;
    // An input method's preedit started or ended (Qt keeps it out of the
    // document): the controller's value counts as composing meanwhile.
    void setComposing(bool composing);
    TextEditingValue editorValue() const;
    QString displayed(const QString &text) const;

    void applyLook();
    // Starts the outline's run towards the current state's side (animated
    // outlines only), and repaints.
    void syncBorder();
    void syncHint();
    OrvaneTextField &restyled();
    OrvaneTextField &repainted();
    void relayout();
    int editorHeightFor(int lines) const;
    int visibleLines() const;
    QRectF boxRect() const;
    QMarginsF contentInsets() const;
    // The size the suffix widget is given: its hint within its own limits.
    QSize suffixWidgetSize() const;
    void toolkitSubmitAction();

    QPointer<OrvaneTextController> m_controller;
    OrvaneTextFieldEditor *m_editor = nullptr;
    IdeSelectionHighlight *m_highlight = nullptr;
    FieldDecoration m_decoration;
    std::optional<TextInputAction> m_textInputAction;
    TextStyleSpec m_textStyle;
    Qt::Alignment m_textAlign = Qt::AlignLeft;
    bool m_readOnly = false;
    std::optional<bool> m_showCursor;
    bool m_autofocus = false;
    bool m_obscure = false;
    std::optional<int> m_maxLines = 1;
    std::optional<int> m_minLines;
    std::optional<bool> m_submitOnEnter;
    QList<TextInputFormatter> m_formatters;
    std::optional<QColor> m_cursorColor;
    bool m_interactiveSelection = true;
    std::optional<Qt::CursorShape> m_mouseCursor;
    bool m_roundedSelection = false;
    PasteInterceptor m_pasteInterceptor;
    OrvaneTextFieldSpanHighlighter *m_spanHighlighter = nullptr;
    StyledTextSpans m_spans;
    bool m_composing = false;

    DuplicatePasteGuardFormatter m_guard;
    bool m_pasteInFlight = false;
    bool m_syncing = false;
    bool m_hovered = false;
    std::unique_ptr<OrvaneAnimationController> m_borderAnimation;
    BorderSide m_borderFrom;
    BorderSide m_borderTo;
    QString m_realText; // the text behind the bullets of an obscured field
    qint64 m_lastTapMs = -1;
};

} // namespace orvane
