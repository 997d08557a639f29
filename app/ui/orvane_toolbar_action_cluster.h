#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QBoxLayout;

namespace orvane {

// A group of toolbar buttons in one frame with dividers between them. Hidden
// buttons are given as placeholders and take no space; a single visible
// button stands alone without frame or divider. Inside the window bar the
// frame has no fill and no border.
class OrvaneToolbarActionCluster : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneToolbarActionCluster(const QList<QWidget *> &children,
                                        Qt::Orientation axis = Qt::Horizontal, QWidget *parent = nullptr);

    // The stand-in for a hidden button: an empty 0 by 0 box.
    static QWidget *hiddenPlaceholder();
    static bool isPlaceholder(const QWidget *widget);

    Qt::Orientation axis() const { return m_axis; }
    QList<QWidget *> visibleChildren() const;
    // Two or more visible children draw a frame.
    bool isFramed() const { return m_visible.size() >= 2; }
    int dividerCount() const;
    QColor frameBackground() const;
    // None when no border is drawn.
    std::optional<QColor> frameBorder() const;

    void syncLook();
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_axis;
    QList<QPointer<QWidget>> m_visible;
    QList<QWidget *> m_dividers;
    QBoxLayout *m_layout;
    bool m_inWindowBar = false;
};

} // namespace orvane
