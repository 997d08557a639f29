#pragma once

#include <QString>

namespace orvane {

// What the project's stack means for reading and checking code.
class AiProjectStackHelper {
public:
    // A line (as given: callers trim it) that looks like source code of the
    // stack of `stackId`, a project type id.
    static bool looksLikeCodeLine(const QString &line, const QString &stackId);
    // An unknown or empty id counts as the Flutter app type.
    static bool isFlutterStack(const QString &projectTypeId);
    static bool isWebStack(const QString &projectTypeId);
};

// The check that verifies a project's code.
class AiAnalyzerHelper {
public:
    static bool isWebProject(const QString &projectTypeId);
    // "web check" for a web project type, else "dart analyze". Without a
    // project root there is no Next.js folder to tell the longer labels.
    static QString verifyCommandFor(const QString &projectTypeId);
};

} // namespace orvane
