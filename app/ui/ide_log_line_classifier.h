#pragma once

#include <QColor>
#include <QString>

namespace orvane {

enum class IdeLogLineKind { normal, error, warning, success };

// What a line of command output says: an exit code, then error, warning and
// success words, in that order. Escape sequences stay in the line.
class IdeLogLineClassifier {
public:
    static IdeLogLineKind classify(const QString &line);
    static QColor gutterColor(IdeLogLineKind kind);
};

} // namespace orvane
