#pragma once

#include "app/ide/workbench/ide_command_definition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// The palette's commands for the process, in registration order.
class IdeCommandRegistry {
public:
    static IdeCommandRegistry &instance();

    // Replaces a command of the same id and moves it to the end.
    void registerCommand(const IdeCommandDefinition &definition);
    void registerAll(const QList<IdeCommandDefinition> &definitions);
    void unregisterExtensionCommands(const QString &extensionId);
    const QList<IdeCommandDefinition> &commands() const { return m_commands; }

    // Every query word must be found in a command's search terms (exactly
    // 120, as a prefix 80, anywhere 40, summed over all terms); best first,
    // equal scores by title in code-unit order. An empty query lists all.
    QList<IdeCommandDefinition> filter(const QString &query) const;
    static int scoreCommand(const IdeCommandDefinition &command, const QStringList &terms);

private:
    QList<IdeCommandDefinition> m_commands;
};

} // namespace orvane
