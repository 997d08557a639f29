/*
 * Filters snippets by a label prefix regardless of case and ranks the matches, working on copies
 * so that the given list is unchanged.
 */
#include "scrivet/completion/custom_code_snippet.h"

#include "scrivet/core/scalar_text.h"

#include <algorithm>

namespace orvane {

QList<CustomCodeSnippet> matchingCustomCodeSnippets(const QList<CustomCodeSnippet> &snippets, bool includeAll,
                                                    const QString &prefix)
{
    if (includeAll && prefix.isEmpty())
        return snippets;
    // With includeAll off, "f" finds nothing and "fo" is the first prefix that can match; with it
    // on, "f" already matches.
    if (!includeAll && ScalarText::length(prefix) < 2)
        return {};
    const QString p = prefix.toLower();
    QList<CustomCodeSnippet> out;
    for (const CustomCodeSnippet &snippet : snippets) {
        if (snippet.label.toLower().startsWith(p))
            out.append(snippet);
    }
    // For the prefix "for", the labels "forEach", "fore" and "For" come out as "For", "fore",
    // "forEach".
    std::stable_sort(out.begin(), out.end(), [&p](const CustomCodeSnippet &a, const CustomCodeSnippet &b) {
        const bool exactA = a.label.toLower() == p;
        const bool exactB = b.label.toLower() == p;
        if (exactA != exactB)
            return exactA;
        const qint64 lengthA = ScalarText::length(a.label);
        const qint64 lengthB = ScalarText::length(b.label);
        if (lengthA != lengthB)
            return lengthA < lengthB;
        // Separates labels such as "For" and "for", both exact and equally long: the capital sorts
        // first. Snippets with identical labels keep their given order, because the sort is
        // stable.
        return a.label < b.label;
    });
    return out;
}

} // namespace orvane
