#pragma once

#include "scrivet/highlight/highlight_engine.h"

#include <QHash>

namespace orvane {

// The editor's engine: runs a grammar's lexer table over the text.
class LexerHighlightEngine final : public HighlightEngine {
public:
    void registerLanguage(const QString &id, std::shared_ptr<const HighlightGrammar> grammar) override;
    HighlightPieces highlight(const QString &languageId, const QString &text) const override;

    static HighlightEngineFactory factory();
    // This thread's engine with every bundled grammar ("dart", "javascript",
    // "typescript", "css", "xml", "json", "yaml"). An engine is not shared
    // between threads, so each thread that highlights gets its own.
    static const LexerHighlightEngine &bundled();

private:
    QHash<QString, std::shared_ptr<const HighlightGrammar>> m_grammars;
};

} // namespace orvane
