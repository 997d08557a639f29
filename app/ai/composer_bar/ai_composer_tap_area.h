#pragma once

#include <QWidget>

#include <functional>

namespace orvane {

// A box of the composer's menus that reports a left click released inside
// it while it is enabled.
class AiComposerTapArea : public QWidget {
    Q_OBJECT
public:
    explicit AiComposerTapArea(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
};

} // namespace orvane
