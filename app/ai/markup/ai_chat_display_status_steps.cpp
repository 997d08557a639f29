// The to-do steps part of AiChatDisplayHelper: reading status blocks and
// reconciling the steps with what the message's activities prove.
#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_todo_verify_label_helper.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

// The kind decides which proof can finish a step: explore needs an explored target, update an
// edited path or a finished diff, verify a command that succeeded. A step of kind other is not
// finished by activities.
enum class AiStepKind { explore, update, verify, other };

constexpr int kStepCi = AiTextPattern::CaseInsensitive;

// The word patterns carry no case flag, so they match only labels that were lower-cased first;
// stepSatisfiedByActivities does that before it calls inferStepKind.
struct StatusStepPatterns {
    AiTextPattern pathInLabel{QStringLiteral("(?:^|[\\s(\u2014-])(?:[\\w.-]+/)*[\\w.-]+\\.(?:html?|css|js|mjs|dart|yaml|yml|"
                                             "json|kt|swift|xml|gradle|ts|tsx|jsx|vue)\\b"),
                              kStepCi};
    AiTextPattern pathLead{QStringLiteral("^[\\s(\u2014-]+")};
    AiTextPattern verifyWords{QStringLiteral("\\b(verify|validate|lint|analyze|analyse)\\b")};
    AiTextPattern exploreWords{QStringLiteral("\\b(explore|read|inspect|grep|search)\\b")};
    // Leaves out add, create and write, which are in updateWords. So "read and write the config"
    // stays an explore step, while "read and edit the config" becomes an update.
    AiTextPattern narrowUpdateWords{QStringLiteral("\\b(update|edit|modify|replace|implement|fix)\\b")};
    AiTextPattern updateWords{QStringLiteral("\\b(update|edit|modify|replace|add|create|implement|fix|write)\\b")};
    AiTextPattern checkWords{QStringLiteral("\\b(check|test)\\b")};
    // Wants a dash or colon after the verb: "Update: lib/a.dart, lib/b.dart" captures "lib/a.dart,
    // lib/b.dart", while "Update lib/a.dart" does not match.
    AiTextPattern fileDiffStep{QStringLiteral("^(?:explore|update)\\s*[\u2014\\-:]\\s*(.+)$"), kStepCi};
    AiTextPattern commaSplit{QStringLiteral("\\s*,\\s*")};
};

const StatusStepPatterns &statusStepPatterns()
{
    static const StatusStepPatterns patterns;
    return patterns;
}

const QStringList kStatusTags{QStringLiteral("orvane-status")};

// Trims, turns backslashes into slashes and drops one leading slash, so "\lib\a.dart" and
// "lib/a.dart" compare equal. Only one slash goes: "//a" becomes "/a", and a second call would
// change it again. ProvingPaths::add has to allow for that.
QString normalizeStepPath(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p;
}

