#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

struct AiQuestionOption {
    QString id;
    QString label;
    std::optional<QString> description;
    bool recommended = false;
    friend bool operator==(const AiQuestionOption &, const AiQuestionOption &) = default;
};

// A question the assistant puts to the user; never built without an id, a
// prompt and at least one option.
struct AiQuestionPrompt {
    QString id;
    QString prompt;
    QList<AiQuestionOption> options;
    bool allowCustom = true;
    bool multiSelect = false;

    // The first recommended option, else the first option.
    std::optional<AiQuestionOption> recommendedOption() const
    {
        for (const auto &option : options) {
            if (option.recommended)
                return option;
        }
        if (options.isEmpty())
            return std::nullopt;
        return options.first();
    }
    friend bool operator==(const AiQuestionPrompt &, const AiQuestionPrompt &) = default;
};

} // namespace orvane
