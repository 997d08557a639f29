#pragma once

#include <QObject>

namespace orvane {

// Tells the process that some pane is being resized, so expensive children can
// hold their size. Nested drags count: the flag falls only when all ended.
class IdePaneResizeBus : public QObject {
    Q_OBJECT
public:
    static IdePaneResizeBus &instance();

    void beginDrag();
    void endDrag();
    bool isDragging() const { return m_dragging; }
    int depth() const { return m_depth; }

signals:
    void draggingChanged(bool dragging);

private:
    int m_depth = 0;
    bool m_dragging = false;
};

} // namespace orvane