QString stepBasename(const QString &path)
{
    const QString p = normalizeStepPath(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// Equal base names are enough, so "lib/a/main.dart" matches "web/main.dart". The suffix tests also
// cover paths that end in a slash, such as "app/lib/" against "lib/", which have no base name.
bool activityPathMatches(const QString &a, const QString &b)
{
    const QString x = normalizeStepPath(a);
    const QString y = normalizeStepPath(b);
    if (x == y || x.endsWith(QLatin1Char('/') + y) || y.endsWith(QLatin1Char('/') + x))
        return true;
    const QString base = stepBasename(x);
    return !base.isEmpty() && base == stepBasename(y);
}

// The kind of a step from its lower-case label. Each word pattern matches
// one of its words, so a label holding none of them is told without it.
AiStepKind inferStepKind(const QString &lower)
{
    const auto &p = statusStepPatterns();
    // The substring search runs first and the word pattern then settles the boundaries: "already
    // done" contains "read" but not as a word. A word added to a pattern must also go into its
    // list below, or labels with only that word are not tried.
    const auto holds = [&lower](const auto &words, const AiTextPattern &pattern) {
        return AiTextFind::containsAnyInLowerCase(lower, words) && pattern.isMatch(lower);
    };
    static const QLatin1String verify[] = {QLatin1String("verify"), QLatin1String("validate"), QLatin1String("lint"),
                                           QLatin1String("analyze"), QLatin1String("analyse")};
    static const QLatin1String explore[] = {QLatin1String("explore"), QLatin1String("read"), QLatin1String("inspect"),
                                            QLatin1String("grep"), QLatin1String("search")};
    static const QLatin1String narrowUpdate[] = {QLatin1String("update"),  QLatin1String("edit"),
                                                 QLatin1String("modify"),  QLatin1String("replace"),
                                                 QLatin1String("implement"), QLatin1String("fix")};
    static const QLatin1String update[] = {QLatin1String("update"),    QLatin1String("edit"),   QLatin1String("modify"),
                                           QLatin1String("replace"),   QLatin1String("add"),    QLatin1String("create"),
                                           QLatin1String("implement"), QLatin1String("fix"),    QLatin1String("write")};
    static const QLatin1String check[] = {QLatin1String("check"), QLatin1String("test")};
    // The order of these tests decides labels with several verbs. "verify the update" is verify
    // because that test is first; "add a test" is update because check and test are tried last.
    if (holds(verify, p.verifyWords))
        return AiStepKind::verify;
    if (holds(explore, p.exploreWords) && !holds(narrowUpdate, p.narrowUpdateWords))
        return AiStepKind::explore;
    if (holds(update, p.updateWords))
        return AiStepKind::update;
    if (holds(check, p.checkWords))
        return AiStepKind::verify;
    return AiStepKind::other;
}

// Paths that can prove a step, indexed once per message instead of walked
// once per step. Two paths match when they are equal, one ends with "/" and
// the other, or their base names are equal and not empty; the first two
// imply the third unless a path ends in "/", so a set of base names answers
// almost every question and the rest fall back to a walk.
struct ProvingPaths {
    QSet<QString> basenames;
    QSet<QString> lowerBasenames;
    QStringList withoutBasename;

    void add(const QString &path)
    {
        const QString normalized = normalizeStepPath(path);
        // Normalising again changes only a path that still starts with a
        // slash or has white space at an end; the others give their base
        // name at once.
        const bool settled = normalized.isEmpty()
            || (normalized.front() != QLatin1Char('/') && !normalized.front().isSpace() && !normalized.back().isSpace());
        const QString base = settled ? normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1)
                                     : stepBasename(normalized);
        if (base.isEmpty()) {
            withoutBasename.append(normalized);
            return;
        }
        basenames.insert(base);
        lowerBasenames.insert(base.toLower());
    }

    // With paths in the label, one proven path is enough, even if the label names several. Without
    // them, the lower-case label is searched for each known base name: "explore makefile" is
    // proven by the target "src/Makefile", a name _pathsInLabel does not find because it has no
    // listed extension.
    bool provesStep(const QStringList &labelPaths, const QString &lowerLabel) const
    {
        if (labelPaths.isEmpty()) {
            for (const QString &base : lowerBasenames) {
                if (lowerLabel.contains(base))
                    return true;
            }
            return false;
        }
        for (const QString &labelPath : labelPaths) {
            const QString base = stepBasename(labelPath);
            if (!base.isEmpty() && basenames.contains(base))
                return true;
            for (const QString &path : withoutBasename) {
                if (activityPathMatches(labelPath, path))
                    return true;
            }
        }
        return false;
    }
};

struct ActivityProofs {
    ProvingPaths exploreTargets;
    ProvingPaths finishedChanges;
    ProvingPaths editedPaths;
    bool anyCommandSucceeded = false;

    ActivityProofs(const AiActivityItemList &activities, const QStringList &edited)
    {
        for (const QString &path : edited)
            editedPaths.add(path);
        for (const auto &item : activities) {
            if (const auto &explore = item->explore(); explore && explore->target && !explore->target->isEmpty())
                exploreTargets.add(*explore->target);
            // A diff still streaming proves nothing yet: its step must stay open until the change
            // is complete.
            if (const auto &diff = item->fileDiff(); diff && !diff->isStreaming)
                finishedChanges.add(diff->pathHint);
            // Not tied to a label: one command that succeeded proves each verify step of the
            // message.
            anyCommandSucceeded = anyCommandSucceeded || (item->command() && item->command()->succeeded);
        }
    }
};

bool stepSatisfiedByActivities(const QString &label, const ActivityProofs &proofs)
{
    const QStringList labelPaths = AiChatDisplayHelper::_pathsInLabel(label);
    const QString lower = label.toLower();
    switch (inferStepKind(lower)) {
    case AiStepKind::explore:
        return proofs.exploreTargets.provesStep(labelPaths, lower);
    case AiStepKind::update:
        // Paths taken from the response text count only when the label names a path. A label
        // without one has to be proven by a finished diff, whose base names are searched for in
        // the label.
        if (!labelPaths.isEmpty() && proofs.editedPaths.provesStep(labelPaths, lower))
            return true;
        return proofs.finishedChanges.provesStep(labelPaths, lower);
    case AiStepKind::verify:
        return proofs.anyCommandSucceeded;
    case AiStepKind::other:
        break;
    }
    return false;
}

// Expects base names in lower case, as _hideFileDiffDuplicateStatusSteps collects them. One
// matching part hides the whole step, so "Update: lib/Main.dart, notes" counts as a duplicate when
// a diff touches main.dart.
bool statusStepDuplicatesFileDiff(const QString &label, const QSet<QString> &basenames)
{
    const auto &p = statusStepPatterns();
    const auto m = p.fileDiffStep.match(label.trimmed());
    if (!m.hasMatch())
        return false;
    const QString rest = m.captured(1).trimmed();
    if (rest.isEmpty())
        return false;
    for (const QString &part : p.commaSplit.split(rest)) {
        const QString lowerPart = part.toLower();
        const QString partBase = stepBasename(part).toLower();
        if (basenames.contains(partBase))
            return true;
        for (const QString &base : basenames) {
            if (lowerPart.endsWith(base) || base.endsWith(partBase))
                return true;
        }
    }
    return false;
}

} // namespace

