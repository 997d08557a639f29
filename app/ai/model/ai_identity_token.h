#pragma once

#include <QtGlobal>

#include <memory>

namespace orvane {

// A number for a shared record object, assigned on first use and stable for
// the object's lifetime. A record rebuilt by a newer parse is a new object
// and gets a new number, even when it lands at a freed object's address, so
// fingerprints built from these numbers change exactly when an object does.
// 0 for no object.
qint64 aiIdentityToken(const std::shared_ptr<const void> &object);

} // namespace orvane
