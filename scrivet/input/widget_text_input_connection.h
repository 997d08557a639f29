#pragma once

#include "scrivet/core/text_input_connection.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QInputMethodEvent;
class QInputMethodQueryEvent;
class QKeyEvent;

namespace orvane {

// The platform side of a text-input connection, on a widget. Qt hands a
// widget whole input-method events; this keeps the platform's copy of the
// editing value (the value last sent, followed by the platform's own edits),
// turns each QInputMethodEvent and each text-producing key into the deltas
// the editor consumes, and answers the input method's queries from that copy.
class WidgetTextInputConnection final : public QObject, public TextInputConnection {
public:
    WidgetTextInputConnection(QWidget *host, TextInputClient *client);
    ~WidgetTextInputConnection() override;

    // The view's caret rectangle, for the input method's candidate window.
    void setCursorRectProvider(std::function<QRectF()> provider) { m_cursorRect = std::move(provider); }

    bool attached() const override { return m_open && m_host; }
    bool isCurrent() const override { return m_open && m_host; }
    void show() override;
    void setEditingState(const ImeEditingValue &value) override;
    void close() override;
    void connectionClosedReceived() override { detach(); }
    void setEditableSizeAndTransform(const QSizeF &size, const QTransform &boxToWindow) override;
    void setCaretRect(const QRectF &rect) override;
    void setComposingRect(const QRectF &rect) override;

    // The geometry last sent by the editor, in its box's coordinates.
    QSizeF editableSize() const { return m_editableSize; }
    const QTransform &boxToWindow() const { return m_boxToWindow; }
    const std::optional<QRectF> &caretRect() const { return m_caretRect; }
    const QRectF &composingRect() const { return m_composingRect; }
    int geometryUpdates() const { return m_geometryUpdates; }

    const ImeEditingValue &platformValue() const { return m_value; }
    int sentStateCount() const { return m_sentStates; }
    const ImeEditingValue &lastSentValue() const { return m_lastSent; }

    // The deltas one input-method event makes of a value (public for tests).
    static QList<TextEditingDelta> deltasFor(const ImeEditingValue &value, const QInputMethodEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deliver(const QList<TextEditingDelta> &deltas);
    bool handleKey(const QKeyEvent &event);
    void answerQuery(QInputMethodQueryEvent &event) const;
    void detach();
    // A box rectangle in the host widget's coordinates.
    QRectF boxRectInHost(const QRectF &rect) const;
    void tellInputMethod();

    QPointer<QWidget> m_host;
    TextInputClient *m_client;
    ImeEditingValue m_value;
    ImeEditingValue m_lastSent;
    std::function<QRectF()> m_cursorRect;
    QSizeF m_editableSize;
    QTransform m_boxToWindow;
    std::optional<QRectF> m_caretRect;
    QRectF m_composingRect;
    int m_geometryUpdates = 0;
    bool m_open = true;
    int m_sentStates = 0;
};

} // namespace orvane
