#pragma once

#include <QString>

namespace orvane {

// What the project's stack means for reading and checking code.
class AiProjectStackHelper {
public:
    // A non-empty line that looks like source code of the stack
    // ("flutter_app" and the other Flutter types, or a web type).
    static bool looksLikeCodeLine(const QString &line, const QString &stackId);
    static bool isWebStack(const QString &projectTypeId);
};

// The check that verifies a project's code.
class AiAnalyzerHelper {
public:
    // "web check" for a web project type, else "dart analyze".
    static QString verifyCommandFor(const QString &projectTypeId);
};

} // namespace orvane
