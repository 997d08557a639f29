#pragma once

#include "scrivet/core/ime_editing_value.h"

#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace orvane {

// The editor's end of a connection to the platform's text input. The view
// opens one, installs it in the controller, and closes it.
class TextInputConnection {
public:
    virtual ~TextInputConnection() = default;
    virtual bool attached() const = 0;
    // Whether this is the connection the platform currently talks to.
    virtual bool isCurrent() const = 0;
    virtual void show() = 0;
    virtual void setEditingState(const ImeEditingValue &value) = 0;
    virtual void close() = 0;
    // Acknowledges a close that the platform started.
    virtual void connectionClosedReceived() = 0;
    // Where the editor is and where its caret and composed text are, so the
    // platform places its candidate window; rectangles in box coordinates.
    virtual void setEditableSizeAndTransform(const QSizeF &, const QTransform &) {}
    virtual void setCaretRect(const QRectF &) {}
    virtual void setComposingRect(const QRectF &) {}
};

// What the platform's side calls on the editor.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual ImeEditingValue currentTextEditingValue() = 0;
    virtual void updateEditingValueWithDeltas(const QList<TextEditingDelta> &deltas) = 0;
    virtual void updateEditingValue(const ImeEditingValue &value) = 0;
    virtual void performSelector(const QString &name) = 0;
    virtual void connectionClosed() = 0;
};

} // namespace orvane
