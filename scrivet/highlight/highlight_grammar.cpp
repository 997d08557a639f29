/*
 * Builds the lexer tables of seven languages and indexes their word lists for lookup. Each static
 * getter fills a Table on its first call and hands it to the constructor, which splits the
 * space-separated lists into two maps: one from a word to its class name, one from a word to what
 * it says about the next word. classOf and introduces then only read those maps. Nothing changes
 * after construction, which is what lets threads share one grammar.
 */
#include "scrivet/highlight/highlight_grammar.h"

#include <QStringList>

namespace orvane {

namespace {

// The pieces of a list are joined as they stand, so each one but the last must end with a space:
// without it "finally" and "for" would become the single word "finallyfor".
const QString kLexerJsKeywords = QStringLiteral(
    "as async await break case catch class const continue debugger default delete do else export extends finally "
    "for from function get if import in instanceof let new of return set static switch throw try typeof var void "
    "while with yield");
const QString kLexerJsLiterals = QStringLiteral("true false null undefined NaN Infinity");
const QString kLexerJsLanguageVariables = QStringLiteral("this super arguments");
const QString kLexerJsBuiltIns = QStringLiteral(
    "console window document globalThis Math JSON Object Array String Number Boolean Promise Map Set WeakMap "
    "WeakSet Symbol Error TypeError RegExp Date BigInt Reflect Proxy require module exports process parseInt "
    "parseFloat setTimeout clearTimeout setInterval clearInterval");

// Sets only the fields every language passes; the flags stay false and the word lists empty until
// the caller fills them. The delimiters are read as Latin-1, one character per byte.
HighlightGrammar::Table lexerGrammarTable(HighlightGrammar::Shape shape, const char *lineComment, const char *blockOpen,
                                     const char *blockClose, const char *quotes)
{
    HighlightGrammar::Table t;
    t.shape = shape;
    t.lineComment = QString::fromLatin1(lineComment);
    t.blockOpen = QString::fromLatin1(blockOpen);
    t.blockClose = QString::fromLatin1(blockClose);
    t.quotes = QString::fromLatin1(quotes);
    return t;
}

// JavaScript and TypeScript share this table; typed adds to it and takes nothing away, so a word
// put in the common lists changes both languages.
HighlightGrammar::Table lexerScriptTable(bool typed)
{
    HighlightGrammar::Table t = lexerGrammarTable(HighlightGrammar::Shape::Code, "//", "/*", "*/", "\"'`");
    t.dollarInIdentifiers = true;
    t.templateInterpolation = true;
    t.annotations = typed; // decorators
    t.capitalisedTypes = typed;
    QString keywords = kLexerJsKeywords;
    // The leading space keeps "yield", the last common keyword, apart from "abstract".
    if (typed)
        keywords += QStringLiteral(" abstract declare enum implements interface keyof namespace private protected "
                                   "public readonly type is asserts infer satisfies override unique");
    t.words = {{QStringLiteral("keyword"), keywords},
               {QStringLiteral("literal"), kLexerJsLiterals},
               {QStringLiteral("variable.language"), kLexerJsLanguageVariables},
               {QStringLiteral("built_in"), kLexerJsBuiltIns}};
    // Lookups are case-sensitive, so "string" is a type here while "String" stays a built-in.
    if (typed)
        t.words.push_back({QStringLiteral("type"),
                           QStringLiteral("string number boolean any unknown never object symbol bigint")});
    // These words are also in the keyword list. The two indexes are separate, so "class" is itself
    // a keyword and still marks the word after it as a class name.
    t.classIntroducers = typed ? QStringLiteral("class interface enum type namespace") : QStringLiteral("class");
    t.inheritIntroducers = typed ? QStringLiteral("extends implements") : QStringLiteral("extends");
    t.functionIntroducers = QStringLiteral("function");
    return t;
}

} // namespace

HighlightGrammar::HighlightGrammar(QString name, Table table) : m_name(std::move(name)), m_table(std::move(table))
{
    // Splits one list and passes store a view of each word. It reads m_table, since the table
    // parameter has already been moved from.
    auto index = [this](const QString &list, auto &&store) {
        for (const QString &word : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The maps hold views, not strings, so each word is first copied into storage that
            // lives as long as the grammar; the split words die with the loop. A deque never moves
            // its elements when it grows at the end, whereas a vector would move short strings
            // along with their characters and leave the earlier views dangling.
            const std::u16string &kept = m_wordStore.emplace_back(reinterpret_cast<const char16_t *>(word.utf16()),
                                                                  size_t(word.size()));
            store(std::u16string_view(kept));
        }
    };
    // Earlier lists win: a word that is both a keyword and a type is a keyword.
    for (const auto &[cls, list] : m_table.words)
        index(list, [&](std::u16string_view w) { m_wordClass.emplace(w, cls); });
    // Here too emplace keeps the first entry: a word listed under two kinds of introducer would
    // count as Class before InheritedClass, and as InheritedClass before Function.
    index(m_table.classIntroducers, [&](std::u16string_view w) { m_introducers.emplace(w, Introduces::Class); });
    index(m_table.inheritIntroducers,
          [&](std::u16string_view w) { m_introducers.emplace(w, Introduces::InheritedClass); });
    index(m_table.functionIntroducers, [&](std::u16string_view w) { m_introducers.emplace(w, Introduces::Function); });
}

// Matches the whole word exactly. The pointer leads into the map, which no longer changes after
// construction, so it stays valid for as long as the grammar does.
const QString *HighlightGrammar::classOf(std::u16string_view word) const
{
    const auto it = m_wordClass.find(word);
    return it == m_wordClass.end() ? nullptr : &it->second;
}

HighlightGrammar::Introduces HighlightGrammar::introduces(std::u16string_view word) const
{
    const auto it = m_introducers.find(word);
    return it == m_introducers.end() ? Introduces::Nothing : it->second;
}

std::shared_ptr<const HighlightGrammar> HighlightGrammar::dart()
{
    // The lambda runs once, on the first call; threads that arrive meanwhile wait for it. Later
    // calls return the same instance, which keeps its address usable as the identity of the
    // language.
    static const auto grammar = [] {
        Table t = lexerGrammarTable(Shape::Code, "//", "/*", "*/", "\"'");
        t.dollarInIdentifiers = true;
        t.tripleQuotes = true;
        t.rawStringPrefix = true;
        t.dollarInterpolation = true;
        t.annotations = true;
        t.capitalisedTypes = true;
        t.words = {
            {QStringLiteral("keyword"),
             QStringLiteral("abstract as assert async await base break case catch class const continue covariant "
                            "default deferred do dynamic else enum export extends extension external factory final "
                            "finally for get hide if implements import in interface is late library mixin new on "
                            "operator part required rethrow return sealed set show static switch sync throw try "
                            "typedef var void when while with yield")},
            {QStringLiteral("literal"), QStringLiteral("true false null")},
            {QStringLiteral("variable.language"), QStringLiteral("this super")},
            {QStringLiteral("built_in"),
             QStringLiteral("int double num bool String List Map Set Iterable Object Future FutureOr Stream "
                            "Duration DateTime Never Null Record Symbol Type Function print")},
        };
        // No function introducers are set, so introduces() never answers Function for Dart.
        t.classIntroducers = QStringLiteral("class enum mixin extension typedef");
        // "on" is also in the keyword list: in "mixin A on B" it is coloured as a keyword and
        // marks B as an inherited class.
        t.inheritIntroducers = QStringLiteral("extends implements with on");
        return std::make_shared<const HighlightGrammar>(QStringLiteral("dart"), std::move(t));
    }();
    return grammar;
}

std::shared_ptr<const HighlightGrammar> HighlightGrammar::javascript()
{
    static const auto grammar = std::make_shared<const HighlightGrammar>(QStringLiteral("javascript"), lexerScriptTable(false));
    return grammar;
}

std::shared_ptr<const HighlightGrammar> HighlightGrammar::typescript()
{
    static const auto grammar = std::make_shared<const HighlightGrammar>(QStringLiteral("typescript"), lexerScriptTable(true));
    return grammar;
}

std::shared_ptr<const HighlightGrammar> HighlightGrammar::css()
{
    // The words below are listed without their "@", so a lookup has to pass "media", not "@media".
    // "font-face" is one entry, because lists are split at spaces only.
    static const auto grammar = [] {
        // "//" is a comment in SCSS and Less, which share this grammar; plain
        // CSS has it only inside url(...), which is read before comments.
        Table t = lexerGrammarTable(Shape::Stylesheet, "//", "/*", "*/", "\"'");
        // At-rules; any other @name is a Less variable.
        t.words = {{QStringLiteral("keyword"),
                    QStringLiteral("media import keyframes font-face supports charset namespace page layer container "
                                   "use forward mixin include extend if else each for function return")}};
        return std::make_shared<const HighlightGrammar>(QStringLiteral("css"), std::move(t));
    }();
    return grammar;
}

std::shared_ptr<const HighlightGrammar> HighlightGrammar::xml()
{
    // Markup has no word lists, so classOf() returns null and introduces() returns Nothing for any
    // word.
    static const auto grammar = std::make_shared<const HighlightGrammar>(
        QStringLiteral("xml"), lexerGrammarTable(Shape::Markup, "", "<!--", "-->", "\"'"));
    return grammar;
}

std::shared_ptr<const HighlightGrammar> HighlightGrammar::json()
{
    static const auto grammar = [] {
        // Settings files (tsconfig, editor settings) carry comments.
        Table t = lexerGrammarTable(Shape::Json, "//", "/*", "*/", "\"");
        t.words = {{QStringLiteral("literal"), QStringLiteral("true false null")}};
        return std::make_shared<const HighlightGrammar>(QStringLiteral("json"), std::move(t));
    }();
    return grammar;
}

std::shared_ptr<const HighlightGrammar> HighlightGrammar::yaml()
{
    static const auto grammar = [] {
        // The single quote is listed beside the double one, unlike in JSON, since YAML has both
        // kinds of string.
        Table t = lexerGrammarTable(Shape::Yaml, "#", "", "", "\"'");
        // Each accepted spelling needs its own entry, as lookups do not fold case: "no", "No" and
        // "NO" are literals, "nO" has no class.
        t.words = {{QStringLiteral("literal"),
                    QStringLiteral("true false null yes no on off True False TRUE FALSE Null NULL Yes No YES NO On "
                                   "Off ON OFF ~ .inf .nan -.inf .Inf .NaN")}};
        return std::make_shared<const HighlightGrammar>(QStringLiteral("yaml"), std::move(t));
    }();
    return grammar;
}

} // namespace orvane
