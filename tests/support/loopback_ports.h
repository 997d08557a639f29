#pragma once

#include <QtGlobal>

namespace orvane::test {

// A loopback port that nothing listens on (bound once, then released), so a
// connection to it is refused at once.
quint16 closedLoopbackPort();

} // namespace orvane::test