QStringList AiChatDisplayHelper::_editedPathsFromResponse(const QString &text)
{
    QStringList paths;
    QSet<QString> seen;
    for (const QString &path : filePathsInResponse(text)) {
        const QString normalized = normalizeStepPath(path);
        if (!normalized.isEmpty() && !seen.contains(normalized)) {
            seen.insert(normalized);
            paths.append(normalized);
        }
    }
    return paths;
}

// The paths a label names, as the pattern
// "(?:^|[\s(—-])(?:[\w.-]+/)*[\w.-]+\.(?:<extensions>)\b" finds them, read
// in one pass: the pattern itself backtracks quadratically over a long run
// of path characters without an extension ("-a-a-a...").
QStringList AiChatDisplayHelper::_pathsInLabel(const QString &label)
{
    static const QStringList extensions{"html", "htm", "css", "js", "mjs", "dart", "yaml", "yml", "json", "kt",
                                        "swift", "xml", "gradle", "ts", "tsx", "jsx", "vue"};
    const qsizetype n = label.size();
    const auto isWord = [&](qsizetype i) {
        const QChar c = label.at(i);
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    };
    const auto isPathChar = [&](qsizetype i) {
        return isWord(i) || label.at(i) == QLatin1Char('.') || label.at(i) == QLatin1Char('-')
            || label.at(i) == QLatin1Char('/');
    };
    // Extension ends: for each dot, the end of an extension after it that is
    // followed by a non-word character; ordered by the dot's position.
    struct End {
        qsizetype dot;
        qsizetype end;
    };
    // Filled from left to right, so the dots are in ascending order, which the binary search in
    // longestFrom depends on.
    QList<End> ends;
    for (qsizetype d = label.indexOf(QLatin1Char('.')); d >= 0; d = label.indexOf(QLatin1Char('.'), d + 1)) {
        for (const QString &ext : extensions) {
            const qsizetype e = d + 1 + ext.size();
            // The character after the extension must not be a word character. In "a.json" the
            // entry "js" is refused because "o" follows, so at most one extension fits a dot and
            // the order of the list does not matter.
            if (e <= n && QStringView(label).mid(d + 1, ext.size()).compare(ext, Qt::CaseInsensitive) == 0
                && (e == n || !isWord(e))) {
                ends.append({d, e});
                break;
            }
        }
    }
    // runEnd[i]: end of the run of path characters holding i; doubleSlash[i]:
    // the first "//" at or after i inside that run.
    std::vector<qsizetype> runEnd(static_cast<size_t>(n) + 1, n);
    std::vector<qsizetype> doubleSlash(static_cast<size_t>(n) + 1, n);
    // Runs from right to left because each entry is taken from the one after it; the extra slot at
    // n serves the last character. A double slash is carried across the end of a run, and
    // longestFrom corrects for that by taking the smaller limit.
    for (qsizetype i = n - 1; i >= 0; --i) {
        runEnd[i] = isPathChar(i) ? runEnd[i + 1] : i;
        doubleSlash[i] = (i + 1 < n && label.at(i) == QLatin1Char('/') && label.at(i + 1) == QLatin1Char('/'))
            ? i
            : doubleSlash[i + 1];
    }
    // The longest path that starts at q, or -1.
    const auto longestFrom = [&](qsizetype q) -> qsizetype {
        // A path cannot begin with a slash, since each segment needs a character before its slash.
        // So "open /lib/a.dart" yields no path.
        if (q >= n || !isPathChar(q) || label.at(q) == QLatin1Char('/'))
            return -1;
        // No path reaches across an empty segment. In "lib//a.dart" the double slash is at 3, so
        // the limit is 4 and the dot at 6 is out of reach.
        const qsizetype limit = std::min(runEnd[q], doubleSlash[q] + 1);
        const auto it = std::upper_bound(ends.begin(), ends.end(), limit,
                                         [](qsizetype value, const End &end) { return value < end.dot; });
        // Goes back from the last dot in reach, so the first hit is the longest path: "a.js.html"
        // is taken whole, and "main.dart.txt" gives "main.dart".
        for (auto candidate = it; candidate != ends.begin();) {
            --candidate;
            // An extension needs a name before its dot, so ".html" alone is no path. The remaining
            // dots lie further left, so the search can stop.
            if (candidate->dot - 1 < q)
                break;
            if (candidate->end <= runEnd[q] && label.at(candidate->dot - 1) != QLatin1Char('/'))
                return candidate->end;
        }
        return -1;
    };
    const auto isBoundary = [&](qsizetype i) {
        const QChar c = label.at(i);
        return c.isSpace() || c == QLatin1Char('(') || c == QChar(0x2014) || c == QLatin1Char('-');
    };
    QStringList paths;
    for (qsizetype i = 0; i < n;) {
        qsizetype start = -1;
        qsizetype end = i == 0 ? longestFrom(0) : -1;
        if (end >= 0)
            start = 0;
        else if (isBoundary(i) && (end = longestFrom(i + 1)) >= 0)
            start = i + 1;
        if (start < 0) {
            ++i;
            continue;
        }
        const QString found = normalizeStepPath(label.mid(start, end - start));
        if (!found.isEmpty() && !paths.contains(found))
            paths.append(found);
        // Continues at the end of the path, not one after it, because that character may be the
        // boundary of the next one: in "a.css b.js" the first path ends at 5 and the blank there
        // lets "b.js" start at 6. A path found is not empty, so the loop moves on.
        i = end;
    }
    return paths;
}

