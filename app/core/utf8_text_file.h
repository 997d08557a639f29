#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The whole text of a file that can be read and is valid UTF-8; none for a
// missing or unreadable file and for bytes that are not UTF-8.
std::optional<QString> readUtf8TextFile(const QString &path);

} // namespace orvane
