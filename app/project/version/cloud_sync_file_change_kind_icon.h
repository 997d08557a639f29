#pragma once

#include "app/project/git_workflow_helper.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace orvane {

// The hexagon in front of each changed file: a green plus for an added file,
// an amber spark for a modified one, a red minus for a deleted one.
class CloudSyncFileChangeKindIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultSize = 18;

    explicit CloudSyncFileChangeKindIcon(CloudPushFileChangeKind kind, int size = defaultSize,
                                         QWidget *parent = nullptr);

    CloudPushFileChangeKind kind() const { return m_kind; }
    static QColor colorFor(CloudPushFileChangeKind kind);

    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CloudPushFileChangeKind m_kind;
    int m_size;
};

// Draws the glyph of one kind into a box of the given size.
class CloudSyncChangeKindPainter {
public:
    CloudSyncChangeKindPainter(CloudPushFileChangeKind kind, QColor color) : m_kind(kind), m_color(color) {}

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const CloudSyncChangeKindPainter &previous) const
    {
        return previous.m_kind != m_kind || previous.m_color != m_color;
    }

    static QPainterPath hexagonPath(const QSizeF &size);

private:
    void paintGlow(QPainter &painter, const QSizeF &size, const QPainterPath &hexagon) const;
    void drawPlus(QPainter &painter, const QSizeF &size) const;
    void drawMinus(QPainter &painter, const QSizeF &size) const;
    void drawEditSpark(QPainter &painter, const QSizeF &size) const;

    CloudPushFileChangeKind m_kind;
    QColor m_color;
};

} // namespace orvane
