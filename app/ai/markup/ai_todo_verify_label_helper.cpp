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
        } else {
            out = p.webCheck.removeAll(out, check);
        }
    }
    if (out.contains(QLatin1Char('(')))
        out = p.emptyParens.removeAll(out);
    // Runs of white space are rare in a label; the pattern runs only where
    // two white-space units stand side by side.
    bool spaceRun = false;
    for (qsizetype i = 1; i < out.size() && !spaceRun; ++i)
        spaceRun = EcmaWhiteSpace::contains(out.at(i)) && EcmaWhiteSpace::contains(out.at(i - 1));
    if (spaceRun)
        out = p.spaceRun.removeAll(out, QStringLiteral(" "));
    if (out.contains(QLatin1Char(',')) || out.contains(QLatin1Char('.')))
        out = p.spaceBeforePunct.replace(out, QStringLiteral("\\1"));
    return out.trimmed();
}

} // namespace orvane
