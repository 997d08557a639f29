#pragma once

#include "app/ui/ide_selection_highlight_painter.h"
#include "app/ui/orvane_text_controller.h"

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace orvane {

// A transparent overlay over a text editor that paints the editor's current
// selection with the rounded highlight, following every change of the
// selection, the text and the editor's scrolling (at most one measurement per
// frame). It extends 7 px beyond the editor on every side, the room the
// rounded corners may paint into, and never takes pointer input.
class IdeSelectionHighlight : public QWidget {
    Q_OBJECT
public:
    static constexpr int overlayInset = 7;

    IdeSelectionHighlight(OrvaneTextController *controller, QPlainTextEdit *editable, const QColor &color,
                          double radius = 5.0);
    ~IdeSelectionHighlight() override;

    void setController(OrvaneTextController *controller);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    // A further notifier whose signal re-measures the highlight.
    template<typename Sender, typename Signal>
    void addListenable(Sender *sender, Signal signal)
    {
        if (sender)
            m_listenables.append(connect(sender, signal, this, &IdeSelectionHighlight::scheduleUpdate));
    }
    void clearListenables();

    // The selection boxes in the editor's own coordinates.
    const QList<SelectionBox> &boxes() const { return m_boxes; }
    // Selection boxes of `editor` for [start, end), in the editor's coordinates.
    static QList<SelectionBox> selectionBoxes(const QPlainTextEdit *editor, int start, int end);

Q_SIGNALS:
    void boxesChanged();

public Q_SLOTS:
    void scheduleUpdate();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateGeometryNow();
    void followEditable();

    QPointer<OrvaneTextController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    QPointer<QPlainTextEdit> m_editable;
    QColor m_color;
    double m_radius;
    QList<SelectionBox> m_boxes;
    bool m_updateScheduled = false;
    QList<QMetaObject::Connection> m_listenables;
};

} // namespace orvane
