#pragma once

#include "app/core/change_notifier.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <type_traits>
#include <unordered_map>

namespace orvane {

// Reading a port nobody registered is a wiring fault, never a silent no-op.
class UnregisteredPort : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The one process-wide container of controllers. Each controller type is a
// lazy singleton: created with its default constructor on first access, kept
// until the process ends. Views and code outside views share the instances.
//
// It also holds the ports: abstract classes a lower folder declares for work
// done above it (each names itself with `static constexpr const char
// *portName`). The start-up registers their implementations in one place;
// tests register fakes.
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
    // Registered ports stay: they belong to the assembly, not to a test's state.
    void resetForTest() { m_instances.clear(); }

    // Replaces any earlier implementation of the port.
    template<typename P>
    void registerPort(std::shared_ptr<P> implementation)
    {
        static_assert(std::is_abstract_v<P>, "a port is an abstract class");
        if (!implementation) {
            unregisterPort<P>();
            return;
        }
        m_ports[std::type_index(typeid(P))] = Port{P::portName, std::move(implementation)};
    }

    template<typename P>
    void unregisterPort()
    {
        m_ports.erase(std::type_index(typeid(P)));
    }

    template<typename P>
    bool hasPort() const
    {
        return m_ports.count(std::type_index(typeid(P))) > 0;
    }

    // The registered implementation; an unregistered port is logged and
    // thrown as UnregisteredPort naming it.
    template<typename P>
    P &port() const
    {
        const auto it = m_ports.find(std::type_index(typeid(P)));
        if (it == m_ports.end())
            reportUnregisteredPort(P::portName);
        return *static_cast<P *>(it->second.implementation.get());
    }

    // Sorted names of the registered ports.
    QStringList registeredPortNames() const;

private:
    struct Port {
        const char *name = nullptr;
        std::shared_ptr<void> implementation;
    };

    [[noreturn]] static void reportUnregisteredPort(const char *name);

    std::unordered_map<std::type_index, std::shared_ptr<void>> m_instances;
    std::unordered_map<std::type_index, Port> m_ports;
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
