#pragma once

#include "app/core/change_notifier.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <type_traits>
#include <unordered_map>

namespace orvane {

// The one process-wide container of controllers. Each controller type is a
// lazy singleton: created with its default constructor on first access, kept
// until the process ends. Views and code outside views share the instances.
class AppContainer {
public:
    template<typename T>
    T &read()
    {
        const std::type_index key(typeid(T));
        auto it = m_instances.find(key);
        if (it == m_instances.end()) {
            // Constructors read no other entry, so creation never re-enters.
            std::shared_ptr<void> instance = std::make_shared<T>();
            it = m_instances.emplace(key, std::move(instance)).first;
        }
        return *static_cast<T *>(it->second.get());
    }

    template<typename T>
    bool contains() const
    {
        return m_instances.count(std::type_index(typeid(T))) > 0;
    }

    // Tests only: forgets every instance so that a test starts from scratch.
    void resetForTest() { m_instances.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_instances;
};

AppContainer &appContainer();

// View-side access. The subscription belongs to `view` and ends with it; the
// controller stays.

// Calls `rebuild` after every change notification of the controller.
template<typename T>
T &watch(QObject *view, std::function<void()> rebuild)
{
    static_assert(std::is_base_of_v<ChangeNotifier, T>, "only change-notifying entries can be watched");
    T &controller = appContainer().read<T>();
    QObject::connect(&controller, &ChangeNotifier::changed, view, [rebuild = std::move(rebuild)] { rebuild(); });
    return controller;
}

// Calls `callback(previous, next)` when the value selected from the
// controller changes (compared by equality) after a notification.
template<typename T, typename Selector,
         typename V = std::decay_t<std::invoke_result_t<Selector, T &>>>
V select(QObject *view, Selector selector, std::function<void(const V &previous, const V &next)> callback)
{
    static_assert(std::is_base_of_v<ChangeNotifier, T>, "only change-notifying entries can be selected");
    T &controller = appContainer().read<T>();
    auto last = std::make_shared<V>(selector(controller));
    QObject::connect(&controller, &ChangeNotifier::changed, view,
                     [&controller, selector, last, callback = std::move(callback)] {
                         V next = selector(controller);
                         if (next == *last)
                             return;
                         V previous = std::exchange(*last, next);
                         callback(previous, next);
                     });
    return *last;
}

} // namespace orvane
