/*
 * Turns an agent's look-up calls (file reads, searches, listings and web access) into one-line
 * activity entries. exploreLineFromToolCall normalizes the tool name and picks a line builder,
 * which draws on several spellings of the argument keys and gives nothing when it finds no usable
 * value. isExploreTool and shouldRecordStatus answer separately whether a call is of this kind and
 * in a state worth recording, and dedupeKey builds a text for comparing calls. The names in
 * isExploreTool and in the dispatch have to stay in step, or a tool would count as exploring yet
 * get no line.
 */
#include "app/ai/markup/ai_cursor_explore_helper.h"

#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_path_display_helper.h"
#include "app/ai/model/ai_text_pattern.h"

namespace orvane {
namespace {

QString exploreNorm(const QString &text) { return text.trimmed().toLower(); }

bool isSemanticSearchName(const QString &name)
{
    static const QStringList names{QStringLiteral("codebase_search"), QStringLiteral("semanticsearch"),
                                   QStringLiteral("sem_search"), QStringLiteral("semantic_search")};
    // The list is needed for names without the word "semantic", such as "codebase_search". Other
    // names need both words somewhere, so "semantic_code_search" counts too.
    return names.contains(name)
        || (name.contains(QLatin1String("semantic")) && name.contains(QLatin1String("search")));
}

// A whole number from an integer, another number (fraction dropped) or a
// numeric text.
std::optional<qint64> exploreWholeNumber(const Json &value)
{
    if (value.is_number())
        return jsonLenientInt(value);
    if (value.is_string()) {
        bool ok = false;
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        // The integer parse comes first because a double cannot hold every 64-bit integer exactly.
        // "12.7" fails here and becomes 12 through the double below.
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        const double real = text.toDouble(&ok);
        // Converting a double outside the range of qint64 is undefined, so the value is bounded
        // first; NaN and infinity fail the comparisons as well.
        if (ok && real > -9.0e15 && real < 9.0e15)
            return qint64(real);
    }
    return std::nullopt;
}

std::optional<qint64> exploreFirstNumber(const Json &map, const char *key, const char *fallback)
{
    // Once jsonHas accepts the first key, an unusable value there gives no number; the fallback
    // key is not tried.
    return jsonHas(map, key) ? exploreWholeNumber(jsonMember(map, key)) : exploreWholeNumber(jsonMember(map, fallback));
}

std::optional<QString> exploreLabelled(const char *label, const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    return QString::fromLatin1(label) + QStringLiteral(": ") + AiMarkupFence::asBlockLine(*value);
}

} // namespace

bool AiCursorExploreHelper::isExploreTool(const QString &toolName)
{
    const QString name = exploreNorm(toolName);
    if (name.isEmpty())
        return false;
    static const QStringList names{
        QStringLiteral("read"),      QStringLiteral("grep"),          QStringLiteral("glob"),
        QStringLiteral("glob_file_search"), QStringLiteral("ls"),     QStringLiteral("list_dir"),
        QStringLiteral("listdirectory"), QStringLiteral("web_search"), QStringLiteral("websearch"),
        QStringLiteral("browse"),    QStringLiteral("fetch"),         QStringLiteral("webfetch"),
        QStringLiteral("web_fetch")};
    return names.contains(name) || isSemanticSearchName(name);
}

bool AiCursorExploreHelper::shouldRecordStatus(const QString &toolStatus)
{
    static const QStringList statuses{QStringLiteral("running"), QStringLiteral("in_progress"),
                                      QStringLiteral("completed"), QStringLiteral("complete"),
                                      QStringLiteral("success")};
    // Running calls are accepted along with finished ones; a status outside the list, such as
    // "error", is refused.
    return statuses.contains(exploreNorm(toolStatus));
}

QString AiCursorExploreHelper::dedupeKey(const std::optional<Json> &args, const QString &argsSummary,
                                         const QString &toolName)
{
    QStringList parts{toolName};
    const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(args);
    // The summary stands in just when the arguments do not form a map; with a map it is left out
    // of the key, even if none of the fields below has text.
    if (!map) {
        if (!argsSummary.trimmed().isEmpty())
            parts.append(argsSummary.trimmed());
    } else {
        // The order of this list, not that of the JSON, fixes the key, so the same arguments in
        // another order compare equal: path "src" and pattern "foo" give
        // "grep|path=src|pattern=foo".
        for (const char *key : {"path", "file_path", "filePath", "pattern", "globPattern", "query", "url",
                                "description", "offset", "limit"}) {
            const QString text = jsonText(*map, key).trimmed();
            if (!text.isEmpty())
                parts.append(QString::fromLatin1(key) + QLatin1Char('=') + text);
        }
    }
    return parts.join(QLatin1Char('|'));
}

std::optional<QString> AiCursorExploreHelper::_pathFromSummary(const QString &argsSummary)
{
    static const AiTextPattern pathKey(QStringLiteral("(?:path|file):\\s*(\\S+)"), AiTextPattern::CaseInsensitive);
    const QString summary = argsSummary.trimmed();
    if (summary.isEmpty())
        return std::nullopt;
    QString path;
    // An explicit "path:" or "file:" wins, so "file: src/a.cpp limit 5" gives "src/a.cpp". Without
    // one, a summary containing a space is taken for prose and gives nothing, while a single word
    // is taken as the path itself.
    if (const auto m = pathKey.match(summary); m.hasMatch())
        path = m.captured(1);
    else if (summary.contains(QLatin1Char(' ')))
        return std::nullopt;
    else
        path = summary;
    return AiPathDisplayHelper::forWorkspace(path);
}

std::optional<QString> AiCursorExploreHelper::_readLine(const AiToolPayloadMap &args, const QString &argsSummary)
{
    const auto given = AiCursorShellHelper::_firstNonEmpty(
        args, {"path", "file_path", "filePath", "relativePath", "relative_path"});
    // The summary is consulted only if none of the argument keys gave a path.
    const auto path = given ? std::optional<QString>(AiPathDisplayHelper::forWorkspace(*given))
                            : _pathFromSummary(argsSummary);
    if (!path || path->isEmpty())
        return std::nullopt;
    const QString shown = AiMarkupFence::asBlockLine(*path);
    if (args) {
        const auto start = exploreFirstNumber(*args, "offset", "start_line");
        const auto count = exploreFirstNumber(*args, "limit", "line_count");
        // A range needs both numbers and a positive count, and its end is inclusive: offset 10
        // with limit 5 is shown as ":10-14". Otherwise the file is named without a range.
        if (start && count && *count > 0)
            return QStringLiteral("explore: ") + shown + QLatin1Char(':') + QString::number(*start)
                + QLatin1Char('-') + QString::number(*start + *count - 1);
    }
    return QStringLiteral("explore: ") + shown;
}

std::optional<QString> AiCursorExploreHelper::_grepLine(const AiToolPayloadMap &args)
{
    const auto pattern = AiCursorShellHelper::_firstNonEmpty(args, {"pattern", "query", "regex"});
    if (!pattern)
        return std::nullopt;
    QString line = QStringLiteral("grep: ") + AiMarkupFence::asBlockLine(*pattern);
    if (const auto place = AiCursorShellHelper::_firstNonEmpty(
            args, {"path", "glob", "targetDirectory", "target_directory"})) {
        // The place is optional: if forChat leaves nothing to show, the line keeps the pattern
        // alone instead of ending in an empty "in".
        const QString shown = AiPathDisplayHelper::forChat(*place);
        if (!shown.isEmpty())
            line += QStringLiteral(" in ") + AiMarkupFence::asBlockLine(shown);
    }
    return line;
}

std::optional<QString> AiCursorExploreHelper::_globLine(const AiToolPayloadMap &args)
{
    return exploreLabelled("glob", AiCursorShellHelper::_firstNonEmpty(args, {"globPattern", "glob_pattern", "pattern"}));
}

std::optional<QString> AiCursorExploreHelper::_semanticLine(const AiToolPayloadMap &args)
{
    return exploreLabelled("semantic_search",
                           AiCursorShellHelper::_firstNonEmpty(args, {"query", "search", "pattern", "text"}));
}

std::optional<QString> AiCursorExploreHelper::_webSearchLine(const AiToolPayloadMap &args)
{
    return exploreLabelled("web_search", AiCursorShellHelper::_firstNonEmpty(args, {"query", "search", "text"}));
}

std::optional<QString> AiCursorExploreHelper::_browseLine(const AiToolPayloadMap &args)
{
    return exploreLabelled("browse", AiCursorShellHelper::_firstNonEmpty(args, {"url", "uri", "link"}));
}

std::optional<QString> AiCursorExploreHelper::_fetchLine(const AiToolPayloadMap &args)
{
    // Takes the same keys as _browseLine; the label is what keeps the two kinds of entry apart.
    return exploreLabelled("fetch", AiCursorShellHelper::_firstNonEmpty(args, {"url", "uri", "link"}));
}

std::optional<QString> AiCursorExploreHelper::exploreLineFromToolCall(const std::optional<Json> &args,
                                                                      const QString &argsSummary,
                                                                      const QString &toolName)
{
    const QString name = exploreNorm(toolName);
    if (name.isEmpty())
        return std::nullopt;
    const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(args);
    // Reading is the one case that also gets the summary, so it can yield a line without an
    // argument map; the search and web builders depend on the map.
    if (name == QLatin1String("read"))
        return _readLine(map, argsSummary);
    if (name == QLatin1String("grep"))
        return _grepLine(map);
    if (name == QLatin1String("glob") || name == QLatin1String("glob_file_search"))
        return _globLine(map);
    // None of the names tested after this contains "semantic", so the looser match cannot take a
    // call away from them.
    if (isSemanticSearchName(name))
        return _semanticLine(map);
    // Listings give one fixed line whatever folder they name, so the arguments are not looked at.
    if (name == QLatin1String("ls") || name == QLatin1String("list_dir") || name == QLatin1String("listdirectory"))
        return QStringLiteral("explore: map");
    if (name == QLatin1String("web_search") || name == QLatin1String("websearch"))
        return _webSearchLine(map);
    if (name == QLatin1String("browse"))
        return _browseLine(map);
    if (name == QLatin1String("fetch") || name == QLatin1String("webfetch") || name == QLatin1String("web_fetch"))
        return _fetchLine(map);
    return std::nullopt;
}

} // namespace orvane
