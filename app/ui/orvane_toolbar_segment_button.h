#pragma once

#include "app/ui/orvane_toolbar_control.h"

#include <memory>

namespace orvane {

class OrvaneAnimatedColor;

// One button of a toolbar group. Without a tap action it is disabled: the
// forbidden cursor, no hover look, taps ignored. A selected button keeps an
// accent tint.
class OrvaneToolbarSegmentButton : public OrvaneToolbarControl {
    Q_OBJECT
public:
    explicit OrvaneToolbarSegmentButton(QWidget *child, std::function<void()> onTap = {},
                                        const QString &tooltip = QString(),
                                        const QMarginsF &insets = QMarginsF(10, 8, 10, 8), bool selected = false,
                                        QWidget *parent = nullptr);
    ~OrvaneToolbarSegmentButton() override;

    void setOnTap(std::function<void()> onTap) { setTapAction(std::move(onTap)); }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QColor backgroundColor() const override;

protected:
    QColor paintedBackground() const override;
    void lookChanged() override;

private:
    bool m_selected;
    std::unique_ptr<OrvaneAnimatedColor> m_background;
};

} // namespace orvane
