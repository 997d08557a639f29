/*
 * Words the short labels that show a tool call's progress or arguments, and holds back texts unfit
 * for them. progressLabel is the main path: it reduces the status to three states, words the label
 * by the kind of tool (MCP wrapper, image or mesh generator, or any other) and passes the result
 * through _redactSkillProgress. summarizeArgs instead picks one telling argument and drops values
 * that mention skills. An empty string means "nothing to show" between these methods, and the
 * caller then falls back to a more general wording. The patterns are statics built on first use;
 * no other state is kept.
 */
#include "app/ai/markup/ai_cursor_tool_label_helper.h"

#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace orvane {
namespace {

// The two prefixes are anchored at the start and are cut off before the key test in
// looksLikeSchemaKeyDump; the other two patterns recognise MCP labels in isJunkProgressLabel.
struct JunkLabelPatterns {
    AiTextPattern verbPrefix{QStringLiteral("^(?:Done|Running|Failed|Using|Used):\\s*"), AiTextPattern::CaseInsensitive};
    AiTextPattern mcpPrefix{QStringLiteral("^mcp\\s*\u00B7\\s*"), AiTextPattern::CaseInsensitive};
    AiTextPattern verbMcp{QStringLiteral("^(?:done|running|failed|using|used):\\s*mcp\\b"), AiTextPattern::CaseInsensitive};
    AiTextPattern mcpWord{QStringLiteral("\\bmcp\\b"), AiTextPattern::CaseInsensitive};
};

// Built on the first call and shared by both junk tests. C++ runs the initialisation of a local
// static once, even when several threads arrive together.
const JunkLabelPatterns &junkLabelPatterns()
{
    static const JunkLabelPatterns patterns;
    return patterns;
}

// "^[A-Za-z_][A-Za-z0-9_]*$" told unit by unit: it is asked of every part of
// every comma-bearing stretch of prose.
bool isAsciiIdentifier(QStringView text)
{
    const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    // The empty test must come first, because front() needs a non-empty view. A digit may follow
    // but not lead: "a1" passes and "1a" does not.
    if (text.isEmpty() || !letter(text.front().unicode()))
        return false;
    return std::all_of(text.begin(), text.end(), [&letter](QChar c) {
        return letter(c.unicode()) || (c.unicode() >= u'0' && c.unicode() <= u'9');
    });
}

} // namespace

bool AiCursorToolLabelHelper::isJunkProgressLabel(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return false;
    // This test has to stand before the needle filter below: "path, query" is junk without holding
    // either needle.
    if (looksLikeSchemaKeyDump(trimmed))
        return true;
    // Every rule below needs one of these in the lower-case label (the two
    // patterns need "mcp"), which one walk over the label tells.
    static const QLatin1String needles[] = {QLatin1String("provideridentifier"), QLatin1String("mcp")};
    if (!AiTextFind::containsAnyInLowerCase(trimmed, needles))
        return false;
    const auto &p = junkLabelPatterns();
    const auto lowerHolds = [&trimmed](const char *needle) {
        return AiTextFind::containsInLowerCase(trimmed, QLatin1String(needle));
    };
    // Both patterns need their literals: a ':' after the verb, and "mcp".
    if (lowerHolds("provideridentifier") || (trimmed.contains(QLatin1Char(':')) && p.verbMcp.isMatch(trimmed)))
        return true;
    // The word "mcp" alone does not make a label junk; an argument name must stand beside it. "mcp
    // toolName" is junk, "mcp server ready" is not.
    return lowerHolds("mcp") && p.mcpWord.isMatch(trimmed)
        && (lowerHolds("toolname") || lowerHolds("tool_name") || lowerHolds(", args"));
}

} // namespace orvane

