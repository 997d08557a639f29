#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// One text edit of the language-server protocol: zero-based lines and
// characters, characters in UTF-16 units of the line as the protocol counts.
struct LspTextEdit {
    qint64 startLine = 0;
    qint64 startCharacter = 0;
    qint64 endLine = 0;
    qint64 endCharacter = 0;
    QString newText;

    bool operator==(const LspTextEdit &) const = default;
};

// A command a code action asks to run.
struct LspCommandInvocation {
    QString command;

    bool operator==(const LspCommandInvocation &) const = default;
};

// What a code action does to the bound file.
struct LspWorkspaceEditPlan {
    QList<LspTextEdit> edits;
    std::optional<LspCommandInvocation> command;

    bool isEmpty() const { return edits.isEmpty() && !command.has_value(); }
};

} // namespace orvane
