#pragma once

#include "scrivet/completion/custom_code_snippet.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>
#include <set>

namespace orvane {

// A row of the suggestion list made from one of the editor's snippets; it
// travels in the controller's list as a QVariant next to other items.
struct ScrivetSnippetSuggestion {
    QString label;
    QString body;
    std::set<qint64> placeholderOffsets;

    static ScrivetSnippetSuggestion fromSnippet(const CustomCodeSnippet &snippet)
    {
        return {snippet.label, snippet.body, snippet.placeholderOffsets};
    }
    static std::optional<ScrivetSnippetSuggestion> fromVariant(const QVariant &item)
    {
        if (item.metaType() != QMetaType::fromType<ScrivetSnippetSuggestion>())
            return std::nullopt;
        return item.value<ScrivetSnippetSuggestion>();
    }
    bool operator==(const ScrivetSnippetSuggestion &) const = default;
};

} // namespace orvane
