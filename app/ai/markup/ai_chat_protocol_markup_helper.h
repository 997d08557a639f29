#pragma once

#include <QString>

namespace orvane {

// Removes the markup that is never shown: comments (closed, and an unclosed
// one with everything after it) and the content of every line that names a
// system marker. Stateless; usable from any thread.
class AiChatProtocolMarkupHelper {
public:
    static QString strip(const QString &text);
};

} // namespace orvane
