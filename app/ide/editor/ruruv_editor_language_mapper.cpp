/*
 * Chooses a file's grammar, language id and markup flag from its extension alone; the file's
 * content is not looked at. forRelativePath takes the extension from extensionOf, already in lower
 * case, and returns at the first test that matches. Names added to the tests must therefore be
 * lower case and have no dot.
 */
#include "app/ide/editor/ruruv_editor_language_mapper.h"

namespace orvane {

QString RuruvEditorLanguageMapper::extensionOf(const QString &path)
{
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without this cut "@external:.gitignore" would have its dot at index 10 and yield "gitignore"
    // instead of no extension.
    if (normalised.startsWith(QLatin1String("@external:")))
        normalised = normalised.mid(int(qstrlen("@external:")));
    const QString segment = normalised.section(QLatin1Char('/'), -1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1), a leading dot (0) and a trailing one. "a.tar.gz" passes and gives "gz".
    if (dot < 1 || dot == segment.size() - 1)
        return {};
    return segment.mid(dot + 1).toLower();
}

RuruvEditorLanguageDescriptor RuruvEditorLanguageMapper::forRelativePath(const QString &path)
{
    const QString ext = extensionOf(path);
    using G = HighlightGrammar;
    auto is = [&ext](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (ext == QLatin1String(name))
                return true;
        }
        return false;
    };
    if (is({"dart"}))
        return {G::dart(), QStringLiteral("dart"), false};
    if (is({"ts", "mts", "cts"}))
        return {G::typescript(), QStringLiteral("typescript"), false};
    // Shares the grammar with "ts" but keeps its own language id, as "jsx" does beside "js".
    if (is({"tsx"}))
        return {G::typescript(), QStringLiteral("typescriptreact"), false};
    if (is({"js", "mjs", "cjs"}))
        return {G::javascript(), QStringLiteral("javascript"), false};
    if (is({"jsx"}))
        return {G::javascript(), QStringLiteral("javascriptreact"), false};
    if (is({"html", "htm"}))
        return {G::xml(), QStringLiteral("html"), true};
    if (is({"css"}))
        return {G::css(), QStringLiteral("css"), false};
    if (is({"scss"}))
        return {G::css(), QStringLiteral("scss"), false};
    if (is({"less"}))
        return {G::css(), QStringLiteral("less"), false};
    if (is({"json"}))
        return {G::json(), QStringLiteral("json"), false};
    if (is({"yaml", "yml"}))
        return {G::yaml(), QStringLiteral("yaml"), false};
    if (is({"xml", "svg"}))
        return {nullptr, QStringLiteral("xml"), true};
    if (is({"md", "markdown"}))
        return {nullptr, QStringLiteral("markdown"), true};
    // Also taken for an empty extension, such as that of "Makefile".
    return {nullptr, QStringLiteral("plaintext"), false};
}

} // namespace orvane
