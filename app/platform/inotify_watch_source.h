#pragma once

#include "app/platform/file_system_watch_source.h"

namespace orvane {

// The kernel's inotify behind a QSocketNotifier. A recursive watch adds
// every folder below the start and each folder created or moved in later;
// links are never followed. Moves inside one watch are paired by their
// cookie into one `moved` event.
class InotifyWatchSource final : public FileSystemWatchSource {
public:
    Subscription watch(const QString &path, bool recursive, EventCallback onEvent,
                       ErrorCallback onError) override;
};

} // namespace orvane
