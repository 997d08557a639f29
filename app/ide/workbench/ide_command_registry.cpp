/*
 * Holds the palette's commands in one list and ranks them against a typed query. Registration
 * keeps ids unique, and filter lowercases and splits the query, scores each command through
 * scoreCommand and returns copies of those that match. The list order matters beyond display,
 * since it also settles ties that score and title leave open.
 */
#include "app/ide/workbench/ide_command_registry.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvane {

QStringList IdeCommandDefinition::searchTerms() const
{
    // The order of the terms does not affect a score, because scoreCommand adds up the matches
    // over all of them.
    QStringList terms{title};
    if (description)
        terms.append(*description);
    terms.append(category);
    terms.append(keywords);
    return terms;
}

IdeCommandRegistry &IdeCommandRegistry::instance()
{
    static IdeCommandRegistry registry;
    return registry;
}

void IdeCommandRegistry::registerCommand(const IdeCommandDefinition &definition)
{
    m_commands.removeIf([&](const IdeCommandDefinition &existing) { return existing.id == definition.id; });
    m_commands.append(definition);
}

void IdeCommandRegistry::registerAll(const QList<IdeCommandDefinition> &definitions)
{
    for (const IdeCommandDefinition &definition : definitions)
        registerCommand(definition);
}

void IdeCommandRegistry::unregisterExtensionCommands(const QString &extensionId)
{
    m_commands.removeIf([&](const IdeCommandDefinition &existing) { return existing.extensionId == extensionId; });
}

// Expects terms in lower case, as filter passes them, since only the command's side is lowercased
// here. For the term "save", a title "Save Project" adds 80 and a keyword "save" adds 120, giving
// 200.
int IdeCommandRegistry::scoreCommand(const IdeCommandDefinition &command, const QStringList &terms)
{
    const QStringList searchTerms = command.searchTerms();
    int total = 0;
    for (const QString &term : terms) {
        bool matched = false;
        for (const QString &raw : searchTerms) {
            const QString candidate = raw.toLower();
            if (candidate == term)
                total += 120;
            else if (candidate.startsWith(term))
                total += 80;
            else if (candidate.contains(term))
                total += 40;
            else
                continue;
            matched = true;
        }
        // One word without a match discards the points of the others, so 0 means "not a match" to
        // filter.
        if (!matched)
            return 0;
    }
    return total;
}

QList<IdeCommandDefinition> IdeCommandRegistry::filter(const QString &query) const
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return m_commands;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList terms = q.split(whitespace, Qt::SkipEmptyParts);
    // Pairs of score and index are sorted, so the commands are copied just once, into the result.
    std::vector<std::pair<int, qsizetype>> scored;
    for (qsizetype i = 0; i < m_commands.size(); ++i) {
        const int score = scoreCommand(m_commands.at(i), terms);
        if (score > 0)
            scored.emplace_back(score, i);
    }
    // Being stable, the sort leaves commands with equal score and equal title in registration
    // order.
    std::stable_sort(scored.begin(), scored.end(), [this](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return m_commands.at(a.second).title < m_commands.at(b.second).title;
    });
    QList<IdeCommandDefinition> out;
    out.reserve(qsizetype(scored.size()));
    for (const auto &[score, index] : scored)
        out.append(m_commands.at(index));
    return out;
}

} // namespace orvane
