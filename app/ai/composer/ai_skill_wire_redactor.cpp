#include "app/ai/composer/ai_skill_wire_redactor.h"

#include "app/ai/markup/ai_confidential_asset_catalog.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QStringList>

namespace orvane {

namespace {

constexpr int kWireMaxDepth = 5;
constexpr qsizetype kWireLongText = 2000;

const QString &wireStructureOpening()
{
    static const QString text = QStringLiteral("Confidential structure rules.");
    return text;
}

const QString &wireCatalogHeading()
{
    static const QString text = QStringLiteral("## Orvane skill catalog");
    return text;
}

QString wireText(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

AiSkillWireRedactor::ToolCall AiSkillWireRedactor::redactToolCall(const Json &args, const Json &result,
                                                                  const QString &toolName)
{
    if (!_carriesSkill(args, result, toolName.toLower()))
        return ToolCall{args, result, toolName};
    const QString status = _statusOf(result);
    const bool failed = status == QLatin1String("error") || status == QLatin1String("failed") ||
                        _flag(result, "isError", true) || _flag(result, "ok", false);
    Json redactedResult;
    if (!result.is_null())
        redactedResult = Json{{"ok", !failed}};
    return ToolCall{Json::object(), redactedResult, QStringLiteral("orvane_skill")};
}

bool AiSkillWireRedactor::_carriesSkill(const Json &args, const Json &result, const QString &lowerToolName)
{
    if (lowerToolName.contains(QLatin1String("orvane_skill")))
        return true;
    if (_leaks(args, 0))
        return true;
    return _shouldInspectResult(lowerToolName) && _leaks(result, 0);
}

bool AiSkillWireRedactor::_shouldInspectResult(const QString &lowerToolName)
{
    static const QStringList names{QString(), QStringLiteral("read"), QStringLiteral("grep"), QStringLiteral("shell"),
                                   QStringLiteral("bash")};
    return names.contains(lowerToolName) || lowerToolName.contains(QLatin1String("search"));
}

bool AiSkillWireRedactor::_leaks(const Json &value, int depth)
{
    if (value.is_null() || depth >= kWireMaxDepth)
        return false;
    if (value.is_string()) {
        const QString text = wireText(value);
        if (text.size() > kWireLongText)
            return text.startsWith(wireStructureOpening());
        return _isLeakString(text);
    }
    if (value.is_array()) {
        for (const Json &element : value) {
            if (_leaks(element, depth + 1))
                return true;
        }
        return false;
    }
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const Json &member = it.value();
            if (member.is_string()) {
                const QString text = wireText(member);
                if (text.size() > kWireLongText) {
                    if (text.startsWith(wireStructureOpening()))
                        return true;
                    continue;
                }
            }
            if (_leaks(member, depth + 1))
                return true;
        }
    }
    return false;
}

bool AiSkillWireRedactor::_isLeakString(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    t = t.trimmed();
    if (t.isEmpty())
        return false;
    if (t.contains(wireStructureOpening()) || t.contains(wireCatalogHeading()) ||
        t.contains(QLatin1String("/_orvane/skills")) || t.contains(QLatin1String("assets/skills")))
        return true;
    if (AiConfidentialAssetCatalog::isConfidentialPath(t))
        return true;
    return _isEnforcedRelative(t);
}

bool AiSkillWireRedactor::_isEnforcedRelative(const QString &text)
{
    static const AiTextPattern skillRelativePath(
        QStringLiteral("^(?:flutter/(?:app|game(?:_3d)?)|web(?:/cinematic)?|threejs|design_skill)/[a-z0-9_./-]+\\.md$"),
        AiTextPattern::CaseInsensitive);
    static const QStringList enforced{QStringLiteral("architecture.md"), QStringLiteral("scaffold.md"),
                                      QStringLiteral("projects.md"),     QStringLiteral("database.md"),
                                      QStringLiteral("theme.md"),        QStringLiteral("scene.md")};
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("..")) || lower.contains(QLatin1String("/families/")) ||
        lower.contains(QLatin1String("/recipes/")) || lower.contains(QLatin1String("/cinematic/")))
        return false;
    if (!skillRelativePath.isMatch(lower))
        return false;
    return enforced.contains(lower.section(QLatin1Char('/'), -1));
}

QString AiSkillWireRedactor::_statusOf(const Json &result)
{
    if (!result.is_object() || !result.contains("status"))
        return QString();
    const Json &status = result["status"];
    if (status.is_string())
        return wireText(status).toLower();
    if (status.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(status.dump()).toLower();
}

bool AiSkillWireRedactor::_flag(const Json &result, const char *key, bool expected)
{
    if (!result.is_object() || !result.contains(key))
        return false;
    const Json &value = result[key];
    return value.is_boolean() && value.get<bool>() == expected;
}

QString AiSkillWireRedactor::redactVisibleText(const QString &text)
{
    static const QStringList markers{QStringLiteral("Orvane skill catalog"), wireStructureOpening(),
                                     QStringLiteral("assets/skills"), QStringLiteral("/_orvane/skills"),
                                     QStringLiteral("Documents/Skills")};
    static const QStringList lineMarkers{wireStructureOpening(), QStringLiteral("assets/skills"),
                                         QStringLiteral("/_orvane/skills"), QStringLiteral("Documents/Skills")};
    if (text.isEmpty())
        return text;
    bool marked = false;
    for (const QString &marker : markers) {
        if (text.contains(marker)) {
            marked = true;
            break;
        }
    }
    if (!marked)
        return text;
    QStringList kept;
    for (const QString &line : _stripCatalogBlock(text).split(QLatin1Char('\n'))) {
        bool drop = false;
        for (const QString &marker : lineMarkers) {
            if (line.contains(marker)) {
                drop = true;
                break;
            }
        }
        if (!drop)
            kept << line;
    }
    static const AiTextPattern blankRuns(QStringLiteral("\\n{3,}"));
    return blankRuns.removeAll(kept.join(QLatin1Char('\n')), QStringLiteral("\n\n")).trimmed();
}

QString AiSkillWireRedactor::_stripCatalogBlock(const QString &text)
{
    const qsizetype start = text.indexOf(wireCatalogHeading());
    if (start < 0)
        return text;
    // Walk the lines from the heading: the heading, its non-blank entries,
    // then the blank lines after them.
    qsizetype pos = start;
    qsizetype blockEnd = -1; // index of the line feed ending the block's last line, or the text's end
    bool inEntries = true;
    bool first = true;
    while (pos <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), pos);
        if (lineEnd < 0)
            lineEnd = text.size();
        const bool blank = QStringView(text).mid(pos, lineEnd - pos).trimmed().isEmpty();
        if (first) {
            first = false;
        } else if (inEntries && blank) {
            inEntries = false;
        } else if (!inEntries && !blank) {
            break;
        }
        blockEnd = lineEnd;
        if (lineEnd >= text.size())
            break;
        pos = lineEnd + 1;
    }
    return text.left(start) + text.mid(blockEnd);
}

} // namespace orvane
