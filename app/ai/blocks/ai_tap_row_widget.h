#pragma once

#include <QWidget>

namespace orvane {

// A header row that is one control: a press and release of the left button
// inside it (or Space or Return while it has the focus) is a tap. A row that
// is not tappable ignores them and shows the plain arrow.
class AiTapRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit AiTapRowWidget(QWidget *parent = nullptr);

    void setTappable(bool tappable);
    bool isTappable() const { return m_tappable; }

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_tappable = true;
    bool m_pressed = false;
};

} // namespace orvane
