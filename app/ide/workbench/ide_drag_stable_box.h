#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

namespace orvane {

// Holds its child at the size it had when a pane divider drag began, for as
// long as the drag lasts, so an expensive child (an embedded web view) is
// laid out once after the drag instead of on every frame of it. Disabled, the
// child stays mounted at zero size and so shows nothing.
class IdeDragStableBox : public QWidget {
    Q_OBJECT
public:
    explicit IdeDragStableBox(QWidget *child, bool enabled = true, QWidget *parent = nullptr);

    void setEnabledFlag(bool enabled);
    bool enabledFlag() const { return m_enabled; }
    std::optional<QSize> capturedSize() const { return m_captured; }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onDraggingChanged(bool dragging);
    void capture();
    void layoutChild();

    QPointer<QWidget> m_child;
    bool m_enabled = true;
    std::optional<QSize> m_captured;
};

} // namespace orvane