// The last reading of a label wins but stays at the place of the first. Steps A open, B open, A
// done come out as A done, B open. Labels must be equal to the letter, case included.
QList<AiStatusStep> AiChatDisplayHelper::_dedupeStatusSteps(const QList<AiStatusStep> &steps)
{
    QList<AiStatusStep> out;
    QHash<QString, qsizetype> positions;
    for (const auto &step : steps) {
        const auto it = positions.constFind(step.label);
        if (it == positions.constEnd()) {
            positions.insert(step.label, out.size());
            out.append(step);
        } else {
            out[*it] = step;
        }
    }
    return out;
}

QList<AiStatusStep> AiChatDisplayHelper::_reconcileStatusWithActivities(const QList<AiStatusStep> &steps,
                                                                        const AiActivityItemList &activities,
                                                                        const QStringList &editedPaths, bool isStreaming)
{
    // With nothing to prove a step by, the steps come back as they were read, active marks
    // included, even while streaming.
    if (steps.isEmpty() || (activities.isEmpty() && editedPaths.isEmpty()))
        return steps;
    QList<AiStatusStep> out = steps;
    const ActivityProofs proofs(activities, editedPaths);
    for (auto &step : out) {
        if (!step.isFinished() && stepSatisfiedByActivities(step.label, proofs))
            step = AiStatusStep{step.label, false, true, false};
    }
    if (!isStreaming)
        return out;
    const auto first = std::find_if(out.begin(), out.end(), [](const AiStatusStep &s) { return !s.isFinished(); });
    if (first == out.end())
        return out;
    const qsizetype active = first - out.begin();
    // Exactly one step is left active, the first unfinished one. Done, open, active becomes done,
    // active, open, whatever the text had marked.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i].isActive = i == active;
    return out;
}

