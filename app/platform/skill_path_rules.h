#pragma once

#include "app/core/slot_table.h"

#include <QString>

#include <functional>

namespace orvane {

// The skill area's rules on which project paths and texts carry the
// system's private skill content. The sync, walk and explorer rules below
// the skill area ask them here; start-up installs the skill area's own
// tests. Until then the fixed paths of private skill content count.
class SkillPathRules {
public:
    using PathTest = std::function<bool(const QString &)>;

    // Private skill content of the system (".cursor/agents.md", the
    // system's ".cursor/rules/" files, "assets/skills" and below).
    static bool isOrvaneLeakPath(const QString &path);
    // Confidential assets of the assistant's catalogue.
    static bool isConfidentialPath(const QString &path);
    // A text written by the skill synchronisation.
    static bool isOrvaneLeakText(const QString &text);

    struct Rules {
        PathTest leakPath;
        PathTest confidentialPath;
        PathTest leakText;

        ORVANE_SLOTS("SkillPathRules", leakPath, confidentialPath, leakText)
    };
    // Empty members keep the built-in rule; returns the previous rules.
    static Rules install(Rules rules);
    static const Rules &installedRules();

    static bool builtInLeakPath(const QString &path);
};

} // namespace orvane
