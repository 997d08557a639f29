#include "app/ai/blocks/ai_commentary_block_widget.h"

#include "app/ai/blocks/ai_markdown_extension_set.h"
#include "app/ai/blocks/ai_markdown_style_sheet.h"
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/ai/blocks/ai_markdown_view.h"
#include "app/ai/blocks/ai_prose_cut_helper.h"
#include "app/ai/blocks/ai_stream_reveal_text_widget.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_selection_area.h"
#include "app/ui/theme_values.h"

#include <QVBoxLayout>

namespace orvane {
namespace {

// The agent writes its commentary in markdown, as it writes the reply:
// it is drawn by the reply's renderer, never as Qt rich text, so headings,
// lists and emphasis read as such and its links open only through the
// summary's checked launcher.
QWidget *commentaryProse(QWidget *parent, const QString &visible)
{
    AiMarkdownStyleSheet style = AiMarkdownStyleSheet::forChat(parent);
    const QColor primary = rgba(AiWorkLogColors::primaryText);
    for (TextStyleSpec *text : {&style.body, &style.h1, &style.h2, &style.h3})
        text->color = primary;
    if (style.h4)
        style.h4->color = primary;
    auto *view = new AiMarkdownView(visible, style, AiMarkdownExtensionSet::gitHubWeb(),
                                    &AiMarkdownSummaryWidget::_openMarkdownLink, {}, parent);
    view->setObjectName(QStringLiteral("commentary-prose"));
    return view;
}

} // namespace

AiCommentaryBlockWidget::AiCommentaryBlockWidget(const QString &text, bool live, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commentary"));
    auto *layout = new QVBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(kInsetX, kInsetY, kInsetX, kInsetY);
    layout->setSpacing(0);
    setText(text, live);
}

QString AiCommentaryBlockWidget::_trim(const QString &text) { return AiProseCutHelper::cut(text, kMaxCharacters); }

QString AiCommentaryBlockWidget::visibleText() const { return m_reveal ? m_reveal->visibleText() : QString(); }

void AiCommentaryBlockWidget::setText(const QString &text, bool live)
{
    const QString shown = AiChatDisplayHelper::flowThinkingProseForDisplay(_trim(text));
    if (m_reveal && shown == m_shown && live == m_live)
        return;
    m_shown = shown;
    m_live = live;
    if (m_shown.isEmpty()) {
        delete m_area;
        m_area = nullptr;
        m_reveal = nullptr;
        layout()->setContentsMargins(0, 0, 0, 0);
        updateGeometry();
        return;
    }
    layout()->setContentsMargins(kInsetX, kInsetY, kInsetX, kInsetY);
    if (m_reveal) {
        m_reveal->setTarget(m_shown, m_live, false);
        return;
    }
    m_reveal = new AiStreamRevealTextWidget(m_shown, m_live, false, commentaryProse);
    m_area = new OrvaneSelectionArea(m_reveal, true, this);
    layout()->addWidget(m_area);
}

} // namespace orvane