QList<AiStatusStep> AiChatDisplayHelper::_hideFileDiffDuplicateStatusSteps(const QList<AiStatusStep> &steps,
                                                                           const AiActivityItemList &activities)
{
    QSet<QString> basenames;
    for (const auto &item : activities) {
        // Diffs that are still streaming count here, unlike in ActivityProofs: the step is hidden
        // as soon as the diff exists.
        if (item->fileDiff())
            basenames.insert(stepBasename(item->fileDiff()->pathHint).toLower());
    }
    if (basenames.isEmpty())
        return steps;
    QList<AiStatusStep> out;
    for (const auto &step : steps) {
        if (!statusStepDuplicatesFileDiff(step.label, basenames))
            out.append(step);
    }
    return out;
}

QString AiChatDisplayHelper::_streamingStatusLabel(const QList<AiStatusStep> &steps, bool isStreaming)
{
    if (!isStreaming)
        return QString();
    // Searched from the end, so the last active step wins when the early return of
    // _reconcileStatusWithActivities has left several marked.
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        if (it->isActive)
            return it->label;
    }
    return QString();
}

QList<AiStatusStep> AiChatDisplayHelper::_resolveStatusSteps(const AiActivityItemList &activities, bool isStreaming,
                                                             const QString &projectTypeId, const QString &text)
{
    QList<AiStatusStep> steps;
    StatusLineReadings readings;
    for (const auto &block : AiMarkupFence::closedBlocks(text, kStatusTags))
        steps.append(_parseStatusLines(block.body(text), projectTypeId, &readings));
    if (isStreaming) {
        // The first status opener, read to the end and cut before the next
        // fence line; a closed first block is read again and merged below.
        if (const auto first = AiMarkupFence::firstBlock(text, kStatusTags)) {
            const QString rest = text.mid(first->bodyStart);
            steps.append(_parseStatusLines(AiMarkupFence::cutOpenBody(rest), projectTypeId, &readings));
        }
    }
    // Status activities are appended after the text blocks, so on equal labels _dedupeStatusSteps
    // lets the activity's state win.
    for (const auto &item : activities) {
        if (const auto &status = item->status()) {
            const QString label = AiTodoVerifyLabelHelper::normalize(status->label, projectTypeId);
            steps.append({label, status->isActive, status->isDone, false});
        }
    }
    // The order matters. Merging first means that each label is judged once, with its latest
    // state; the proofs then run over the full list, and hiding comes last, so a hidden step has
    // still taken part in choosing the active one.
    steps = _dedupeStatusSteps(steps);
    steps = _reconcileStatusWithActivities(steps, activities, _editedPathsFromResponse(text), isStreaming);
    return _hideFileDiffDuplicateStatusSteps(steps, activities);
}

} // namespace orvane
