#pragma once

#include "app/ide/workbench/ide_user_config_model.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;

namespace orvane {

class IdeLayoutMonitorBody;

// One position of the layout board: a drag source carrying its index and a
// drop target for any other slot's index.
class IdeLayoutSlot : public QWidget {
    Q_OBJECT
public:
    using DropCallback = std::function<void(int draggedIndex, int targetIndex)>;
    static constexpr int slotHeight = 112;

    IdeLayoutSlot(int index, IdeLayoutZoneId zone, DropCallback onDrop, QWidget *parent = nullptr);

    int index() const { return m_index; }
    IdeLayoutZoneId zone() const { return m_zone; }
    IdeLayoutMonitorBody *body() const { return m_body; }

    // What a drag of slot `index` carries, and the index a drag carries
    // (none when it is not a slot's drag).
    static QMimeData *mimeFor(int index);
    static std::optional<int> draggedIndex(const QMimeData *mime);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool accepts(const QMimeData *mime) const;
    void startDrag();

    int m_index;
    IdeLayoutZoneId m_zone;
    DropCallback m_onDrop;
    IdeLayoutMonitorBody *m_body = nullptr;
    std::optional<QPoint> m_pressAt;
};

} // namespace orvane
