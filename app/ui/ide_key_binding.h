#pragma once

#include <QKeyCombination>
#include <QString>

namespace orvane {

// The order is the order the settings dialog lists the bindings in.
enum class IdeKeyBindingId {
    send,
    findInFile,
    findInFiles,
    toggleComment,
    save,
    selectNextOccurrence,
    duplicateLine,
    goToDefinition,
    findReferences,
    renameSymbol,
    quickFix,
    formatDocument,
    triggerSuggest,
};

// One row of the IDE's key bindings. The workbench runs on Windows, so only
// `otherActivator` is ever bound; the macOS one is kept for the settings
// table's completeness.
struct IdeKeyBinding {
    IdeKeyBindingId id;
    const char *label;
    const char *description;
    QKeyCombination macActivator;
    QKeyCombination otherActivator;
};

} // namespace orvane
