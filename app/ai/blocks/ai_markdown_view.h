#pragma once

#include "app/ai/blocks/ai_markdown_document_writer.h"
#include "app/ai/blocks/ai_markdown_element_builder.h"
#include "app/ai/blocks/ai_markdown_extension_set.h"
#include "app/ai/blocks/ai_markdown_style_sheet.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace orvane {

class OrvaneRichTextView;

// Markdown rendered as a column sized to its content: each run of ordinary
// blocks is one rich text view, and each element a builder draws (a
// diagram) stands as its own view between them. A tapped link calls
// `onLink` with its target as written.
//
// The first step of the text is written at once; a reply too long for one
// step goes on one step a frame (each its own view), so that no single
// frame writes and lays out more than a step, however long the reply.
class AiMarkdownView : public QWidget {
    Q_OBJECT
public:
    using LinkCallback = std::function<void(const QString &target)>;

    AiMarkdownView(const QString &markdown, const AiMarkdownStyleSheet &style,
                   const AiMarkdownExtensionSet &extensions, LinkCallback onLink,
                   const AiMarkdownBuilderMap &builders = {}, QWidget *parent = nullptr);
    // The same from the markdown's tree, parsed ahead with `extensions`.
    AiMarkdownView(std::shared_ptr<AiMarkdownDocumentWriter::Tree> tree, const AiMarkdownStyleSheet &style,
                   const AiMarkdownExtensionSet &extensions, LinkCallback onLink,
                   const AiMarkdownBuilderMap &builders = {}, QWidget *parent = nullptr);
    ~AiMarkdownView() override;

    // The pieces in order: rich text views and builders' views.
    const QList<QWidget *> &pieces() const { return m_pieces; }
    QList<OrvaneRichTextView *> textViews() const;
    // Whether every step is written.
    bool isComplete() const { return !m_writer; }

private:
    void writeStep();
    void addPiece(QWidget *piece, bool continuesBlock);

    QList<QWidget *> m_pieces;
    QVBoxLayout *m_layout;
    double m_spacing;
    std::unique_ptr<AiMarkdownDocumentWriter> m_writer;
};

} // namespace orvane
