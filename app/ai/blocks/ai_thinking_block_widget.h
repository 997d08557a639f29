#pragma once

#include "app/core/clock.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace orvane {

class AiStreamRevealTextWidget;
class AiBlockHeaderWidget;
class OrvaneSelectionArea;

// What a thinking block is drawn from.
struct AiThinkingBlockInputs {
    QString text;
    // The model is still thinking.
    bool live = false;
    std::optional<qint64> durationMs;
    // While live, when the turn started thinking.
    std::optional<qint64> startTime;
    // For the expansion store's key.
    QString messageId;
    QString blockId;
};

// One stretch of the model's thinking, folded to a header ("Thought for 12
// seconds") with a clock that runs while the model thinks; opened it shows
// the prose, typed out while live. A block that stops without a recorded
// duration keeps the time it was seen running, and the text it had then.
class AiThinkingBlockWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxCharacters = 32000;
    static constexpr qint64 kTickMs = 1000;
    static constexpr int kBodyGap = 6;

    explicit AiThinkingBlockWidget(const AiThinkingBlockInputs &inputs, QWidget *parent = nullptr);
    // A block that takes the place of `previous` (same stretch of thinking)
    // goes on from its state as if `previous` had been given the new inputs.
    AiThinkingBlockWidget(const AiThinkingBlockInputs &inputs, const AiThinkingBlockWidget *previous,
                          QWidget *parent = nullptr);
    ~AiThinkingBlockWidget() override;

    void setInputs(const AiThinkingBlockInputs &inputs);
    const AiThinkingBlockInputs &inputs() const { return m_inputs; }

    QString headerText() const;
    bool hasProse() const { return !m_prose.isEmpty(); }
    bool isExpanded() const { return m_expanded; }
    bool isTicking() const { return m_ticker.isActive(); }
    // The prose shown when open, in full.
    const QString &prose() const { return m_prose; }
    // What the open body shows so far; empty while folded.
    QString shownText() const;
    AiBlockHeaderWidget *header() const { return m_header; }

    std::optional<qint64> _resolvedElapsed() const;
    // Trimmed, capped at 32,000 characters with "…", reflowed.
    static QString _trimmedProse(const QString &text);

private:
    void _create();
    void _applyUpdate(const AiThinkingBlockInputs &inputs);
    void _syncTicker();
    void _toggle();
    void _refresh();
    void _syncBody();
    void _showChevron();
    QString _displayThinking() const;
    std::optional<QString> _storeKey() const;

    AiThinkingBlockInputs m_inputs;
    bool m_expanded = false;
    qint64 m_liveStart = 0;
    std::optional<qint64> m_frozenElapsed;
    std::optional<QString> m_frozenText;
    TimerHandle m_ticker;
    std::optional<QString> m_proseSource;
    QString m_prose;

    AiBlockHeaderWidget *m_header = nullptr;
    OrvaneSelectionArea *m_body = nullptr;
    AiStreamRevealTextWidget *m_reveal = nullptr;
};

} // namespace orvane
