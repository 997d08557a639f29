#include "app/ai/markup/ai_stream_display_fast_path.h"

#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_timeline_helper.h"
#include "app/ai/markup/ai_process_log_summary.h"
#include "app/ai/markup/ai_stream_activity_seal_helper.h"
#include "app/ai/model/ai_identity_token.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QHashFunctions>

#include <optional>
#include <vector>

namespace orvane {
namespace {

constexpr qsizetype kLiveTipThinkingLimit = 4000;
constexpr qsizetype kFingerprintSizeUnit = 48;
constexpr qsizetype kCommandOutputBucket = 40;

const AiTextPattern &streamStructuralDelta()
{
    static const AiTextPattern pattern(
        QStringLiteral("(^|\\n)(```|duration_ms:|explore:|grep:|glob:|semantic(?:_search)?:|web_search:|browse:|"
                       "fetch:|done:|active:|pending:|skipped:|run:|status:)"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

const AiTextPattern &streamLiveProcessLogDelta()
{
    static const AiTextPattern pattern(
        QStringLiteral("orvane-cursor-(?:explore|todos|file-diff|shell)|```orvane-(?:activity|thinking|status|command|"
                       "write|str-replace)|```thinking"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

const AiTextPattern &streamOpenThinkingFence()
{
    static const AiTextPattern pattern(QStringLiteral("^```(?:orvane-thinking|thinking)\\s*\\n([\\s\\S]*)$"));
    return pattern;
}

// A thinking fence opened by the very last words of the text. Looks at the
// end only: this runs on every tick of a reply that may be a megabyte long.
bool endsWithThinkingOpener(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    const QStringView kept = QStringView(text).first(end);
    return kept.endsWith(QLatin1String("```orvane-thinking")) || kept.endsWith(QLatin1String("```thinking"));
}

template <typename T>
const T *lastTimelineItemAs(const AiChatTimeline &items)
{
    return items.isEmpty() ? nullptr : items.last()->as<T>();
}

QString fingerprintNumber(qint64 value)
{
    return QString::number(value);
}

// The parts of a display's fingerprint its activities make. Runs on every
// tick over every activity of the reply: the parts of finished activities and
// explores, most of a long reply, are running hashes, so a tick makes no
// string per activity. The few live ones are named in full.
struct ActivityParts {
    QString c, e, f;

    // The ticks between two parses share one activity list: it is read once.
    // A newer parse's merge keeps the shown records of what it still shows,
    // so its list begins with the same records as the one read last: the
    // hashes resume after them. The chain holds its own reference to the
    // list it read, whose items are immutable, so a record at the same
    // place is the same record, and a list that shares its data is the same
    // list.
    static const ActivityParts &of(const AiActivityItemList &activities)
    {
        struct Chain {
            AiActivityItemList activities;
            // After each item: both running hashes and the length of the
            // live part.
            std::vector<size_t> explores;
            std::vector<size_t> sealed;
            std::vector<qsizetype> liveLength;
            ActivityParts parts;
        };
        thread_local Chain chain;
        if (chain.activities.constData() == activities.constData() && chain.activities.size() == activities.size()
            && !chain.explores.empty())
            return chain.parts;
        qsizetype common = 0;
        const qsizetype most = std::min(activities.size(), qsizetype(chain.explores.size()));
        while (common < most && activities.at(common) == chain.activities.at(common))
            ++common;
        size_t explores = common > 0 ? chain.explores[common - 1] : 0;
        size_t sealed = common > 0 ? chain.sealed[common - 1] : 0;
        chain.explores.resize(common);
        chain.sealed.resize(common);
        chain.liveLength.resize(common);
        QString &e = chain.parts.e;
        e.truncate(common > 0 ? chain.liveLength[common - 1] : 0);
        for (qsizetype i = common; i < activities.size(); ++i) {
            const AiActivityItemPtr &item = activities.at(i);
            const QString sealId = item->sealId();
            if (const auto &explore = item->explore())
                explores = qHashMulti(explores, sealId, explore->label);
            if (AiStreamActivitySealHelper::isLiveActivity(*item)) {
                const qint64 size = item->command() ? item->command()->outputLines.size() / kCommandOutputBucket : 0;
                e += sealId;
                e += QLatin1Char(':');
                e += fingerprintNumber(size);
                e += QLatin1Char('|');
            } else {
                sealed = qHashMulti(sealed, sealId, aiIdentityToken(item));
            }
            chain.explores.push_back(explores);
            chain.sealed.push_back(sealed);
            chain.liveLength.push_back(e.size());
        }
        chain.parts.c = fingerprintNumber(qint64(explores));
        chain.parts.f = fingerprintNumber(qint64(sealed));
        chain.activities = activities;
        return chain.parts;
    }
};

// The nine visibility parts of a display, in one pass over its activities.
struct StreamVisibilityParts {
    QString a, b, c, d, e, f, g, h, i;

    explicit StreamVisibilityParts(const ParsedAiChatDisplay &display)
    {
        a = fingerprintNumber(display.activities.size());

        std::optional<qint64> liveCommentary;
        qint64 commentarySum = 0;
        for (auto it = display.timeline.crbegin(); it != display.timeline.crend(); ++it) {
            if (const auto *commentary = (*it)->as<AiChatTimelineCommentary>()) {
                if (commentary->isLive && !liveCommentary)
                    liveCommentary = commentary->text.size();
                commentarySum += commentary->text.size() / kFingerprintSizeUnit;
            }
        }
        b = fingerprintNumber(liveCommentary.value_or(commentarySum));

        const ActivityParts &parts = ActivityParts::of(display.activities);
        c = parts.c;
        e = parts.e;
        f = parts.f;

        d = display.isThinkingOpen ? QStringLiteral("1") : QStringLiteral("0");
        qint64 thinkingLength = 0;
        for (const QString &block : display.thinkingBlocks)
            thinkingLength += block.size();
        g = fingerprintNumber(thinkingLength);
        h = fingerprintNumber(display.isThinkingOpen ? display.openThinking.size()
                                     : display.openThinking.size() / kFingerprintSizeUnit);
        i = fingerprintNumber(display.timeline.size());
    }
};

QString joinFingerprint(const QStringList &parts)
{
    return parts.join(AiStreamDisplayFastPath::separator());
}

// The last commentary with the prose after the last block brought up to
// `trailing`. A parse joins a section that ends before a block outside the
// log (a report card) with the prose after it, and leaves that section alone
// while the block is still open: only the earlier words of `trailing` in it
// are replaced, so the section stays as a full parse of the text would show it.
AiChatTimelineItemPtr withTrailingCommentary(const AiChatTimelineCommentary &last, const QString &trailing)
{
    const QString &shown = last.text;
    for (qsizetype from = 0; from >= 0 && from < shown.size();) {
        if (trailing.startsWith(QStringView(shown).sliced(from).trimmed()))
            return makeTimelineItem(AiChatTimelineCommentary{shown.left(from) + trailing, true});
        from = shown.indexOf(QLatin1String("\n\n"), from);
        if (from >= 0)
            from += 2;
    }
    if (!last.isLive)
        return makeTimelineItem(AiChatTimelineCommentary{shown.trimmed() + QStringLiteral("\n\n") + trailing, true});
    return makeTimelineItem(AiChatTimelineCommentary{trailing, true});
}

} // namespace

bool AiStreamDisplayFastPath::requiresFullParse(const QString &text, const std::optional<QString> &lastParsedText)
{
    if (!lastParsedText || lastParsedText->isEmpty() || !text.startsWith(*lastParsedText))
        return true;
    if (text.size() == lastParsedText->size())
        return false;
    return streamStructuralDelta().isMatch(text.mid(lastParsedText->size()));
}

bool AiStreamDisplayFastPath::isLiveProcessLogDelta(const QString &delta)
{
    if (delta.isEmpty())
        return false;
    return streamLiveProcessLogDelta().isMatch(delta) || streamStructuralDelta().isMatch(delta);
}

std::pair<QString, bool> AiStreamDisplayFastPath::openThinkingOf(const QString &text)
{
    const qsizetype tagged = text.lastIndexOf(QLatin1String("```orvane-thinking"));
    // Only a plain opener after the last tagged one can be the open one, so
    // the search stops there instead of running through the whole reply.
    const qsizetype from = std::max<qsizetype>(tagged, 0);
    qsizetype plain = QStringView(text).sliced(from).lastIndexOf(QLatin1String("```thinking"));
    if (plain >= 0)
        plain += from;
    const qsizetype opener = std::max(tagged, plain);
    if (opener >= 0) {
        const QRegularExpressionMatch fence = streamOpenThinkingFence().match(text.mid(opener));
        if (fence.hasMatch()) {
            const QString body = fence.captured(1);
            if (body.contains(QLatin1String("\n```")))
                return {QString(), false};
            const QString kept = safeRight(withoutTrailingSpace(body), kLiveTipThinkingLimit);
            return {AiChatDisplayHelper::_sanitizeThinkingProse(kept), true};
        }
    }
    if (endsWithThinkingOpener(text))
        return {QString(), true};
    return {QString(), false};
}

AiChatTimeline AiStreamDisplayFastPath::liveTimeline(const AiChatTimeline &timeline, const QString &text,
                                                     const std::pair<QString, bool> &openThinking)
{
    const auto &[thinkingText, isOpen] = openThinking;
    const QString trailing = AiChatTimelineHelper::liveTrailingCommentary(text, isOpen);
    if (!isOpen && trailing.isEmpty() && timeline.isEmpty())
        return timeline;

    AiChatTimeline items = timeline;
    if (isOpen) {
        if (const auto *commentary = lastTimelineItemAs<AiChatTimelineCommentary>(items);
            commentary && commentary->isLive)
            items.last() = makeTimelineItem(AiChatTimelineCommentary{commentary->text, false});
        const auto *thinking = lastTimelineItemAs<AiChatTimelineThinking>(items);
        if (thinking && thinking->isOpen) {
            const QString joined = thinkingText.isEmpty()
                ? thinking->text
                : AiChatTimelineHelper::joinThinkingText(thinking->text, thinkingText);
            items.last() = makeTimelineItem(AiChatTimelineThinking{joined, thinking->durationMs, true});
        } else if (thinking && AiChatTimelineHelper::sameThinkingFence(thinking->text, thinkingText)) {
            const QString kept = thinkingText.isEmpty() ? thinking->text : thinkingText;
            items.last() = makeTimelineItem(AiChatTimelineThinking{kept, std::nullopt, true});
        } else {
            items.append(makeTimelineItem(AiChatTimelineThinking{thinkingText, std::nullopt, true}));
        }
    } else {
        if (const auto *thinking = lastTimelineItemAs<AiChatTimelineThinking>(items); thinking && thinking->isOpen)
            items.last() = makeTimelineItem(AiChatTimelineThinking{thinking->text, thinking->durationMs, false});
        const auto *commentary = lastTimelineItemAs<AiChatTimelineCommentary>(items);
        if (trailing.isEmpty()) {
            if (commentary && commentary->isLive)
                items.last() = makeTimelineItem(AiChatTimelineCommentary{commentary->text, false});
        } else if (commentary) {
            items.last() = withTrailingCommentary(*commentary, trailing);
        } else {
            items.append(makeTimelineItem(AiChatTimelineCommentary{trailing, true}));
        }
    }
    return AiChatTimelineHelper::_compactTimeline(items);
}

ParsedAiChatDisplay AiStreamDisplayFastPath::applyLiveTip(const ParsedAiChatDisplay &display, const QString &text)
{
    const std::pair<QString, bool> openThinking = openThinkingOf(text);
    ParsedAiChatDisplay tip = display;
    tip.openThinking = openThinking.first;
    tip.isThinkingOpen = openThinking.second;
    tip.timeline = liveTimeline(display.timeline, text, openThinking);
    tip.isStreaming = true;
    return tip;
}

ParsedAiChatDisplay AiStreamDisplayFastPath::mergeProcessLogUpdate(const ParsedAiChatDisplay &previous,
                                                                   const QString &text,
                                                                   const AiFileContents &existingFiles,
                                                                   const AiFileContents &fileBaselines,
                                                                   const std::optional<QString> &projectTypeId,
                                                                   AiFileDiffCache *fileDiffCache)
{
    AiChatDisplayParseOptions options;
    options.isStreaming = true;
    options.processLogOnly = true;
    options.includeDeliveryFallback = false;
    options.existingFiles = existingFiles;
    options.fileBaselines = fileBaselines;
    options.projectTypeId = projectTypeId;
    options.fileDiffCache = fileDiffCache;
    const ParsedAiChatDisplay fresh = AiChatDisplayHelper::parse(text, options);

    ParsedAiChatDisplay merged = previous;
    merged.thinkingBlocks = fresh.thinkingBlocks;
    merged.openThinking = fresh.openThinking;
    merged.isThinkingOpen = fresh.isThinkingOpen;
    merged.activities = fresh.activities;
    merged.timeline = fresh.timeline;
    if (!fresh.statusSteps.isEmpty())
        merged.statusSteps = fresh.statusSteps;
    if (!fresh.streamingStatusLabel.isEmpty())
        merged.streamingStatusLabel = fresh.streamingStatusLabel;
    merged.hasFileDiffActivity = previous.hasFileDiffActivity || fresh.hasFileDiffActivity;
    if (fresh.uniqueFileDiffCount >= 1)
        merged.uniqueFileDiffCount = fresh.uniqueFileDiffCount;
    merged.isStreaming = true;
    return merged;
}

QString AiStreamDisplayFastPath::statusStepsFingerprint(const QList<AiStatusStep> &steps)
{
    if (steps.isEmpty())
        return QStringLiteral("0");
    // A long reply has a thousand steps, and the ticks between two parses
    // share one list of them: it is read once. The entry holds its own
    // reference, so a list that shares its data cannot have changed.
    struct Entry {
        QList<AiStatusStep> steps;
        QString fingerprint;
    };
    thread_local std::optional<Entry> last;
    if (last && last->steps.constData() == steps.constData() && last->steps.size() == steps.size())
        return last->fingerprint;
    QString out;
    out.reserve(steps.size() * 6 + 8);
    out += fingerprintNumber(steps.size());
    out += QLatin1Char(':');
    for (const AiStatusStep &step : steps) {
        out += step.isDone ? QLatin1Char('d')
            : step.isActive ? QLatin1Char('a')
            : step.isSkipped ? QLatin1Char('s')
                             : QLatin1Char('p');
        out += fingerprintNumber(step.label.size());
        out += QLatin1Char('|');
    }
    last.emplace(Entry{steps, out});
    return out;
}

QString AiStreamDisplayFastPath::fingerprint(const ParsedAiChatDisplay &display)
{
    const StreamVisibilityParts p(display);
    return joinFingerprint({display.streamingStatusLabel, p.d, p.h, p.g, p.b, statusStepsFingerprint(display.statusSteps),
                            p.a, p.i, p.c, p.f, p.e});
}

QString AiStreamDisplayFastPath::summaryFingerprint(const ParsedAiChatDisplay &display)
{
    return fingerprintNumber(display.summaryText.size());
}

QString AiStreamDisplayFastPath::liveCommandSessionsFingerprint(const LiveCommandSessions &)
{
    return QString();
}

QString AiStreamDisplayFastPath::activityLogFingerprint(const ParsedAiChatDisplay &display,
                                                        const LiveCommandSessions &liveCommandSessions)
{
    const StreamVisibilityParts p(display);
    return joinFingerprint({p.d, p.g, p.b, p.a, p.i, p.c, p.f, p.e, fingerprintNumber(display.processLogStepCount()),
                            processLogCollapseSummaryFor(display, std::nullopt),
                            liveCommandSessionsFingerprint(liveCommandSessions)});
}

QString AiStreamDisplayFastPath::statusChromeFingerprint(const ParsedAiChatDisplay &display,
                                                         const QList<AiStatusStep> &statusSteps,
                                                         const std::optional<QString> &labelOverride)
{
    return joinFingerprint({labelOverride.value_or(display.streamingStatusLabel), statusStepsFingerprint(statusSteps)});
}

QString AiStreamDisplayFastPath::structuralArtifactsFingerprint(const ParsedAiChatDisplay &display)
{
    const qint64 briefToken = display.hasDesignBrief() ? aiIdentityToken(display.designBrief) : 0;
    const qint64 reportToken = display.hasReport() ? aiIdentityToken(display.report) : 0;
    QStringList parts{fingerprintNumber(briefToken), fingerprintNumber(reportToken), fingerprintNumber(display.mermaidDiagrams.size())};
    for (const QString &diagram : display.mermaidDiagrams)
        parts << fingerprintNumber(diagram.size());
    return joinFingerprint(parts);
}

bool AiStreamDisplayFastPath::fingerprintsEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a && b && *a == *b;
}

} // namespace orvane
