#pragma once

#include <QString>
#include <QWidget>

namespace orvane {

class AiStreamRevealTextWidget;
class OrvaneSelectionArea;

// Prose the agent wrote between two actions: selectable, typed out while
// live, capped at 4,000 characters. Blank prose shows nothing.
class AiCommentaryBlockWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxCharacters = 4000;
    static constexpr int kInsetX = 14;
    static constexpr int kInsetY = 4;

    AiCommentaryBlockWidget(const QString &text, bool live, QWidget *parent = nullptr);

    // New prose for the same block: a live block types on from what the old
    // and new texts share.
    void setText(const QString &text, bool live);

    // The prose as shown in full (trimmed, capped, reflowed).
    const QString &shownText() const { return m_shown; }
    // What the reveal shows so far.
    QString visibleText() const;
    bool isLive() const { return m_live; }
    AiStreamRevealTextWidget *reveal() const { return m_reveal; }

    // Trimmed and cut to 4,000 characters with "…" when longer.
    static QString _trim(const QString &text);

private:
    QString m_shown;
    bool m_live = false;
    OrvaneSelectionArea *m_area = nullptr;
    AiStreamRevealTextWidget *m_reveal = nullptr;
};

} // namespace orvane
