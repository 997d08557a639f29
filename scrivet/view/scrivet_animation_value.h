#pragma once

#include "scrivet/core/editor_listener_list.h"

#include <functional>

namespace orvane {

// The current value of an animation the view runs (caret blink, line flash);
// whoever drives it sets the value, listeners hear every tick.
class ScrivetAnimationValue {
public:
    explicit ScrivetAnimationValue(double value = 1.0) : m_value(value) {}
    ScrivetAnimationValue(const ScrivetAnimationValue &) = delete;
    ScrivetAnimationValue &operator=(const ScrivetAnimationValue &) = delete;

    double value() const { return m_value; }
    void setValue(double value)
    {
        m_value = value;
        m_listeners.notify();
    }

    int addListener(std::function<void()> listener) { return m_listeners.add(std::move(listener)); }
    void removeListener(int id) { m_listeners.remove(id); }

private:
    double m_value;
    EditorListenerList m_listeners;
};

} // namespace orvane
