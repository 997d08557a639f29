#pragma once

#include "app/ui/orvane_button.h"

#include <functional>

namespace orvane {

// The square header button of dialogs (close by default). When disabled it
// has neither tooltip nor action, and presses are ignored.
class DialogCloseButton : public OrvaneButton {
    Q_OBJECT
public:
    explicit DialogCloseButton(std::function<void()> onPressed, bool enabled = true,
                               const QString &tooltip = QStringLiteral("Close"), double boxSize = 32,
                               double iconSize = 18, const QString &icon = QStringLiteral("close"),
                               QWidget *parent = nullptr);

    void setButtonEnabled(bool enabled);

private:
    std::function<void()> m_onPressed;
    QString m_tooltip;
};

} // namespace orvane
