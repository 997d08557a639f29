#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// Finds diagram sources in text, tells whether a source can be drawn,
// cleans a source for the diagram library and fences diagrams written
// without a fence. Text only: nothing is drawn here. Stateless outside an
// `AnswerScope`; its compiled patterns are shared by every thread.
class MermaidDiagramHelper {
public:
    // Distinct cleaned, drawable sources in order of discovery: closed
    // mermaid fences; when there is none, the first open one (cut before
    // the next "\n```"); then diagrams written in prose outside any fence.
    static QStringList extractDiagrams(const QString &text);
    static bool isRenderableSource(const QString &source);
    // "" when nothing of the source looks like a diagram.
    static QString sanitizeSource(const QString &source);
    // Every drawable unfenced diagram replaced by a mermaid fence.
    static QString wrapRawDiagrams(const QString &text);
    // Fenced blocks of other languages removed.
    static QString preserveMermaidFencesOnly(const QString &text);
    static bool looksLikeMermaid(const QString &text);

    // While one lives on a thread, that thread's diagram answers are kept,
    // so the passes of one parse clean and judge each diagram once. Scopes
    // nest; the answers go with the outermost.
    class AnswerScope {
    public:
        AnswerScope();
        ~AnswerScope();
        AnswerScope(const AnswerScope &) = delete;
        AnswerScope &operator=(const AnswerScope &) = delete;
    };

    // Line tests, public for the tests.
    static bool looksLikeMarkdownTableLine(const QString &line);
    static bool isLikelyMermaidLine(const QString &line);
    static bool looksLikePlainProseLine(const QString &line);
    static QString normalizeDiagramLine(const QString &line);
};

} // namespace orvane
