/*
 * Builds a fixed-size icon button whose press runs a stored callback, and ties its tooltip to its
 * enabled state.
 */
#include "app/ui/dialog_close_button.h"

#include "app/ui/theme_helper.h"

namespace orvane {

DialogCloseButton::DialogCloseButton(std::function<void()> onPressed, bool enabled, const QString &tooltip,
                                     double boxSize, double iconSize, const QString &icon, QWidget *parent)
    : OrvaneButton(QString(), ThemeHelper::orvaneDialogHeaderIconButtonStyle(iconSize, boxSize), parent),
      m_onPressed(std::move(onPressed)), m_tooltip(tooltip)
{
    setIconName(icon);
    setFixedSize(int(boxSize), int(boxSize));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a button without a callback ignores the
        // press.
        if (isEnabled() && m_onPressed)
            m_onPressed();
    });
    setButtonEnabled(enabled);
}

void DialogCloseButton::setButtonEnabled(bool enabled)
{
    setEnabled(enabled);
    // m_tooltip keeps the text while the button is disabled, so enabling it again restores it.
    setToolTip(enabled ? m_tooltip : QString());
}

} // namespace orvane
