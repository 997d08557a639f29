/*
 * Turns the progress steps of reading a video into text lines, wraps them in a marked activity
 * block for the reply, and parses such lines back into labelled entries. Writing goes through
 * activityLine, upsertLine, activityFenceFromLines and upsertSynthesizedFence in that order;
 * reading goes through activityFromLine, which rebuilds a step and hands it to userLabel. The two
 * directions are tied together by the pipe-separated line format, so a change to what is written
 * has to be matched in the patterns and the field order.
 */
#include "app/ai/markup/ai_chat_video_read_helper.h"

#include "app/ai/markup/ai_synthesized_fence.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_pattern.h"

namespace orvane {
namespace {

// samplingLine needs a pipe after the video name, so "video_read: sampling|a.mp4" without frame
// numbers does not match it and is handled as an ordinary line.
struct VideoReadPatterns {
    AiTextPattern samplingLine{QStringLiteral("^video_read:\\s*sampling\\|([^|]+)\\|"), AiTextPattern::CaseInsensitive};
    AiTextPattern activityLine{QStringLiteral("^video_read:\\s*(.+)$"), AiTextPattern::CaseInsensitive};
};

const VideoReadPatterns &videoReadPatterns()
{
    static const VideoReadPatterns patterns;
    return patterns;
}

// A missing or non-numeric part reads as 0.
qint64 framePart(const QStringList &parts, qsizetype index)
{
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const qint64 value = parts.at(index).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

const QString &AiChatVideoReadHelper::marker()
{
    static const QString m = QStringLiteral("<!-- orvane-video-read -->");
    return m;
}

QString AiChatVideoReadHelper::activityLine(const AiChatVideoReadStep &step)
{
    const QString name = step.name.trimmed();
    switch (step.phase) {
    case AiChatVideoReadPhase::sampling:
        return QStringLiteral("video_read: sampling|%1|%2|%3").arg(name).arg(step.frameIndex).arg(step.frameCount);
    case AiChatVideoReadPhase::watching:
        return QStringLiteral("video_read: watching|") + name;
    case AiChatVideoReadPhase::reading:
        // Leaves the switch so that the return below also covers a phase value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("video_read: reading|") + name;
}

QStringList AiChatVideoReadHelper::upsertLine(const QStringList &lines, const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return lines;
    QStringList out = lines;
    if (const auto m = videoReadPatterns().samplingLine.match(trimmed); m.hasMatch()) {
        // The prefix includes the pipe after the name, so a line for "a.mp4" cannot replace one
        // for "a.mp4x". When "sampling|a.mp4|3|8" arrives, it overwrites "sampling|a.mp4|2|8" at
        // its old position in the list.
        const QString prefix = QStringLiteral("video_read: sampling|") + m.captured(1) + QLatin1Char('|');
        for (QString &existing : out) {
            if (existing.startsWith(prefix)) {
                existing = trimmed;
                return out;
            }
        }
        out.append(trimmed);
        return out;
    }
    if (!out.contains(trimmed))
        out.append(trimmed);
    return out;
}

std::optional<QString> AiChatVideoReadHelper::activityFenceFromLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    return QStringLiteral("\n```orvane-activity\n") + marker() + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n```\n");
}

QString AiChatVideoReadHelper::upsertSynthesizedFence(const QString &text, const QString &fence)
{
    return AiSynthesizedFence::upsert(text, fence, marker(), QStringLiteral("```orvane-activity"));
}

QString AiChatVideoReadHelper::userLabel(const AiChatVideoReadStep &step)
{
    const QString name = step.name.trimmed();
    // A name of exactly 48 units stays whole; a longer one is cut at 45 and gets the ellipsis.
    const QString shown = name.size() > 48 ? safeLeft(name, 45) + QStringLiteral("\u2026") : name;
    switch (step.phase) {
    case AiChatVideoReadPhase::watching:
        return QStringLiteral("Watching video ") + shown;
    case AiChatVideoReadPhase::sampling:
        return QStringLiteral("Reading video %1 \u00B7 frame %2 of %3").arg(shown).arg(step.frameIndex).arg(step.frameCount);
    case AiChatVideoReadPhase::reading:
        break;
    }
    return QStringLiteral("Reading video ") + shown;
}

std::optional<AiExploreActivity> AiChatVideoReadHelper::activityFromLine(const QString &line)
{
    const auto m = videoReadPatterns().activityLine.match(line.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QStringList parts = m.captured(1).trimmed().split(QLatin1Char('|'));
    // Phase and a non-blank name are required, while the frame numbers may be missing.
    if (parts.size() < 2 || parts.at(1).trimmed().isEmpty())
        return std::nullopt;
    AiChatVideoReadStep step;
    const QString phase = parts.at(0).trimmed().toLower();
    // An unknown phase word reads as reading. For "sampling|a.mp4|3|8" the four parts give frame 3
    // of 8.
    step.phase = phase == QLatin1String("sampling")   ? AiChatVideoReadPhase::sampling
               : phase == QLatin1String("watching") ? AiChatVideoReadPhase::watching
                                                    : AiChatVideoReadPhase::reading;
    step.name = parts.at(1).trimmed();
    step.frameIndex = framePart(parts, 2);
    step.frameCount = framePart(parts, 3);
    AiExploreActivity activity;
    activity.label = userLabel(step);
    activity.kind = AiExploreKind::fileRead;
    return activity;
}

} // namespace orvane
