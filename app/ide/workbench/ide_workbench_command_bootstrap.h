#pragma once

#include "app/ide/workbench/ide_command_definition.h"

#include <QList>
#include <QString>

namespace orvane {

// The 24 commands every workspace offers in the palette.
class IdeWorkbenchCommandBootstrap {
public:
    // Registers them once per process.
    static void ensureRegistered();
    static QList<IdeCommandDefinition> builtInCommands();
    // Run by the workbench page itself, not through their action.
    static bool isContextualCommand(const QString &id);
    // The trimmed name; none when it is empty or would read as an option
    // of the tool.
    static std::optional<QString> acceptPackageName(const std::optional<QString> &typed);
};

} // namespace orvane
