#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The whole text of a file that can be read and is valid UTF-8; none for a
// missing or unreadable file and for bytes that are not UTF-8. For readers
// only (skill front matter, manifests, lookups): a byte-order mark is not
// part of the text, so it is dropped, and nothing read here is written
// back. Text that is edited and saved goes through TextFileCodec, which
// keeps the mark.
std::optional<QString> readUtf8TextFile(const QString &path);

} // namespace orvane
