#pragma once

#include "app/ai/blocks/ai_markdown_element_builder.h"
#include "app/ai/blocks/ai_markdown_extension_set.h"
#include "app/ai/blocks/ai_markdown_style_sheet.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace orvane {

class OrvaneRichTextView;

// Markdown rendered as a column sized to its content: each run of ordinary
// blocks is one rich text view, and each element a builder draws (a
// diagram) stands as its own view between them. A tapped link calls
// `onLink` with its target as written.
class AiMarkdownView : public QWidget {
    Q_OBJECT
public:
    using LinkCallback = std::function<void(const QString &target)>;

    AiMarkdownView(const QString &markdown, const AiMarkdownStyleSheet &style,
                   const AiMarkdownExtensionSet &extensions, LinkCallback onLink,
                   const AiMarkdownBuilderMap &builders = {}, QWidget *parent = nullptr);

    // The pieces in order: rich text views and builders' views.
    const QList<QWidget *> &pieces() const { return m_pieces; }
    QList<OrvaneRichTextView *> textViews() const;

private:
    QList<QWidget *> m_pieces;
};

} // namespace orvane
