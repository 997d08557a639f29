#pragma once

#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/core/clock.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace orvane {

class AiAgentActivityLogWidget;
class AiBlockHeaderWidget;

// The work log of one reply as one section: a header with the summary of
// the work and the time it took, and, when open, the timeline. A streaming
// reply starts open and a finished one closed unless the user chose
// otherwise; while the reply streams the time in the header counts up.
// The trailing view (the reply's summary) stands under the section, open or
// closed. Updated in place while the reply grows.
class AiCollapsibleActivityLogWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kTickMs = 1000;
    static inline const QString kFallbackLabel = QStringLiteral("Show work log");

    // Takes `trailing` (may be null) as a child.
    AiCollapsibleActivityLogWidget(const AiWorkLogBlockInput &input, QWidget *trailing, QWidget *parent = nullptr);
    ~AiCollapsibleActivityLogWidget() override;

    // The reply grew, or the placeholder became the sealed reply. A trailing
    // view held before and not given again is deleted.
    void setInput(const AiWorkLogBlockInput &input, QWidget *trailing);
    const AiWorkLogBlockInput &input() const { return m_input; }

    bool isCollapsed() const { return m_collapsed; }
    bool isTicking() const { return m_ticker.isActive(); }
    QString headerText() const;
    AiBlockHeaderWidget *header() const { return m_header; }
    // The timeline while open; none while closed.
    AiAgentActivityLogWidget *timeline() const { return m_timeline; }
    QWidget *trailing() const { return m_trailing; }

    // The header's text: the label (else "Show work log") with the log's duration.
    static QString _headerLabel(const AiWorkLogBlockInput &input);

    QSize sizeHint() const override;

private:
    void _toggleCollapsed();
    void _syncElapsedTicker();
    void _syncBody();
    void _refreshHeader();
    void _setTrailing(QWidget *trailing);

    AiWorkLogBlockInput m_input;
    bool m_collapsed = true;
    TimerHandle m_ticker;
    AiBlockHeaderWidget *m_header;
    AiAgentActivityLogWidget *m_timeline = nullptr;
    QPointer<QWidget> m_trailing;
};

} // namespace orvane
