#pragma once

#include <QString>

#include <optional>

namespace orvane {

// One change below a watched folder or of a watched file, with absolute
// paths in forward slashes.
struct FileSystemWatchEvent {
    enum class Kind { created, modified, removed, moved };

    Kind kind = Kind::modified;
    QString path;
    // The new place of a moved entry; only for `moved`.
    std::optional<QString> destination;
    bool isDirectory = false;

    friend bool operator==(const FileSystemWatchEvent &, const FileSystemWatchEvent &) = default;
};

} // namespace orvane
