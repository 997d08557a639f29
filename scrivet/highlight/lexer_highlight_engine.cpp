/*
 * Keeps grammars by language id and, for each highlight call, builds a lexer from the matching
 * grammar and runs it over the text. A grammar must be registered before it is asked for:
 * factory() makes engines that hold none, while bundled() returns one already filled.
 */
#include "scrivet/highlight/lexer_highlight_engine.h"

#include "scrivet/highlight/highlight_grammar.h"
#include "scrivet/highlight/highlight_lexer.h"

namespace orvane {

// Registering an id again replaces its grammar.
void LexerHighlightEngine::registerLanguage(const QString &id, std::shared_ptr<const HighlightGrammar> grammar)
{
    m_grammars.insert(id, std::move(grammar));
}

HighlightPieces LexerHighlightEngine::highlight(const QString &languageId, const QString &text) const
{
    // An unknown id and a null grammar both come back as a null pointer, so both throw.
    const auto grammar = m_grammars.value(languageId);
    if (!grammar)
        throw HighlightError("no grammar registered as " + languageId.toStdString());
    return HighlightLexer(*grammar, text).run();
}

HighlightEngineFactory LexerHighlightEngine::factory()
{
    return [] { return std::make_unique<LexerHighlightEngine>(); };
}

const LexerHighlightEngine &LexerHighlightEngine::bundled()
{
    // Built on a thread's first call and destroyed when that thread ends, so the reference must
    // not outlive it.
    thread_local const LexerHighlightEngine engine = [] {
        LexerHighlightEngine made;
        made.registerLanguage(QStringLiteral("dart"), HighlightGrammar::dart());
        made.registerLanguage(QStringLiteral("javascript"), HighlightGrammar::javascript());
        made.registerLanguage(QStringLiteral("typescript"), HighlightGrammar::typescript());
        made.registerLanguage(QStringLiteral("css"), HighlightGrammar::css());
        made.registerLanguage(QStringLiteral("xml"), HighlightGrammar::xml());
        made.registerLanguage(QStringLiteral("json"), HighlightGrammar::json());
        made.registerLanguage(QStringLiteral("yaml"), HighlightGrammar::yaml());
        return made;
    }();
    return engine;
}

} // namespace orvane
