#include "app/ai/blocks/ai_markdown_summary_widget.h"

#include "app/ai/blocks/ai_chat_styled_prose_widget.h"
#include "app/ai/blocks/ai_markdown_style_sheet.h"
#include "app/ai/blocks/ai_markdown_view.h"
#include "app/ai/blocks/ai_mermaid_markdown_rezerer.h"
#include "app/core/after_frame.h"
#include "app/core/file_jobs.h"
#include "app/core/spawn.h"
#include "app/platform/url_launcher.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_selection_area.h"

#include <QEvent>
#include <QHashFunctions>
#include <QScopeGuard>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {
namespace {

// A summary this long paints as styled prose for its first two frames.
constexpr qsizetype kSummaryDeferRichPaintLength = 1200;
// A summary this long has its text prepared on a worker: the passes over
// the whole reply would hold the window for long stretches.
constexpr qsizetype kSummaryWorkerPreparationLength = 16 * 1024;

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
    _prepareText();
}

AiMarkdownSummaryWidget::~AiMarkdownSummaryWidget() = default;

void AiMarkdownSummaryWidget::setMarkdown(const QString &markdown, bool isStreaming)
{
    if (markdown == m_markdown && isStreaming == m_isStreaming)
        return;
    const bool keepText = markdown == m_markdown && isTextPrepared();
    m_markdown = markdown;
    m_isStreaming = isStreaming;
    _richPaintReady = false;
    _cachedKey.reset();
    _cachedBody = nullptr;
    ++m_generation;
    _scheduleRichPaint();
    if (keepText) {
        // Only the streaming flag changed: the prepared text still holds.
        m_textGeneration = m_generation;
        rebuild();
        return;
    }
    _prepareText();
}

bool AiMarkdownSummaryWidget::isTextPrepared() const { return m_text && m_textGeneration == m_generation; }

void AiMarkdownSummaryWidget::_prepareText()
{
    if (m_markdown.size() < kSummaryWorkerPreparationLength) {
        m_text = AiMarkdownSummaryText::of(m_markdown);
        m_textGeneration = m_generation;
        rebuild();
        return;
    }
    // What is shown stays until the worker's text arrives.
    if (!m_shown)
        rebuild();
    if (!m_preparing)
        spawn(_prepareTextOnWorker(), QStringLiteral("AiMarkdownSummaryWidget._prepareTextOnWorker"));
}

QCoro::Task<void> AiMarkdownSummaryWidget::_prepareTextOnWorker()
{
    QPointer<AiMarkdownSummaryWidget> self(this);
    m_preparing = true;
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_preparing = false;
    });
    for (;;) {
        const QString markdown = m_markdown;
        const int generation = m_generation;
        // The markdown renderer's parse too: the styled prose comes first,
        // but the markdown follows two frames later.
        QCoro::Task<AiMarkdownSummaryText> preparing =
            FileJobs::run([markdown] { return AiMarkdownSummaryText::parsed(markdown, _extensionSet()); });
        AiMarkdownSummaryText text = co_await std::move(preparing);
        if (!self)
            co_return;
        if (self->m_generation == generation) {
            self->m_text = std::move(text);
            self->m_textGeneration = generation;
            self->rebuild();
            co_return;
        }
        // New settings came meanwhile: a short text was prepared at once,
        // a long one is prepared once more, as it stands now.
        if (self->isTextPrepared())
            co_return;
    }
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
    // A long reply's text is still on the worker: what is shown stays, and
    // before anything was shown the summary is an empty box.
    if (!isTextPrepared())
        return m_shown ? m_shown.data() : new QWidget(this);
    if (m_text->decorativeOnly)
        return new QWidget(this);
    const size_t key =
        qHashMulti(0, m_text->markdownHash, m_isStreaming, _richPaintReady, qint64(std::llround(*m_builtTextSize * 1000)));
    if (_cachedBody && _cachedKey == key)
        return _cachedBody;

    QWidget *view = nullptr;
    if (m_isStreaming || !_richPaintReady) {
        TextStyleSpec body;
        body.size = *m_builtTextSize;
        body.lineHeight = 1.55;
        body.color = rgba(OrvaneColors::text);
        // Selectable only as part of a selection region around the reply.
        view = new OrvaneSelectionArea(new AiChatStyledProseWidget(m_text->prose, body), false, this);
    } else {
        // A tree parsed ahead is read once; a later view parses again.
        std::shared_ptr<AiMarkdownDocumentWriter::Tree> tree = std::exchange(m_text->sourceTree, nullptr);
        if (!tree)
            tree = AiMarkdownDocumentWriter::parse(m_text->source, _extensionSet());
        auto *markdown = new AiMarkdownView(std::move(tree), AiMarkdownStyleSheet::forChat(this), _extensionSet(),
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
