#pragma once

#include <QString>

namespace orvane {

// Which files a project's stack may hold, and what reads as code in it. A
// project is a Flutter stack (the app and game types) or a web stack; an
// unknown or empty type id counts as "flutter_app" everywhere.
class AiProjectStackHelper {
public:
    static bool isFlutterStack(const QString &projectTypeId);
    static bool isWebStack(const QString &projectTypeId);
    // A project-relative path the assistant may create or update.
    static bool isPathAllowedForStack(const QString &relativePath, const QString &projectTypeId);
    // The line is tested as given (callers trim it); an empty line is never code.
    static bool looksLikeCodeLine(const QString &line, const QString &projectTypeId);

private:
    static bool isFlutterStackPath(const QString &lowerPath);
    static bool isWebStackPath(const QString &lowerPath);
    static bool isForbiddenWebPath(const QString &lowerPath);
    static bool hasAllowedWebExtension(const QString &lowerPath);
};

} // namespace orvane
