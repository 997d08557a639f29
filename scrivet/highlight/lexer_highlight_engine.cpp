#include "scrivet/highlight/lexer_highlight_engine.h"

#include "scrivet/highlight/highlight_lexer.h"

namespace orvane {

void LexerHighlightEngine::registerLanguage(const QString &id, std::shared_ptr<const HighlightGrammar> grammar)
{
    m_grammars.insert(id, std::move(grammar));
}

HighlightPieces LexerHighlightEngine::highlight(const QString &languageId, const QString &text) const
{
    const auto grammar = m_grammars.value(languageId);
    if (!grammar)
        throw HighlightError("no grammar registered as " + languageId.toStdString());
    return HighlightLexer(*grammar, text).run();
}

HighlightEngineFactory LexerHighlightEngine::factory()
{
    return [] { return std::make_unique<LexerHighlightEngine>(); };
}

} // namespace orvane
