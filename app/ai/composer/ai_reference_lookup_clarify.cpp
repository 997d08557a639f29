// The texts of the reference lookup: the agent's prompt section and the
// question asked when the named reference is unclear.
#include "app/ai/composer/ai_reference_lookup_helper.h"

#include <QRegularExpression>

namespace orvane {

namespace {

QString referenceRepoList(const QList<AiReferenceMention> &mentions)
{
    QStringList names;
    for (const auto &mention : mentions) {
        if (!names.contains(mention.name))
            names << mention.name;
    }
    return names.join(QStringLiteral(", "));
}

QString referenceTermText(const QStringList &terms)
{
    return terms.isEmpty() ? QStringLiteral("that pattern") : terms.join(QStringLiteral(" / "));
}

QString referenceOptionSlug(const QString &name)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    QString slug = name.toLower();
    slug.replace(other, QStringLiteral("_"));
    return slug;
}

QString referenceOptionLine(const AiReferenceClarificationOption &option)
{
    QStringList members{QStringLiteral("\"id\": ") + AiReferenceLookupHelper::_jsonString(option.id),
                        QStringLiteral("\"label\": ") + AiReferenceLookupHelper::_jsonString(option.label)};
    if (option.description && !option.description->isEmpty())
        members << QStringLiteral("\"description\": ") + AiReferenceLookupHelper::_jsonString(*option.description);
    if (option.recommended)
        members << QStringLiteral("\"recommended\": true");
    return QStringLiteral("    {") + members.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

QString AiReferenceLookupHelper::_jsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'"')
            out += QStringLiteral("\\\"");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\b')
            out += QStringLiteral("\\b");
        else if (u == u'\f')
            out += QStringLiteral("\\f");
        // Three backticks in a value would close the question block early.
        else if (u < 0x20 || u == u'`')
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

bool AiReferenceLookupHelper::_shouldClarify(const QList<AiReferenceRepoFindings> &findings,
                                             const QStringList &, const QList<AiReferenceMention> &mentions,
                                             const QStringList &terms)
{
    if (mentions.isEmpty())
        return false;
    for (const auto &mention : mentions) {
        if (!mention.found && findings.isEmpty())
            return true;
    }
    if (terms.isEmpty())
        return false;
    for (const auto &finding : findings) {
        if (finding.hasVerifiedPattern())
            return false;
    }
    for (const auto &finding : findings) {
        if (!finding.missingTerms.isEmpty())
            return true;
    }
    return false;
}

QString AiReferenceLookupHelper::_buildPromptSection(const QList<AiReferenceRepoFindings> &findings,
                                                     const QStringList &localAnchors,
                                                     const QList<AiReferenceMention> &mentions,
                                                     bool needsClarification, const QStringList &terms)
{
    QStringList lines{QStringLiteral("## Reference lookup (verified — Orvane pre-check)"),
                      QStringLiteral("The user named an external repo to mirror. Prefer these facts over local symbol "
                                     "names that merely match a typo.")};
    if (!terms.isEmpty())
        lines << QStringLiteral("Search terms: ") + terms.join(QStringLiteral(", "));
    for (const auto &mention : mentions) {
        if (mention.found && mention.root)
            lines << QStringLiteral("- ") + mention.name + QStringLiteral(": RESOLVED at ") + *mention.root;
        else
            lines << QStringLiteral("- ") + mention.name +
                         QStringLiteral(": NOT FOUND on disk (checked sibling / refs / linked projects)");
    }
    bool verified = false;
    for (const auto &finding : findings) {
        verified = verified || finding.hasVerifiedPattern();
        lines << QStringLiteral("### ") + finding.repo;
        if (!finding.dependencyHits.isEmpty())
            lines << QStringLiteral("Dependency hits: ") + finding.dependencyHits.join(QStringLiteral(", "));
        if (!finding.fileHits.isEmpty()) {
            lines << QStringLiteral("File hits:");
            for (const QString &hit : finding.fileHits.mid(0, 8))
                lines << QStringLiteral("  - ") + hit;
        }
        if (!finding.missingTerms.isEmpty())
            lines << QStringLiteral("TERM NOT FOUND in ") + finding.repo + QStringLiteral(": ") +
                         finding.missingTerms.join(QStringLiteral(", "));
        if (!finding.alternatives.isEmpty())
            lines << QStringLiteral("Close alternatives in ") + finding.repo + QStringLiteral(": ") +
                         finding.alternatives.join(QStringLiteral(", "));
    }
    if (!localAnchors.isEmpty()) {
        lines << QStringLiteral("Local-only anchors in the CURRENT project (suspect):");
        for (const QString &anchor : localAnchors.mid(0, 6))
            lines << QStringLiteral("  - ") + anchor;
        lines << QStringLiteral("Do NOT treat local-only anchors as confirmation of the user term when the named "
                                "reference repo disagrees.");
    }
    if (needsClarification)
        lines << QStringLiteral("CLARIFICATION REQUIRED — emit ```orvane-question``` and WAIT. Do not edit files until "
                                "the user confirms.");
    else if (verified)
        lines << QStringLiteral("Verified pattern present — mirror deps + init/wiring from the reference; do not "
                                "invent a different feature from local name matches.");
    return lines.join(QLatin1Char('\n')).trimmed();
}

std::tuple<QString, QList<AiReferenceClarificationOption>, QString>
AiReferenceLookupHelper::_buildClarification(const QList<AiReferenceRepoFindings> &findings,
                                             const QStringList &localAnchors, const QList<AiReferenceMention> &mentions,
                                             const QStringList &terms)
{
    const QString repoList = referenceRepoList(mentions);
    const QString termText = referenceTermText(terms);
    const QString question = QStringLiteral("I checked ") + repoList + QStringLiteral(" for \"") + termText +
                             QStringLiteral("\" and it doesn't look like a match. What should I mirror?");

    QStringList notes;
    for (const auto &finding : findings) {
        if (!finding.alternatives.isEmpty())
            notes << QStringLiteral("In ") + repoList + QStringLiteral(" I found: ") +
                         finding.alternatives.mid(0, 3).join(QStringLiteral(", "));
        if (!finding.dependencyHits.isEmpty())
            notes << QStringLiteral("Matching deps: ") + finding.dependencyHits.mid(0, 3).join(QStringLiteral(", "));
        if (!finding.missingTerms.isEmpty())
            notes << QStringLiteral("No matches for \"") + finding.missingTerms.join(QStringLiteral(", ")) +
                         QStringLiteral("\" in ") + finding.repo;
    }
    if (!localAnchors.isEmpty())
        notes << QStringLiteral("In this project, \"") + termText +
                     QStringLiteral("\" only matches local UI/symbols (e.g. ") +
                     localAnchors.constFirst().section(QStringLiteral(" — "), 0, 0) +
                     QStringLiteral(") — not the named reference.");
    for (const auto &mention : mentions) {
        if (!mention.found)
            notes << QStringLiteral("Could not find \"") + mention.name +
                         QStringLiteral("\" as a sibling / linked folder on disk.");
    }

    QList<AiReferenceClarificationOption> options;
    bool recommendedTaken = false;
    const auto add = [&](AiReferenceClarificationOption option, bool mayRecommend) {
        for (const auto &existing : options) {
            if (existing.id == option.id)
                return;
        }
        option.recommended = mayRecommend && !recommendedTaken;
        recommendedTaken = recommendedTaken || option.recommended;
        options.append(option);
    };
    for (const auto &finding : findings) {
        for (const QString &dependency : finding.alternatives + finding.dependencyHits)
            add({QStringLiteral("alt_") + referenceOptionSlug(dependency), dependency,
                 QStringLiteral("Mirror ") + dependency + QStringLiteral(" from ") + finding.repo, false},
                true);
    }
    if (!localAnchors.isEmpty())
        add({QStringLiteral("local_anchor"), QStringLiteral("Keep the local match in this project"),
             localAnchors.constFirst(), false},
            true);
    add({QStringLiteral("as_typed"), QStringLiteral("Use exactly what I typed"), termText, false}, true);
    add({QStringLiteral("other"), QStringLiteral("Something else"), QStringLiteral("I'll type the correct name"), false},
        false);

    QStringList lines{question, QString()};
    for (const QString &note : notes.mid(0, 5))
        lines << QStringLiteral("- ") + note;
    lines << QString() << QStringLiteral("```orvane-question") << QStringLiteral("{")
          << QStringLiteral("  \"id\": \"reference_lookup_clarify\",")
          << QStringLiteral("  \"prompt\": ") + _jsonString(question) + QLatin1Char(',')
          << QStringLiteral("  \"options\": [");
    for (qsizetype i = 0; i < options.size(); ++i)
        lines << referenceOptionLine(options[i]) + (i + 1 < options.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral("  ],") << QStringLiteral("  \"allowCustom\": true,")
          << QStringLiteral("  \"multiSelect\": false") << QStringLiteral("}") << QStringLiteral("```");
    return {lines.join(QLatin1Char('\n')).trimmed(), options, question};
}

} // namespace orvane
