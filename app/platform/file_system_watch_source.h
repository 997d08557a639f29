#pragma once

#include "app/core/subscription.h"
#include "app/platform/file_system_watch_event.h"

#include <QString>

#include <functional>

namespace orvane {

// Where file-system change events come from. The program uses the kernel's
// watch; tests hand in a source they drive themselves.
class FileSystemWatchSource {
public:
    using EventCallback = std::function<void(const FileSystemWatchEvent &)>;
    using ErrorCallback = std::function<void(const QString &error)>;

    virtual ~FileSystemWatchSource() = default;

    // Watches a folder (with every folder below it when `recursive`, new
    // ones included) or a single file. Callbacks run on the UI thread until
    // the subscription is cancelled. Errors after the start (a lost event
    // queue, the watch limit) reach `onError`; failing to start throws.
    virtual Subscription watch(const QString &path, bool recursive, EventCallback onEvent,
                               ErrorCallback onError) = 0;
};

} // namespace orvane
