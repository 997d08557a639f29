#pragma once

#include "app/ai/blocks/ai_markdown_extension_set.h"
#include "app/ai/blocks/ai_markdown_summary_text.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QVBoxLayout;

namespace orvane {

// The prose of an assistant reply (and other short markdown such as plan
// text). Rewritten for the chat first (AiMarkdownCodeFenceHelper), then
// drawn as cheap styled prose while the reply streams and during the first
// two frames of a long summary, and as rendered markdown otherwise, with
// fenced diagrams as diagram views. The agent wrote it: nothing of it is
// ever shown as Qt rich text, and its links open only through the launcher.
//
// A long reply's text is prepared on a worker (AiMarkdownSummaryText): until
// it arrives the summary keeps what it showed, an empty box at first.
class AiMarkdownSummaryWidget : public QWidget {
    Q_OBJECT
public:
    AiMarkdownSummaryWidget(const QString &markdown, bool isStreaming, QWidget *parent = nullptr);
    ~AiMarkdownSummaryWidget() override;

    // Equal settings change nothing; any other change starts over (styled
    // prose, then markdown once allowed).
    void setMarkdown(const QString &markdown, bool isStreaming);
    const QString &markdown() const { return m_markdown; }
    bool isStreaming() const { return m_isStreaming; }
    bool isRichPaintReady() const { return _richPaintReady; }
    // Whether the text of the current settings is prepared (and shown).
    bool isTextPrepared() const;

    // The view shown: what the last build gave.
    QWidget *body() const { return m_shown; }
    // Builds again; gives back the view shown before when nothing that the
    // cache key covers (markdown, streaming, rich paint, text size) changed.
    void rebuild();

    // Opens a link target of the rendered markdown: trimmed, parsed, given
    // "https:" or "https://" when it has no scheme, and handed to the
    // launcher only with the scheme http, https or mailto (the launcher in
    // turn opens only https and mailto). Public for the link tests.
    static void _openMarkdownLink(const QString &target);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _shouldDeferRichPaint() const;
    void _scheduleRichPaint();
    void _prepareText();
    QCoro::Task<void> _prepareTextOnWorker();
    QWidget *_build();
    double _bodyTextSize() const;
    void _watchWindow();
    static AiMarkdownExtensionSet _extensionSet();

    QString m_markdown;
    bool m_isStreaming;
    bool _richPaintReady = false;
    std::optional<size_t> _cachedKey;
    QPointer<QWidget> _cachedBody;
    QPointer<QWidget> m_shown;
    // Drops the rich-paint frames of settings that were replaced meanwhile.
    int m_generation = 0;
    std::optional<double> m_builtTextSize;
    bool m_rebuildQueued = false;
    // The text prepared last, for the settings of m_textGeneration; a
    // worker is preparing the text of newer settings while m_preparing.
    std::optional<AiMarkdownSummaryText> m_text;
    int m_textGeneration = -1;
    bool m_preparing = false;
    QPointer<QWidget> m_watchedWindow;
    QVBoxLayout *m_layout;
};

} // namespace orvane
