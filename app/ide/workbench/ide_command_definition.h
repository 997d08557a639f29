#pragma once

#include "app/ide/workbench/ide_command_invocation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// One entry of the command palette.
struct IdeCommandDefinition {
    using Action = std::function<QCoro::Task<void>(IdeCommandInvocation)>;

    // Dotted and unique; never searched.
    QString id;
    QString title;
    std::optional<QString> description;
    QString category;
    QStringList keywords;
    Action action;
    // Set for commands an extension contributed.
    std::optional<QString> extensionId;

    // Title, description (when set), category, then every keyword.
    QStringList searchTerms() const;
};

} // namespace orvane
