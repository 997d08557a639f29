#include "app/ai/blocks/ai_markdown_summary_widget.h"

#include "app/ai/blocks/ai_chat_styled_prose_widget.h"
#include "app/ai/blocks/ai_markdown_code_fence_helper.h"
#include "app/ai/blocks/ai_markdown_style_sheet.h"
#include "app/ai/blocks/ai_markdown_view.h"
#include "app/ai/blocks/ai_mermaid_markdown_rezerer.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/core/after_frame.h"
#include "app/platform/url_launcher.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_selection_area.h"

#include <QEvent>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {
namespace {

// A summary this long paints as styled prose for its first two frames.
constexpr qsizetype kSummaryDeferRichPaintLength = 1200;

const QRegularExpression &summaryRichMarkdownHint()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|\\n)\\s*(?:#{1,6}\\s|[-*\\x{2022}]\\s|\\d+[.)]\\s|```|>\\s|\\|)"));
    return pattern;
}

const AiMarkdownBuilderMap &summaryBuilders()
{
    static const AiMarkdownBuilderMap builders{
        {QStringLiteral("pre"), std::make_shared<AiMermaidMarkdownRezerer>()}};
    return builders;
}

} // namespace

AiMarkdownSummaryWidget::AiMarkdownSummaryWidget(const QString &markdown, bool isStreaming, QWidget *parent)
    : QWidget(parent), m_markdown(markdown), m_isStreaming(isStreaming), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    _scheduleRichPaint();
    rebuild();
}

AiMarkdownSummaryWidget::~AiMarkdownSummaryWidget() = default;

void AiMarkdownSummaryWidget::setMarkdown(const QString &markdown, bool isStreaming)
{
    if (markdown == m_markdown && isStreaming == m_isStreaming)
        return;
    m_markdown = markdown;
    m_isStreaming = isStreaming;
    _richPaintReady = false;
    _cachedKey.reset();
    _cachedBody = nullptr;
    ++m_generation;
    _scheduleRichPaint();
    rebuild();
}

bool AiMarkdownSummaryWidget::_shouldDeferRichPaint() const
{
    return !m_isStreaming && m_markdown.size() >= kSummaryDeferRichPaintLength;
}

void AiMarkdownSummaryWidget::_scheduleRichPaint()
{
    if (!_shouldDeferRichPaint()) {
        _richPaintReady = true;
        return;
    }
    QPointer<AiMarkdownSummaryWidget> self(this);
    const int generation = m_generation;
    // After the next frame, one frame more.
    AfterFrame::schedule(this, [self, generation] {
        if (!self || self->m_generation != generation)
            return;
        AfterFrame::scheduleNextFrame(self, [self, generation] {
            if (!self || self->m_generation != generation || self->_richPaintReady)
                return;
            self->_richPaintReady = true;
            self->_cachedKey.reset();
            self->_cachedBody = nullptr;
            self->rebuild();
        });
    });
}

double AiMarkdownSummaryWidget::_bodyTextSize() const { return CustomTextSize::size13(this); }

AiMarkdownExtensionSet AiMarkdownSummaryWidget::_extensionSet() { return AiMarkdownExtensionSet::gitHubWeb(); }

QWidget *AiMarkdownSummaryWidget::_build()
{
    m_builtTextSize = _bodyTextSize();
    if (ParsedAiChatDisplay::isDecorativeOnlySummary(m_markdown))
        return new QWidget(this);
    // The styled prose and the markdown two frames later rewrite the same
    // text: once is enough, and on a long reply it is not cheap.
    if (!m_enriched || m_enriched->first != m_markdown)
        m_enriched = std::pair{m_markdown, AiMarkdownCodeFenceHelper::enrichForChat(m_markdown)};
    const QString &enriched = m_enriched->second;
    const bool rich = summaryRichMarkdownHint().match(enriched).hasMatch();
    const bool fenced = enriched.contains(QLatin1String("```"));
    const size_t key = qHashMulti(0, m_markdown, m_isStreaming, _richPaintReady,
                                  qint64(std::llround(*m_builtTextSize * 1000)));
    if (_cachedBody && _cachedKey == key)
        return _cachedBody;

    QWidget *view = nullptr;
    if (m_isStreaming || !_richPaintReady) {
        const QString prose =
            rich || fenced ? enriched : AiChatDisplayHelper::flowThinkingProseForDisplay(enriched);
        TextStyleSpec body;
        body.size = *m_builtTextSize;
        body.lineHeight = 1.55;
        body.color = rgba(OrvaneColors::text);
        // Selectable only as part of a selection region around the reply.
        view = new OrvaneSelectionArea(new AiChatStyledProseWidget(prose, body), false, this);
    } else {
        const QString source = rich ? enriched.trimmed() : AiChatDisplayHelper::flowThinkingProseForDisplay(enriched);
        auto *markdown = new AiMarkdownView(source, AiMarkdownStyleSheet::forChat(this), _extensionSet(),
                                            &AiMarkdownSummaryWidget::_openMarkdownLink, summaryBuilders());
        view = new OrvaneSelectionArea(markdown, true, this);
    }
    _cachedKey = key;
    _cachedBody = view;
    return view;
}

void AiMarkdownSummaryWidget::rebuild()
{
    QWidget *next = _build();
    if (next == m_shown)
        return;
    if (m_shown) {
        m_layout->removeWidget(m_shown);
        delete m_shown.data();
    }
    m_shown = next;
    m_layout->addWidget(next);
    next->show();
}

void AiMarkdownSummaryWidget::_watchWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow || top == this)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

bool AiMarkdownSummaryWidget::event(QEvent *event)
{
    if (event->type() == QEvent::Show) {
        _watchWindow();
        // The window's height sets the text sizes.
        if (m_builtTextSize != _bodyTextSize())
            rebuild();
    }
    return QWidget::event(event);
}

bool AiMarkdownSummaryWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && m_builtTextSize != _bodyTextSize() &&
        !m_rebuildQueued) {
        // Not inside the resize: the window may be resizing because a
        // widget below this one is being shown or laid out, and a rebuild
        // deletes that widget.
        m_rebuildQueued = true;
        QPointer<AiMarkdownSummaryWidget> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                self->m_rebuildQueued = false;
                if (self->m_builtTextSize != self->_bodyTextSize())
                    self->rebuild();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void AiMarkdownSummaryWidget::_openMarkdownLink(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return;
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return;
    if (url.scheme().isEmpty()) {
        const QString prefix = trimmed.startsWith(QLatin1String("//")) ? QStringLiteral("https:")
                                                                        : QStringLiteral("https://");
        url = QUrl(prefix + trimmed, QUrl::StrictMode);
        if (!url.isValid())
            return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return;
    // The launcher opens https and mailto; an http address stops there.
    UrlLauncher::launchExternal(url);
}

} // namespace orvane
