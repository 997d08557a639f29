#pragma once

#include "app/ide/workbench/ide_command_definition.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// The 24 commands every workspace offers in the palette.
class IdeWorkbenchCommandBootstrap {
public:
    // Registers them once per process.
    static void ensureRegistered();
    static QList<IdeCommandDefinition> builtInCommands();
    // Run by the workbench page itself, not through their action.
    static bool isContextualCommand(const QString &id);
    using ContextualOperation = std::function<QCoro::Task<void>()>;
    // Runs and waits for the operation the contextual command stands for;
    // any other id does nothing.
    static QCoro::Task<void> runContextualCommand(QString id, ContextualOperation leave,
                                                  ContextualOperation saveToCloud, ContextualOperation openSettings);
    // The trimmed name; none when it is empty or would read as an option
    // of the tool.
    static std::optional<QString> acceptPackageName(const std::optional<QString> &typed);
};

} // namespace orvane
