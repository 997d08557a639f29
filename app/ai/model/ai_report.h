#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

struct AiReportScoreRow {
    QString label;
    QString score;
    QString note;

    // "<label>: <score> – <note>"; the dash needs white space on both sides.
    static AiReportScoreRow parse(const QString &bullet);
    friend bool operator==(const AiReportScoreRow &, const AiReportScoreRow &) = default;
};

struct AiReportSection {
    QString name;
    QStringList lines;
    friend bool operator==(const AiReportSection &, const AiReportSection &) = default;
};

// Review report read from the body of a report block. The grammar is
// line-based and forgiving: unknown lines are skipped, never rejected.
struct AiReport {
    QString title;
    QString verdict;
    QString score;
    QString summary;
    QList<AiReportScoreRow> scoreRows;
    QStringList findings;
    QStringList recommendations;
    QList<AiReportSection> sections;

    static std::optional<AiReport> parse(const QString &body);
    bool isEmpty() const;
    QString displayTitle() const;
    friend bool operator==(const AiReport &, const AiReport &) = default;
};

struct AiDesignBriefEntry {
    QString key;
    QString value;
    friend bool operator==(const AiDesignBriefEntry &, const AiDesignBriefEntry &) = default;
};

// Design brief read from a brief block or a "Design brief" heading section.
// Keys are the canonical ones and unique within a brief.
struct AiDesignBrief {
    QList<AiDesignBriefEntry> entries;

    static std::optional<AiDesignBrief> parse(const QString &body);
    bool isEmpty() const { return entries.isEmpty(); }
    QList<AiDesignBriefEntry> orderedEntries() const;
    // The canonical key for a written key ("Design tokens", "a11y"), or empty.
    static QString normalizeKey(const QString &key);
    friend bool operator==(const AiDesignBrief &, const AiDesignBrief &) = default;
};

} // namespace orvane
