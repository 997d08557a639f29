/*
 * Holds a built-in table of models with the parameters each accepts, and fits a wanted setting to
 * the values a model offers. definitionFor() gives a copy of a model's entry, the entry finds a
 * parameter by name or by kind, and the parameter then chooses among its listed values. Lowest,
 * middle and highest are taken by position, so a value list must run from weakest to strongest.
 */
#include "app/ai/model/cursor_model_definition.h"

#include <QHash>

#include <cstdlib>

namespace orvane {
namespace {

// Entries must be lower case, since thinkingParameter() lower-cases an id before looking for it
// here.
const QStringList &thinkingParameterIds()
{
    static const QStringList ids{"thinking",       "reasoning",      "reasoning_effort",
                                 "effort",         "thinking_level", "thinkinglevel"};
    return ids;
}

// Position of a lower-cased word on the reasoning ladder; -1 when it has none.
int ladderPosition(const QString &word)
{
    // nearestValue() compares distances between these positions, so synonyms lie a step apart
    // (medium is 6, med is 7), and inserting a word changes which value is nearest.
    static const QStringList ladder{"false", "off",  "none", "minimal",    "min",   "low",
                                    "medium", "med", "high", "extra_high", "xhigh", "max"};
    // A plain "true" takes the place of high, so asking for it on low, medium, high, max gives
    // high.
    if (word == QLatin1String("true"))
        return ladder.indexOf(QStringLiteral("high"));
    return ladder.indexOf(word);
}

QHash<QString, CursorModelDefinition> buildDefinitions()
{
    const CursorModelParameter fast{QStringLiteral("fast"), {"false", "true"}};
    const CursorModelParameter thinking{QStringLiteral("thinking"), {"false", "low", "medium", "high"}};
    const CursorModelParameter effortToMax{QStringLiteral("reasoning_effort"), {"low", "medium", "high", "max"}};
    const CursorModelParameter effortToXhigh{QStringLiteral("reasoning_effort"),
                                             {"low", "medium", "high", "xhigh"}};
    // The upper case is what callers receive: nearestValue() compares lower-cased copies but
    // returns the listed spelling, so "low" gives "LOW".
    const CursorModelParameter levelFromMinimal{QStringLiteral("thinking_level"),
                                                {"MINIMAL", "LOW", "MEDIUM", "HIGH"}};
    const CursorModelParameter levelFromLow{QStringLiteral("thinking_level"), {"LOW", "MEDIUM", "HIGH"}};

    // A group with no parameters still makes its ids known: definitionFor() gives them a
    // definition with nothing to set, not none.
    const struct {
        std::initializer_list<const char *> ids;
        QList<CursorModelParameter> parameters;
    } groups[] = {
        {{"composer-2.5"}, {fast}},
        {{"claude-haiku-4-5", "claude-sonnet-4-6", "claude-sonnet-5"}, {thinking}},
        {{"claude-opus-4-7", "claude-opus-5", "claude-fable-5", "claude-fable-5-1"}, {effortToMax}},
        {{"grok-4.6", "grok-4.7"}, {fast, effortToXhigh}},
        {{"gemini-2.5-flash", "gemini-3.5-flash", "gemini-3-flash", "gemini-3.6-flash"}, {levelFromMinimal}},
        {{"gemini-3.1-pro", "gemini-3.8-flash"}, {levelFromLow}},
        {{"kimi-k2.7-code", "kimi-k3"}, {}},
    };
    QHash<QString, CursorModelDefinition> definitions;
    // An id must stand in one group only, because insert() replaces an earlier entry under the
    // same key.
    for (const auto &group : groups) {
        for (const char *id : group.ids)
            definitions.insert(QString::fromLatin1(id), {QString::fromLatin1(id), group.parameters});
    }
    return definitions;
}

} // namespace

// Tries for the same word first, ignoring case and outer spaces, and only then measures distances
// on the ladder. The result is none only for an empty list.
std::optional<QString> CursorModelParameter::nearestValue(const QString &wanted) const
{
    if (values.isEmpty())
        return std::nullopt;
    const QString w = wanted.trimmed().toLower();
    for (const QString &value : values) {
        if (value.trimmed().toLower() == w)
            return value;
    }
    const int target = ladderPosition(w);
    // A word that is not on the ladder, such as "auto", takes the middle entry. With four values
    // that is index 2, so low, medium, high, max gives high.
    if (target < 0)
        return values.at(values.size() / 2);
    std::optional<QString> best;
    int bestDistance = 0;
    for (const QString &value : values) {
        const int position = ladderPosition(value.trimmed().toLower());
        // A listed value without a ladder position cannot be measured and is left out of the
        // comparison.
        if (position < 0)
            continue;
        const int distance = std::abs(position - target);
        // The strict comparison lets the earlier, weaker value win a tie: "med" (7) is one step
        // from both medium (6) and high (8), and medium is kept.
        if (!best || distance < bestDistance) {
            best = value;
            bestDistance = distance;
        }
    }
    // The first value stands in when none of the listed ones is on the ladder.
    return best ? best : values.constFirst();
}

const QStringList &CursorModelParameter::offWords()
{
    static const QStringList words{"false", "off", "none", "minimal", "min"};
    return words;
}

std::optional<QString> CursorModelParameter::lowestValue() const
{
    return values.isEmpty() ? std::nullopt : std::optional<QString>(values.constFirst());
}

std::optional<QString> CursorModelParameter::highestValue() const
{
    return values.isEmpty() ? std::nullopt : std::optional<QString>(values.constLast());
}

// A parameter that cannot be switched off gives its weakest value: for low, medium, high, max the
// word "false" (0) is nearest to low (5). A result of "true" is refused, as it would switch the
// setting on. An empty list ends in lowestValue() and gives none.
std::optional<QString> CursorModelParameter::offValue() const
{
    for (const QString &word : offWords()) {
        const auto value = nearestValue(word);
        if (value && value->compare(QLatin1String("true"), Qt::CaseInsensitive) != 0)
            return value;
    }
    return lowestValue();
}

// Takes the first match in list order and returns a copy. For a model with "fast" and
// "reasoning_effort", "fast" is passed over and the second is returned.
std::optional<CursorModelParameter> CursorModelDefinition::thinkingParameter() const
{
    for (const auto &p : parameters) {
        if (thinkingParameterIds().contains(p.id.toLower()))
            return p;
    }
    return std::nullopt;
}

std::optional<CursorModelParameter> CursorModelDefinition::parameter(const QString &name) const
{
    const QString wanted = name.trimmed().toLower();
    for (const auto &p : parameters) {
        if (p.id.toLower() == wanted)
            return p;
    }
    return std::nullopt;
}

bool CursorModelDefinition::supportsFast() const
{
    return parameter(QStringLiteral("fast")).has_value();
}

std::optional<CursorModelDefinition> CursorModelCatalogHelper::definitionFor(const QString &modelId)
{
    // Built on the first call and only read afterwards. C++ makes the initialization of a local
    // static thread-safe, so concurrent callers need no lock.
    static const QHash<QString, CursorModelDefinition> definitions = buildDefinitions();
    const QString id = modelId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    // Unlike parameter names, ids are matched with their case: " kimi-k3 " is found after
    // trimming, "Kimi-K3" is not.
    const auto it = definitions.constFind(id);
    if (it == definitions.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace orvane