namespace orvane {
namespace {

QString toolLabelText(const Json &map, const char *key) { return jsonText(map, key).trimmed(); }

enum class ToolLabelStatus { running, done, failed };

// Whatever is not known as finished or failed counts as running, a blank or unknown status
// included, so callers have three cases to word.
ToolLabelStatus toolLabelStatus(const QString &status)
{
    const QString s = status.trimmed().toLower();
    if (s == QLatin1String("completed") || s == QLatin1String("complete") || s == QLatin1String("success"))
        return ToolLabelStatus::done;
    if (s == QLatin1String("error") || s == QLatin1String("failed"))
        return ToolLabelStatus::failed;
    return ToolLabelStatus::running;
}

// There is no word boundary in the pattern, so longer words that hold "skill", such as
// "unskilled", match as well.
const AiTextPattern &confidentialSkillCopy()
{
    static const AiTextPattern pattern(QStringLiteral("skills?"), AiTextPattern::CaseInsensitive);
    return pattern;
}

} // namespace

bool AiCursorToolLabelHelper::leaksConfidentialSkillCopy(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return !trimmed.isEmpty() && confidentialSkillCopy().isMatch(trimmed);
}

// These names belong to the generic wrapper, not to the tool called through it. _innerMcpToolName
// uses the same test to pass over them.
bool AiCursorToolLabelHelper::isMcpTool(const QString &toolName)
{
    static const QStringList wrappers{QStringLiteral("mcp"), QStringLiteral("callmcptool"),
                                      QStringLiteral("call_mcp_tool"), QStringLiteral("call-mcp-tool")};
    return wrappers.contains(toolName.trimmed().toLower());
}

QString AiCursorToolLabelHelper::_humanizeIdentifier(const QString &name)
{
    // A whole run of separators becomes one space, and the trim removes what leading or trailing
    // ones leave: "_get__user-list" gives "get user list".
    static const AiTextPattern separators(QStringLiteral("[_-]+"));
    return separators.removeAll(name, QStringLiteral(" ")).trimmed();
}

std::optional<QString> AiCursorToolLabelHelper::_innerMcpToolName(const Json &map)
{
    // A wrapper name does not end the search: with toolName "mcp" and name "get_file" the result
    // is "get_file".
    for (const char *key : {"toolName", "tool_name", "name"}) {
        const QString text = toolLabelText(map, key);
        if (!text.isEmpty() && !isMcpTool(text))
            return text;
    }
    return std::nullopt;
}

// The provider decides first and may hold the product name anywhere; the tool name is asked only
// after that and must start with it. A provider "plugin-figma" gives "Figma" whatever the tool is
// called.
std::optional<QString> AiCursorToolLabelHelper::_mcpProductName(const Json &map)
{
    QString provider;
    for (const char *key : {"providerIdentifier", "provider_identifier", "provider", "server"}) {
        // The first key present settles the provider, even with a blank value; later keys are then
        // not read.
        if (map.is_object() && map.contains(key)) {
            provider = jsonText(map, key).toLower();
            break;
        }
    }
    if (AiTextFind::contains(provider, QLatin1String("firebase")))
        return QStringLiteral("Firebase");
    if (AiTextFind::contains(provider, QLatin1String("figma")))
        return QStringLiteral("Figma");
    if (AiTextFind::contains(provider, QLatin1String("github")))
        return QStringLiteral("GitHub");
    const QString tool = _innerMcpToolName(map).value_or(QString()).toLower();
    if (tool.startsWith(QLatin1String("firebase")))
        return QStringLiteral("Firebase");
    if (tool.startsWith(QLatin1String("firestore")))
        return QStringLiteral("Firestore");
    if (tool.startsWith(QLatin1String("figma")))
        return QStringLiteral("Figma");
    return std::nullopt;
}

QString AiCursorToolLabelHelper::mcpFriendlyDetail(const Json &args)
{
    const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(args);
    if (!map)
        return QString();
    const auto product = _mcpProductName(*map);
    const auto inner = _innerMcpToolName(*map);
    if (!product && !inner)
        return QString();
    QString tool = inner ? _humanizeIdentifier(*inner) : QString();
    // Keeps the product from standing twice: "GitHub" with the tool "github list issues" leaves
    // "list issues" and gives "GitHub · list issues". The added space limits the cut to a whole
    // word, so "figmatic export" stays as it is.
    if (product && tool.toLower().startsWith(product->toLower() + QLatin1Char(' ')))
        tool = tool.mid(product->size()).trimmed();
    if (!product)
        return tool;
    // Happens when the arguments tell the provider but no inner tool name.
    if (tool.isEmpty())
        return *product;
    return *product + QStringLiteral(" \u00B7 ") + tool;
}

bool AiCursorToolLabelHelper::_looksLikeMcpArgs(const Json &map)
{
    return (map.contains("providerIdentifier") || map.contains("provider_identifier"))
        && (map.contains("toolName") || map.contains("tool_name"));
}

QString AiCursorToolLabelHelper::summarizeArgs(const Json &args)
{
    const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(args);
    if (!map || map->empty())
        return QString();
    // Must come before the key loop, which knows toolName too and could return the bare identifier
    // without its product.
    if (_looksLikeMcpArgs(*map)) {
        const QString detail = mcpFriendlyDetail(*map);
        return leaksConfidentialSkillCopy(detail) ? QString() : detail;
    }
    const auto shorten = [](const QString &value) {
        // A value of 80 units passes unchanged; one of 81 is cut through safeLeft with 77 and
        // gains an ellipsis.
        return value.size() > 80 ? safeLeft(value, 77) + QStringLiteral("\u2026") : value;
    };
    // The order carries meaning: an earlier key wins over a later one, and the first five are the
    // path keys that the test on i below counts on. A new path key belongs among them, with that
    // bound and the array size raised.
    static const std::array<const char *, 15> keys{"path",  "file_path", "filePath", "relativePath", "relative_path",
                                                   "command", "query",   "prompt",   "url",          "uri",
                                                   "pattern", "globPattern", "description", "toolName", "tool_name"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QString value = toolLabelText(*map, keys[i]);
        // A value that mentions skills is passed over like a blank one, so a later key can still
        // give the summary.
        if (value.isEmpty() || leaksConfidentialSkillCopy(value))
            continue;
        // Paths are never shortened: their end is what tells them apart.
        if (i < 5)
            return QString::fromLatin1(keys[i]) + QStringLiteral(": ") + value;
        // Other values stand without their key: a command "ls" gives "ls", while a path "a.txt"
        // gives "path: a.txt".
        return shorten(value);
    }
    // With none of the listed keys usable, a single entry can still be shown under its own key,
    // such as "mode: fast". With several entries nothing tells which one matters, and the result
    // is empty.
    if (map->size() == 1) {
        const QString value = jsonValueText(map->begin().value()).trimmed();
        if (!value.isEmpty() && !leaksConfidentialSkillCopy(value))
            return QString::fromStdString(map->begin().key()) + QStringLiteral(": ") + shorten(value);
    }
    return QString();
}

bool AiCursorToolLabelHelper::looksLikeSchemaKeyDump(const QString &label)
{
    // Two keys or more are two comma-separated parts. Every ASCII unit of
    // such a label is a key's, a comma, white space or one the verb prefix
    // takes; prose holds others (a full stop, a bracket, a quote), which
    // tells it apart in one look at each unit.
    bool comma = false;
    for (const QChar c : label) {
        const char16_t u = c.unicode();
        comma = comma || u == u',';
        const bool keyUnit = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u',' || u == u':' || u == u' ' || (u >= u'\t' && u <= u'\r');
        // Units from 128 up pass here because the "mcp ·" prefix holds one; isAsciiIdentifier
        // later turns away those left inside a key.
        if (u < 128 && !keyUnit)
            return false;
    }
    if (!comma)
        return false;
    const auto &p = junkLabelPatterns();
    QString rest = label.trimmed();
    // The verb must go before the MCP prefix, as both patterns match only at the start: "Done: mcp
    // · path, query" becomes "mcp · path, query" and then "path, query", two keys.
    if (const auto m = p.verbPrefix.match(rest); m.hasMatch())
        rest = rest.mid(m.capturedEnd());
    if (const auto m = p.mcpPrefix.match(rest); m.hasMatch())
        rest = rest.mid(m.capturedEnd());
    QStringList parts;
    for (const QString &part : rest.split(QLatin1Char(','))) {
        // Blank parts do not count, so "path," has one key and is no dump, while "path, ,query"
        // has two.
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    if (parts.size() < 2)
        return false;
    // One part that is no identifier clears the label: "read file, then stop" fails at "read file"
    // because of its space.
    for (const QString &part : parts) {
        if (!isAsciiIdentifier(part))
            return false;
    }
    return true;
}

QString AiCursorToolLabelHelper::_detailFromSummary(const QString &argsSummary)
{
    const QString summary = argsSummary.trimmed();
    if (summary.isEmpty() || looksLikeSchemaKeyDump(summary) || isJunkProgressLabel(summary))
        return QString();
    return summary;
}

QString AiCursorToolLabelHelper::_mcpProgressLabel(const std::optional<Json> &args, const QString &argsSummary,
                                                   const QString &status)
{
    // The arguments are preferred to the summary, which is read only when they give no detail.
    // With neither, the wording speaks of "a connected tool".
    QString detail = args ? mcpFriendlyDetail(*args) : QString();
    if (detail.isEmpty())
        detail = _detailFromSummary(argsSummary);
    switch (toolLabelStatus(status)) {
    case ToolLabelStatus::failed:
        return detail.isEmpty() ? QStringLiteral("A connected tool failed") : detail + QStringLiteral(" failed");
    case ToolLabelStatus::done:
        return detail.isEmpty() ? QStringLiteral("Used a connected tool") : QStringLiteral("Used ") + detail;
    case ToolLabelStatus::running:
        break;
    }
    return detail.isEmpty() ? QStringLiteral("Using a connected tool\u2026")
                            : QStringLiteral("Using ") + detail + QStringLiteral("\u2026");
}

// A hit in the label or in extra replaces the whole label by a fixed text for the state, so the
// words around the match do not show either. Without a hit the label comes back unchanged.
QString AiCursorToolLabelHelper::_redactSkillProgress(const QString &label, const QString &status,
                                                      const QString &extra)
{
    if (!leaksConfidentialSkillCopy(label) && !leaksConfidentialSkillCopy(extra))
        return label;
    switch (toolLabelStatus(status)) {
    case ToolLabelStatus::failed:
        return QStringLiteral("Something went wrong");
    case ToolLabelStatus::done:
        return QStringLiteral("Working\u2026");
    case ToolLabelStatus::running:
        break;
    }
    return QStringLiteral("Getting ready\u2026");
}

QString AiCursorToolLabelHelper::progressLabel(const QString &toolName, const QString &status,
                                               const std::optional<Json> &args,
                                               const std::optional<QString> &argsSummary)
{
    const ToolLabelStatus state = toolLabelStatus(status);
    if (isMcpTool(toolName))
        return _redactSkillProgress(_mcpProgressLabel(args, argsSummary.value_or(QString()), status), status, {});
    const QString name = toolName.trimmed().toLower();
    const bool image = name == QLatin1String("orvane_generate_image") || name == QLatin1String("generateimage")
        || name == QLatin1String("generate_image");
    if (image || name == QLatin1String("orvane_generate_mesh")) {
        const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(args);
        const QString path = map ? toolLabelText(*map, "path") : QString();
        // With the path "a.png" a finished image reads "Generated image · a.png"; without a path
        // the separator goes too.
        const QString suffix = path.isEmpty() ? QString() : QStringLiteral(" \u00B7 ") + path;
        const QString what = image ? QStringLiteral("image") : QStringLiteral("3D mesh");
        QString label;
        if (state == ToolLabelStatus::done)
            label = QStringLiteral("Generated ") + what + suffix;
        else if (state == ToolLabelStatus::failed)
            label = QStringLiteral("Failed generating ") + what + suffix;
        else
            label = QStringLiteral("Generating ") + what + suffix + QStringLiteral("\u2026");
        // The path is taken from the arguments and may itself mention skills, so these labels need
        // the redaction as well.
        return _redactSkillProgress(label, status, {});
    }
    const QString detail = argsSummary.value_or(QString()).trimmed();
    // A detail that mentions skills is dropped here by itself. Left in, it would make
    // _redactSkillProgress replace the whole label, tool name included.
    const bool useDetail = !detail.isEmpty() && !looksLikeSchemaKeyDump(detail) && !leaksConfidentialSkillCopy(detail);
    const QString verb = state == ToolLabelStatus::done     ? QStringLiteral("Done: ")
                       : state == ToolLabelStatus::failed ? QStringLiteral("Failed: ")
                                                          : QStringLiteral("Running: ");
    // The name is shown as the caller wrote it; the lower-cased copy serves comparisons only.
    // "Read" with the summary "path: a.txt" gives "Done: Read · path: a.txt" once finished.
    const QString label = verb + toolName + (useDetail ? QStringLiteral(" \u00B7 ") + detail : QString());
    return _redactSkillProgress(label, status, toolName);
}

} // namespace orvane
