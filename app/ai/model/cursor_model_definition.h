#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// One named parameter the coding agent accepts for a model, with its allowed
// values lowest first. Values match without regard to case but are always
// sent as written here.
struct CursorModelParameter {
    QString id;
    QStringList values;

    // The value nearest to `wanted` on the reasoning ladder; the middle value
    // for a word that is not on it; none for an empty list.
    std::optional<QString> nearestValue(const QString &wanted) const;
    std::optional<QString> lowestValue() const;
    std::optional<QString> highestValue() const;
    // The value that turns reasoning off: the nearest to an off word, else
    // the lowest value.
    std::optional<QString> offValue() const;

    // The words that mean reasoning is off ("false", "off", "none", "minimal", "min").
    static const QStringList &offWords();

    friend bool operator==(const CursorModelParameter &, const CursorModelParameter &) = default;
};

// The parameters the agent accepts for one agent model id.
struct CursorModelDefinition {
    QString id;
    QList<CursorModelParameter> parameters;

    // The first parameter that sets how much the model reasons.
    std::optional<CursorModelParameter> thinkingParameter() const;
    std::optional<CursorModelParameter> parameter(const QString &name) const;
    bool supportsFast() const;

    friend bool operator==(const CursorModelDefinition &, const CursorModelDefinition &) = default;
};

class CursorModelCatalogHelper {
public:
    // The definition of a trimmed agent model id; exact, case-sensitive keys.
    static std::optional<CursorModelDefinition> definitionFor(const QString &modelId);
};

} // namespace orvane
