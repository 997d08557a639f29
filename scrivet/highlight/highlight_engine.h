#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace orvane {

class HighlightGrammar;

// A run of a highlighted text in UTF-16 positions of that text; an empty
// class name marks text that no class covers.
struct HighlightPiece {
    qsizetype start = 0;
    qsizetype length = 0;
    QString className;

    bool operator==(const HighlightPiece &) const = default;
};

using HighlightPieces = QList<HighlightPiece>;

// Raised by an engine that cannot highlight a text: an unknown language id
// or a grammar that gave up. Callers show such a text plain.
class HighlightError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Highlights one text at a time with grammars registered under ids. The
// pieces come in order and together cover the whole text.
class HighlightEngine {
public:
    virtual ~HighlightEngine() = default;
    virtual void registerLanguage(const QString &id, std::shared_ptr<const HighlightGrammar> grammar) = 0;
    virtual HighlightPieces highlight(const QString &languageId, const QString &text) const = 0;
};

// Background runs build their own engine: engines are not shared between
// threads.
using HighlightEngineFactory = std::function<std::unique_ptr<HighlightEngine>()>;

} // namespace orvane
