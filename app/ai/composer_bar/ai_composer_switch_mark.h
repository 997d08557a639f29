#pragma once

#include <QAbstractButton>

#include <functional>

namespace orvane {

// The on/off switch of the composer's settings rows. It shows the value it
// is given; a click reports the opposite value and leaves the redraw to the
// new value coming back. Without a handler it only draws and lets clicks
// through to the row around it.
class AiComposerSwitchMark : public QAbstractButton {
    Q_OBJECT
public:
    explicit AiComposerSwitchMark(bool on, std::function<void(bool)> onChanged = {}, QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(bool)> m_onChanged;
    bool m_on;
};

} // namespace orvane
