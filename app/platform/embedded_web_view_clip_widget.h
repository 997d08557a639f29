#pragma once

#include <QWidget>

namespace orvane {

// Keeps an embedded view inside a rounded box: the child is laid out to
// fill it and masked to the corners.
class EmbeddedWebViewClipWidget : public QWidget {
    Q_OBJECT
public:
    EmbeddedWebViewClipWidget(qreal radius, QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal m_radius;
    QWidget *m_child;
};

} // namespace orvane
