#pragma once

#include "app/ui/orvane_animated_color.h"

#include <QAbstractButton>

namespace orvane {

// A row of the desk's lists (an app, a ticket): a framed box that holds its
// own children, tinted in the accent colour while selected and faintly while
// hovered, reached by Tab and pressed with Space or Return.
class SupportTileButton : public QAbstractButton {
    Q_OBJECT
public:
    // Hover tints ease in and out over this long.
    static constexpr qint64 kTintMs = 150;

    explicit SupportTileButton(bool selected, QWidget *parent = nullptr);

    bool isSelectedTile() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    // The fill as painted now (part-way while it eases).
    QColor shownFill() const { return m_fill.current(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retint(bool animate);

    bool m_selected;
    bool m_hovered = false;
    OrvaneAnimatedColor m_fill{this, kTintMs};
    OrvaneAnimatedColor m_border{this, kTintMs};
};

} // namespace orvane
