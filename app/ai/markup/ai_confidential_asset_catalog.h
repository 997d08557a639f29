#pragma once

#include <QString>

namespace orvane {

// Where the program's private skill material lives, and the folders under
// ".cursor/skills" that are copies of it.
class AiConfidentialAssetCatalog {
public:
    // Either slash, any letter case; a blank path is not confidential.
    static bool isConfidentialPath(const QString &path);
};

} // namespace orvane
