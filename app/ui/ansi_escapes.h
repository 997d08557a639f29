#pragma once

#include <QString>

namespace orvane {

// Tools colour their output; what is shown or matched is the text without
// the escape sequences (CSI: ESC "[" parameters, intermediates, final byte).
QString stripAnsiEscapes(const QString &text);

} // namespace orvane
