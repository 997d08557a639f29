/*
 * Connects a button's click to a coroutine action run through the button's own AsyncActionGuard,
 * with the outlined variant differing only in its default style.
 */
#include "app/ui/guarded_buttons.h"

#include "app/ui/theme_helper.h"

namespace orvane {

GuardedElevatedButton::GuardedElevatedButton(Action onPressed, const QString &text, std::optional<ButtonStyle> style,
                                             QWidget *parent)
    : OrvaneButton(text, style.value_or(ThemeHelper::instance().darkTheme().elevatedButton), parent)
{
    // The slot reads m_press at click time, so setOnPressed can swap the action without
    // reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_press)
            m_press();
    });
    setOnPressed(std::move(onPressed));
}

void GuardedElevatedButton::setOnPressed(Action onPressed)
{
    // The button is enabled exactly when m_press holds a callable, so both change together here.
    m_press = m_guard.bindNullable(std::move(onPressed), QStringLiteral("GuardedButton.onPressed"));
    setEnabled(static_cast<bool>(m_press));
}

GuardedOutlinedButton::GuardedOutlinedButton(Action onPressed, const QString &label, std::optional<ButtonStyle> style,
                                             QWidget *parent)
    : GuardedElevatedButton(std::move(onPressed), label,
                            style.value_or(ThemeHelper::instance().darkTheme().outlinedButton), parent)
{
}

} // namespace orvane
