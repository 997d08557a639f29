#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

class ControllerIdeSession;

// The bounded flush of leaving or quitting a project. The session's own
// flush writes one path after another, so under a time limit one slow write
// would keep every later edit from even starting; here every pending write
// starts first, and only then are they awaited.
class IdeConcurrentSaveFlush {
public:
    // Rethrows the first failure once every write has ended.
    static QCoro::Task<void> flushAll(ControllerIdeSession &session);
};

} // namespace orvane
