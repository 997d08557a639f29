/*
 * Renders markdown into a vertical column of widgets, a bounded amount per frame. The constructor
 * hands an AiMarkdownDocumentWriter two callbacks, one that opens a new rich text view and one
 * that takes in a finished widget, and both append to the layout through addPiece(). writeStep()
 * runs the writer once and books itself for the next frame until the writer reports the end;
 * m_writer exists only while text is still to be written.
 */
#include "app/ai/blocks/ai_markdown_view.h"

#include "app/core/after_frame.h"
#include "app/ui/orvane_rich_text_view.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

AiMarkdownView::AiMarkdownView(const QString &markdown, const AiMarkdownStyleSheet &style,
                               const AiMarkdownExtensionSet &extensions, LinkCallback onLink,
                               const AiMarkdownBuilderMap &builders, QWidget *parent)
    : AiMarkdownView(AiMarkdownDocumentWriter::parse(markdown, extensions), style, extensions, std::move(onLink),
                     builders, parent)
{
}

AiMarkdownView::AiMarkdownView(std::shared_ptr<AiMarkdownDocumentWriter::Tree> tree, const AiMarkdownStyleSheet &style,
                               const AiMarkdownExtensionSet &extensions, LinkCallback onLink,
                               const AiMarkdownBuilderMap &builders, QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_spacing(style.paragraphSpacing)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The room between pieces is added piece by piece: a piece that goes on
    // with the paragraph above stands right below it.
    m_layout->setSpacing(0);
    AiMarkdownDocumentWriter::Output output;
    output.widgetParent = this;
    const QColor text = style.body.color.value_or(QColor(Qt::white));
    output.newDocument = [this, text, onLink] {
        auto *view = new OrvaneRichTextView(this);
        QPalette palette = view->palette();
        palette.setColor(QPalette::WindowText, text);
        view->setPalette(palette);
        if (onLink)
            connect(view, &OrvaneRichTextView::linkActivated, this, [onLink](const QString &target) { onLink(target); });
        // This runs from inside the writer and reads m_writer, so the member has to be set before
        // begin() and the first writeStep().
        addPiece(view, m_writer->continuesBlock());
        return view->document();
    };
    output.addWidget = [this](QWidget *widget) {
        widget->setParent(this);
        addPiece(widget, false);
    };
    m_writer = std::make_unique<AiMarkdownDocumentWriter>(style, extensions, builders, std::move(output));
    m_writer->begin(std::move(tree));
    writeStep();
}

AiMarkdownView::~AiMarkdownView() = default;

// The gap goes in front of a piece, so the column has none at its top or bottom. With a spacing of
// 8.6 a second piece stands 8 pixels below the first, or 0 when it continues the block.
void AiMarkdownView::addPiece(QWidget *piece, bool continuesBlock)
{
    if (!m_pieces.isEmpty() && !continuesBlock)
        m_layout->addSpacing(int(m_spacing));
    // A piece of a later step, in a view already shown, is shown by the
    // layout.
    m_layout->addWidget(piece);
    m_pieces << piece;
}

void AiMarkdownView::writeStep()
{
    // True means the text is finished. Dropping the writer is what turns isComplete() true.
    if (m_writer->writeSome(AiMarkdownDocumentWriter::Budget{})) {
        m_writer.reset();
        return;
    }
    // Becomes null if the view is deleted before the next frame comes.
    QPointer<AiMarkdownView> self(this);
    AfterFrame::scheduleNextFrame(this, [self] {
        if (self && self->m_writer)
            self->writeStep();
    });
}

QList<OrvaneRichTextView *> AiMarkdownView::textViews() const
{
    QList<OrvaneRichTextView *> views;
    for (QWidget *piece : m_pieces) {
        if (auto *view = qobject_cast<OrvaneRichTextView *>(piece))
            views << view;
    }
    return views;
}

} // namespace orvane
