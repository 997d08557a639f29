#pragma once

#include "app/ui/async_action_guard.h"
#include "app/ui/orvane_button.h"

#include <functional>

namespace orvane {

// Buttons whose action cannot start again while it is still running. Each
// owns one guard for its lifetime; presses while busy are silently ignored and
// the look does not change. Without an action the button is disabled.
class GuardedElevatedButton : public OrvaneButton {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;
    GuardedElevatedButton(Action onPressed, const QString &text, std::optional<ButtonStyle> style = std::nullopt,
                          QWidget *parent = nullptr);
    void setOnPressed(Action onPressed);
    const AsyncActionGuard &guard() const { return m_guard; }

private:
    AsyncActionGuard m_guard;
    std::function<void()> m_press;
};

class GuardedOutlinedButton : public GuardedElevatedButton {
    Q_OBJECT
public:
    GuardedOutlinedButton(Action onPressed, const QString &label, std::optional<ButtonStyle> style = std::nullopt,
                          QWidget *parent = nullptr);
};

} // namespace orvane
