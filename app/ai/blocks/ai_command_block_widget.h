#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace orvane {

class IdeLogOutputView;
class OrvaneClickable;
class OrvaneParagraph;

// One shell command of the agent: what ran, how long, how it ended, and
// when opened its commands and output.
class AiCommandBlockWidget : public QWidget {
    Q_OBJECT
public:
    AiCommandBlockWidget(const AiCommandActivity &activity, bool live, const QString &messageId,
                         const QString &blockId, QWidget *parent = nullptr);

    // The header's last mark, the first that applies.
    enum class StateMark { none, busy, succeeded, failed, chevron };

    // How the command ended, read from its output before the agent's flags:
    // a command reported done that printed "command not found" failed.
    struct Outcome {
        bool running = false;
        bool failed = false;
        bool succeeded = false;
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };
    static Outcome _outcome(const AiCommandActivity &activity, bool live);
    // "3 commands" for more than one run line, else empty.
    static QString _commandSummary(const QStringList &commands);
    static QString _outputLogText(bool running, const QStringList &outputLines);

    bool isExpanded() const { return m_expanded; }
    bool isExpandable() const { return m_expandable; }
    const Outcome &outcome() const { return m_outcome; }
    StateMark stateMark() const { return m_stateMark; }
    const std::optional<QString> &storeKey() const { return m_storeKey; }

    OrvaneClickable *headerRow() const { return m_header; }
    OrvaneParagraph *titleView() const { return m_title; }
    // None when the summary is empty.
    QLabel *summaryLabel() const { return m_summary; }
    // None when the duration is under a second or unknown.
    QLabel *durationLabel() const { return m_duration; }
    // The "$ command" lines of the opened body.
    QStringList shownCommandLines() const;
    // Present while the body shows the result.
    IdeLogOutputView *outputView() const { return m_outputView; }
    QScrollArea *outputScroll() const { return m_outputScroll; }

private:
    void _toggleExpanded();
    void _rebuildBody();
    void _syncStateMark();
    void _scrollToBottomIfNeeded();

    AiCommandActivity m_activity;
    Outcome m_outcome;
    bool m_expandable = false;
    bool m_expanded = false;
    StateMark m_stateMark = StateMark::none;
    std::optional<QString> m_storeKey;

    OrvaneClickable *m_header = nullptr;
    OrvaneParagraph *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_duration = nullptr;
    QWidget *m_markBox = nullptr;
    QWidget *m_body = nullptr;
    QList<OrvaneParagraph *> m_commandLines;
    IdeLogOutputView *m_outputView = nullptr;
    QScrollArea *m_outputScroll = nullptr;
};

} // namespace orvane
