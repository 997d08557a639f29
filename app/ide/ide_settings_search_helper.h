#pragma once

#include "app/project/project_model.h"

#include <QKeyCombination>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The searchable sections, one to one with the settings dialog's sections.
enum class IdeSettingsSearchSection {
    editorTheme,
    autoSave,
    sidePanels,
    keyboardShortcuts,
    teamAccess,
    machine,
    integrations,
    account,
};

// The live values a section can be found by, gathered on every build of the
// dialog.
struct IdeSettingsSearchContext {
    std::optional<ProjectModel> project;
    std::optional<QString> userDisplayName;
    std::optional<QString> userEmail;
    // Account labels of the Google and then the Figma identities, then the
    // project's Firebase binding (id, name).
    QStringList integrationPhrases;
    // Empty until the dialog has loaded them.
    QStringList teamPhrases;
};

// Filters the settings sections: every word of the query must occur in the
// section's corpus. No ranking; the dialog keeps its fixed order.
class IdeSettingsSearchHelper {
public:
    static bool matches(const IdeSettingsSearchContext &context, const QString &description, const QString &group,
                        const QString &label, const QString &query, IdeSettingsSearchSection section);
    // Label, group, description, the section's phrases and its live values,
    // joined with single spaces, lower case.
    static QString corpus(const IdeSettingsSearchContext &context, const QString &description, const QString &group,
                          const QString &label, IdeSettingsSearchSection section);
    // The fixed phrases that name what the section's body shows.
    static QStringList sectionPhrases(IdeSettingsSearchSection section);
    // A key combination as a Mac keyboard shows it: modifier symbols then the key.
    static QString macShortcutText(QKeyCombination activator);
};

} // namespace orvane
