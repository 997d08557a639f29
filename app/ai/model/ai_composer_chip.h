#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Section of the composer's slash and mention menu.
enum class AiComposerSlashCategory { commands, files, folders, otherProjects, pages, pinnedProjects, project, recent };

struct AiComposerSlashCategoryX {
    static QString name(AiComposerSlashCategory category);
    // Material icon name of the category's entries and chips.
    static QString iconName(AiComposerSlashCategory category);
};

// One entry of the slash and mention menu.
struct AiComposerSlashItem {
    QString id;
    AiComposerSlashCategory category = AiComposerSlashCategory::commands;
    QString label;
    std::optional<QString> insertText;
    std::optional<QString> description;
    std::optional<QString> projectId;
    std::optional<QString> projectName;
    std::optional<QString> path;
    // Material icon name; the category's icon when none.
    std::optional<QString> iconName;
    QStringList keywords;

    QString chipLabel() const;
    // Every word of the query occurs somewhere in the item's texts.
    bool matchesQuery(const QString &query) const;
    QString icon() const { return iconName.value_or(AiComposerSlashCategoryX::iconName(category)); }

    friend bool operator==(const AiComposerSlashItem &, const AiComposerSlashItem &) = default;
};

// A context attachment of the composer's next prompt.
struct AiComposerContextChip {
    QString id;
    AiComposerSlashCategory category = AiComposerSlashCategory::files;
    QString label;
    std::optional<QString> insertText;
    std::optional<QString> slashItemId;
    // With "/" separators; none when empty.
    std::optional<QString> path;
    std::optional<QString> projectId;
    std::optional<QString> projectName;

    // Ids carry the current time in microseconds, from the process clock.
    static AiComposerContextChip fromSlashItem(const AiComposerSlashItem &item);
    static AiComposerContextChip fromExplorer(AiComposerSlashCategory category, const QString &insertText,
                                              const QString &path,
                                              const std::optional<QString> &slashItemId = std::nullopt);

    // Chips with equal keys are the same attachment.
    QString dedupeKey() const;
    QString displayLabel() const;
    // The token the chip contributes to the prompt text.
    QString contextToken() const;
    QString icon() const { return AiComposerSlashCategoryX::iconName(category); }

    friend bool operator==(const AiComposerContextChip &, const AiComposerContextChip &) = default;
};

} // namespace orvane
