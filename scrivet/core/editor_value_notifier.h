#pragma once

#include "scrivet/core/editor_listener_list.h"

#include <functional>
#include <optional>
#include <utility>

namespace orvane {

// A value that may be absent and tells its listeners when it changes. It
// reads like the std::optional it wraps (has_value, *, ->, reset, assignment),
// so code that only sets or tests it stays as it was; a view subscribes with
// addListener. Setting an equal value notifies nobody. UI thread only.
template<typename T>
class EditorValueNotifier {
public:
    EditorValueNotifier() = default;
    EditorValueNotifier(const EditorValueNotifier &) = delete;
    EditorValueNotifier &operator=(const EditorValueNotifier &) = delete;

    const std::optional<T> &value() const { return m_value; }
    void setValue(std::optional<T> value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        notify();
    }

    EditorValueNotifier &operator=(T value)
    {
        setValue(std::optional<T>(std::move(value)));
        return *this;
    }
    EditorValueNotifier &operator=(std::nullopt_t)
    {
        setValue(std::nullopt);
        return *this;
    }
    void reset() { setValue(std::nullopt); }
    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return m_value.has_value(); }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }

    int addListener(std::function<void()> listener) { return m_listeners.add(std::move(listener)); }
    void removeListener(int id) { m_listeners.remove(id); }

private:
    void notify() { m_listeners.notify(); }

    std::optional<T> m_value;
    EditorListenerList m_listeners;
};

} // namespace orvane
