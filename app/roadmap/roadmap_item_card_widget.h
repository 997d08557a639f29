#pragma once

#include "app/roadmap/roadmap_item_model.h"

#include <QAbstractButton>
#include <QPoint>
#include <QWidget>

#include <functional>

namespace orvane {

// A feedback item on the board: its vote chip, title and type; the whole card
// (outside the chip) opens the item. Staff may drag it to another column: the
// drag carries the item's id.
class RoadmapItemCardWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString dragMimeType = QStringLiteral("application/x-orvane-roadmap-item");

    RoadmapItemCardWidget(RoadmapItemModel item, bool voted, std::function<void()> onTap, std::function<void()> onVote,
                          bool allowReopenedNotice, bool draggable, QWidget *parent = nullptr);

    const RoadmapItemModel &item() const { return m_item; }
    QAbstractButton *voteChip() const { return m_voteChip; }
    // Names the card and its vote chip, so that a redrawn board gives the
    // focus back to the same one.
    void setCardName(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void startDrag();

    RoadmapItemModel m_item;
    std::function<void()> m_onTap;
    bool m_draggable;
    bool m_hovered = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    bool m_pressed = false;
    QAbstractButton *m_voteChip;
};

} // namespace orvane
