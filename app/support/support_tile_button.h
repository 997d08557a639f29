#pragma once

#include <QAbstractButton>

namespace orvane {

// A row of the desk's lists (an app, a ticket): a framed box that holds its
// own children, tinted in the accent colour while selected and faintly while
// hovered, reached by Tab and pressed with Space or Return.
class SupportTileButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SupportTileButton(bool selected, QWidget *parent = nullptr);

    bool isSelectedTile() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_selected;
    bool m_hovered = false;
};

} // namespace orvane
