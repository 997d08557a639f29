#pragma once

#include <memory>

namespace orvane {

// The process-wide instance of a platform interface: `Default` is created on
// first use; tests install their own and install nullptr to go back. Use it
// from one .cpp file only, so the slot has a single home in the library.
template<typename Interface, typename Default>
class ProcessSlot {
public:
    static std::shared_ptr<Interface> shared()
    {
        auto &current = slot();
        if (!current)
            current = std::make_shared<Default>();
        return current;
    }

    static void install(std::shared_ptr<Interface> instance) { slot() = std::move(instance); }

private:
    static std::shared_ptr<Interface> &slot()
    {
        static std::shared_ptr<Interface> current;
        return current;
    }
};

} // namespace orvane
