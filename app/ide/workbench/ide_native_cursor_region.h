#pragma once

#include "app/ide/workbench/ide_pointer_hit_cursor.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace orvane {

// Tells the host where a clickable strip lies, so the host can show the right
// cursor there even over a native surface that owns the pointer. Draws its
// child unchanged and handles no input itself.
class IdeNativeCursorRegion : public QWidget {
    Q_OBJECT
public:
    explicit IdeNativeCursorRegion(QWidget *child, IdePointerHitCursor cursor = IdePointerHitCursor::click,
                                   QWidget *parent = nullptr);
    ~IdeNativeCursorRegion() override;

    int hitStripId() const { return m_id; }
    // At most one sync waits for the end of the frame.
    void scheduleSync();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void syncRect();

    QPointer<QWidget> m_child;
    IdePointerHitCursor m_cursor;
    int m_id = 0;
    std::optional<QRectF> m_lastSent;
    bool m_syncScheduled = false;
};

} // namespace orvane
