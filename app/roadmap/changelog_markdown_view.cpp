/*
 * Wraps the chat's markdown view in a widget with the release-note style and makes its text
 * passive. The text views are set up once, in the constructor; documents and plainText later read
 * the same views back.
 */
#include "app/roadmap/changelog_markdown_view.h"

#include "app/ai/blocks/ai_markdown_extension_set.h"
#include "app/ai/blocks/ai_markdown_view.h"
#include "app/roadmap/changelog_markdown_style_helper.h"
#include "app/ui/orvane_rich_text_view.h"

#include <QTextDocument>
#include <QVBoxLayout>

namespace orvane {

ChangelogMarkdownView::ChangelogMarkdownView(const QString &markdown, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // The surrounding card sets the padding, so the wrapper adds none.
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new AiMarkdownView(markdown, ChangelogMarkdownStyleHelper::styleSheet(parent), AiMarkdownExtensionSet::gitHubWeb(),
                                nullptr, {}, this);
    layout->addWidget(m_view);
    // Notes are read, not copied from or tabbed through.
    for (OrvaneRichTextView *text : m_view->textViews()) {
        // Focus is refused on each inner text view as well as on the wrapper below, because a
        // child widget has its own focus policy and would otherwise still be a tab stop.
        text->setFocusPolicy(Qt::NoFocus);
        text->setTextSelectable(false);
    }
    setFocusPolicy(Qt::NoFocus);
}

// The list is built anew on each call, but its pointers lead to the documents on display, not to
// copies.
QList<const QTextDocument *> ChangelogMarkdownView::documents() const
{
    QList<const QTextDocument *> out;
    for (OrvaneRichTextView *text : m_view->textViews())
        out.append(text->document());
    return out;
}

// Joins the text runs with one line break, so runs "Fixes" and "Faster start" give two lines. A
// note without runs gives an empty string.
QString ChangelogMarkdownView::plainText() const
{
    QStringList parts;
    for (const QTextDocument *document : documents())
        parts.append(document->toPlainText());
    return parts.join(QLatin1Char('\n'));
}

} // namespace orvane
