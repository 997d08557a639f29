#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace orvane {

// The rounded frame around each workbench panel. The child is inset by the
// border, so the border never paints over it.
class IdePanelShell : public QWidget {
    Q_OBJECT
public:
    explicit IdePanelShell(QWidget *child, QMargins padding = {}, bool expand = true, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QMargins padding() const { return m_padding; }
    // Where the frame is drawn: the box less the outer padding.
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChild();

    QPointer<QWidget> m_child;
    QMargins m_padding;
    bool m_expand = true;
};

} // namespace orvane
