#include "app/ai/markup/ai_todo_verify_label_helper.h"

#include "app/ai/markup/ai_project_stack_helper.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/ai/model/ecma_white_space.h"

namespace orvane {
namespace {

constexpr int kVerifyCi = AiTextPattern::CaseInsensitive;

struct VerifyLabelPatterns {
    AiTextPattern genericCombo{QStringLiteral("web check or dart analyze[^)]*"), kVerifyCi};
    AiTextPattern genericComboReversed{QStringLiteral("dart analyze or web check[^)]*"), kVerifyCi};
    AiTextPattern matchProjectStack{QStringLiteral("\\s*[\u2014\u2013-]\\s*match project stack\\s*"), kVerifyCi};
    AiTextPattern dartAnalyze{QStringLiteral("\\bdart analyze\\b"), kVerifyCi};
    AiTextPattern flutterAnalyze{QStringLiteral("\\bflutter analyze\\b"), kVerifyCi};
    AiTextPattern flutterTest{QStringLiteral("\\bflutter test\\b"), kVerifyCi};
    AiTextPattern orWebCheck{QStringLiteral("\\bor\\s+web check\\b"), kVerifyCi};
    AiTextPattern webCheckPair{QStringLiteral("web check\\s*/\\s*web check"), kVerifyCi};
    AiTextPattern webCheck{QStringLiteral("\\bweb check\\b"), kVerifyCi};
    AiTextPattern emptyParens{QStringLiteral("\\(\\s*\\)")};
    AiTextPattern spaceRun{QStringLiteral("\\s{2,}")};
    AiTextPattern spaceBeforePunct{QStringLiteral("\\s+([,.])")};
};

const VerifyLabelPatterns &verifyLabelPatterns()
{
    static const VerifyLabelPatterns patterns;
    return patterns;
}

// Whether the unit may be white space to the patterns ("\s"): every unit
// outside printable ASCII is taken as one, so a "no" is always the
// patterns' own.
bool maybeSpace(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() >= 0x7F;
}

// Whether "\(\s*\)" can match: a '(' followed by white space only up to a ')'.
bool mayHoldEmptyParens(const QString &text)
{
    for (qsizetype open = text.indexOf(QLatin1Char('(')); open >= 0; open = text.indexOf(QLatin1Char('('), open + 1)) {
        qsizetype i = open + 1;
        while (i < text.size() && maybeSpace(text.at(i)) && text.at(i) != QLatin1Char(')'))
            ++i;
        if (i < text.size() && text.at(i) == QLatin1Char(')'))
            return true;
    }
    return false;
}

// Whether "\s+([,.])" can match: white space right before a ',' or a '.'.
bool mayHoldSpaceBeforePunct(const QString &text)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && maybeSpace(text.at(i - 1)))
            return true;
    }
    return false;
}

} // namespace

QString AiTodoVerifyLabelHelper::normalize(const QString &label, const QString &projectTypeId)
{
    if (label.trimmed().isEmpty())
        return label;
    const auto &p = verifyLabelPatterns();
    // Every step label of every parse passes here, so each rewrite runs only
    // when its words can be in the label at all.
    const auto has = [](const QString &text, const char *words) {
        return AiTextFind::containsIgnoringCase(text, QLatin1String(words));
    };
    // The analyzer's label for a type without a folder; the stack decides it.
    const QString check = AiProjectStackHelper::isWebStack(projectTypeId) ? QStringLiteral("web check")
                                                                          : QStringLiteral("dart analyze");
    QString out = label.trimmed();
    if (has(out, " or ")) {
        out = p.genericCombo.removeAll(out, check);
        if (has(out, "dart analyze or web check"))
            out = p.genericComboReversed.removeAll(out, check);
    }
    if (has(out, "match project stack"))
        out = p.matchProjectStack.removeAll(out);
    static const QLatin1String checkWords[] = {
        QLatin1String("verify"),
        QLatin1String("web check"),
        QLatin1String("dart analyze"),
        QLatin1String("orvane_verify"),
    };
    if (AiTextFind::containsAnyInLowerCase(out, checkWords)) {
        if (AiProjectStackHelper::isWebStack(projectTypeId)) {
            const QString web = QStringLiteral("web check");
            out = p.dartAnalyze.removeAll(out, web);
            out = p.flutterAnalyze.removeAll(out, web);
            out = p.flutterTest.removeAll(out, web);
            out = p.orWebCheck.removeAll(out);
            out = p.webCheckPair.removeAll(out, web);
        } else if (has(out, "web check")) {
            out = p.webCheck.removeAll(out, check);
        }
    }
    if (mayHoldEmptyParens(out))
        out = p.emptyParens.removeAll(out);
    // Runs of white space are rare in a label; the pattern runs only where
    // two white-space units stand side by side.
    bool spaceRun = false;
    for (qsizetype i = 1; i < out.size() && !spaceRun; ++i)
        spaceRun = EcmaWhiteSpace::contains(out.at(i)) && EcmaWhiteSpace::contains(out.at(i - 1));
    if (spaceRun)
        out = p.spaceRun.removeAll(out, QStringLiteral(" "));
    if (mayHoldSpaceBeforePunct(out))
        out = p.spaceBeforePunct.replace(out, QStringLiteral("\\1"));
    return out.trimmed();
}

} // namespace orvane
