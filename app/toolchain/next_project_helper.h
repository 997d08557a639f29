#pragma once

#include <QString>

namespace orvane {

class NextProjectHelper {
public:
    // The folder exists and has a Next.js configuration file or a
    // "package.json" whose dependencies or devDependencies name next. False
    // for a blank path, a missing folder or an unreadable file.
    static bool isNextProjectPath(const QString &folder);
};

} // namespace orvane
