#pragma once

#include <QString>

namespace orvane {

// Addresses the publish screens open come from back-end replies: only an
// https address that parses goes to the browser; anything else does nothing.
class PublishAddressHelper {
public:
    static bool isOpenable(const QString &address);
    // True when the address was handed to the browser.
    static bool open(const QString &address);
};

} // namespace orvane
