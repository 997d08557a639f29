#pragma once

#include <QString>

namespace orvane {

// Paths the agent must neither see nor touch.
class AiProtectedPathsHelper {
public:
    // The system's confidential skill material, paths naming a built-in
    // skill, credential and key files, and markdown files other than the
    // root readme and nested "docs/" pages; false for a blank path.
    static bool isProtectedFromAi(const QString &path);
    // A document at least two folders deep under "docs/".
    static bool isProjectDocsPath(const QString &path);
    // Markdown paths, skill folders and skill references replaced by
    // "[redacted]", then product names and secrets; an empty text unchanged.
    static QString redactFromVisibleText(const QString &text);
};

// The project's root readme, in any letter case.
class AiProjectReadmeHelper {
public:
    static bool isProjectReadmePath(const QString &path);
};

// The system's own skill material, wherever a copy of it lands.
class AiConfidentialAssetCatalog {
public:
    static bool isConfidentialPath(const QString &path);
};

// What never leaves through text shown to the user.
class AiSecurityRules {
public:
    // The maker's product names replaced by "[Orvane app]".
    static QString redactProprietaryNames(const QString &text);
    // Private key blocks, API keys, bearer tokens and key assignments masked.
    static QString redactSecrets(const QString &text);
};

} // namespace orvane
