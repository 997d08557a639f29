#pragma once

#include "app/ai/blocks/ai_markdown_document_writer.h"
#include "app/ai/blocks/ai_markdown_extension_set.h"

#include <QString>

#include <cstddef>
#include <memory>

namespace orvane {

// What a summary draws, made from the reply's markdown by passes over the
// whole text: the decorative-only test, the rewrite for the chat, the rich
// markdown test, the flowing of plain prose and the hash the view's cache
// key takes, and for a long reply the parse of what the markdown renderer
// reads. Pure text work, so a long reply has it done on a worker.
struct AiMarkdownSummaryText {
    size_t markdownHash = 0;
    bool decorativeOnly = false;
    // What the styled prose draws, and what the markdown renderer reads.
    QString prose;
    QString source;
    // `source` parsed ahead, when asked for; the first markdown view built
    // takes it.
    std::shared_ptr<AiMarkdownDocumentWriter::Tree> sourceTree;

    static AiMarkdownSummaryText of(const QString &markdown);
    // The same with `source` parsed with `extensions`.
    static AiMarkdownSummaryText parsed(const QString &markdown, const AiMarkdownExtensionSet &extensions);
};

} // namespace orvane
