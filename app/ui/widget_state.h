#pragma once

#include <QFlags>

#include <functional>

namespace orvane {

// Interaction states of a control; a style value is resolved from the set.
enum class WidgetState {
    Hovered = 0x1,
    Focused = 0x2,
    Pressed = 0x4,
    Dragged = 0x8,
    Selected = 0x10,
    Disabled = 0x20,
    Error = 0x40,
};
Q_DECLARE_FLAGS(WidgetStates, WidgetState)
Q_DECLARE_OPERATORS_FOR_FLAGS(WidgetStates)

// A value that depends on the interaction states. An empty property means
// "the widget's own default".
template<typename T>
using StateProperty = std::function<T(WidgetStates)>;

template<typename T>
StateProperty<T> allStates(T value)
{
    return [value](WidgetStates) { return value; };
}

inline bool hoveredOrPressed(WidgetStates s)
{
    return s.testFlag(WidgetState::Hovered) || s.testFlag(WidgetState::Pressed);
}

} // namespace orvane
