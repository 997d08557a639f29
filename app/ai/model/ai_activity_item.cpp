/*
 * Builds the entries of the work log and converts diff line types to and from their wire names.
 * Each factory moves its payload into a fresh item, sets the matching kind and only then computes
 * the seal id, because the id builder switches on the kind and dereferences the payload that
 * belongs to it. The item leaves as a pointer to const, so the stored id keeps matching the
 * payload.
 */
#include "app/ai/model/ai_activity_item.h"

#include <algorithm>

namespace orvane {

AiExploreActivity AiExploreActivity::withDuration(qint64 ms) const
{
    AiExploreActivity copy = *this;
    copy.durationMs = ms;
    return copy;
}

QString toWire(AiDiffLineType type)
{
    switch (type) {
    case AiDiffLineType::add:
        return QStringLiteral("add");
    case AiDiffLineType::remove:
        return QStringLiteral("remove");
    case AiDiffLineType::context:
        break;
    }
    return QStringLiteral("context");
}

// The match is exact and case-sensitive. An unknown name gives no value instead of passing for a
// context line.
std::optional<AiDiffLineType> diffLineTypeFromWire(const QString &wire)
{
    if (wire == QLatin1String("context"))
        return AiDiffLineType::context;
    if (wire == QLatin1String("add"))
        return AiDiffLineType::add;
    if (wire == QLatin1String("remove"))
        return AiDiffLineType::remove;
    return std::nullopt;
}

AiActivityItemPtr AiActivityItem::ofExplore(AiExploreActivity explore)
{
    auto item = std::make_shared<AiActivityItem>();
    item->_explore = std::move(explore);
    item->_kind = AiActivityKind::explore;
    item->_sealId = item->buildSealId();
    return item;
}

AiActivityItemPtr AiActivityItem::ofFileDiff(AiFileDiffActivity fileDiff)
{
    auto item = std::make_shared<AiActivityItem>();
    item->_fileDiff = std::move(fileDiff);
    item->_kind = AiActivityKind::fileDiff;
    item->_sealId = item->buildSealId();
    return item;
}

AiActivityItemPtr AiActivityItem::ofCommand(AiCommandActivity command)
{
    auto item = std::make_shared<AiActivityItem>();
    item->_command = std::move(command);
    item->_kind = AiActivityKind::command;
    item->_sealId = item->buildSealId();
    return item;
}

AiActivityItemPtr AiActivityItem::ofStatus(AiStatusActivity status)
{
    auto item = std::make_shared<AiActivityItem>();
    item->_status = std::move(status);
    item->_kind = AiActivityKind::status;
    item->_sealId = item->buildSealId();
    return item;
}

QString AiActivityItem::buildSealId() const
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    switch (_kind) {
    case AiActivityKind::explore: {
        // A missing or blank target falls back to the label: target "  " with label "Read" gives
        // "explore:Read".
        const QString target = _explore->target.value_or(QString()).trimmed();
        return QStringLiteral("explore:") + (target.isEmpty() ? _explore->label : target);
    }
    case AiActivityKind::fileDiff: {
        const auto &d = *_fileDiff;
        // Asked on every refresh of a live reply: a trimmed copy of a whole
        // file's text for a yes or no would cost more than the rest.
        const bool hasNew = d.newContent
            && std::any_of(d.newContent->cbegin(), d.newContent->cend(), [](QChar c) { return !c.isSpace(); });
        // The flags change the id when counts, preview lines or visible text first appear, not as
        // they grow. Path "a.cpp" with 3 additions and nothing else gives
        // "file:a.cpp:truefalsefalse", and so it does with 4.
        return QStringLiteral("file:") + d.pathHint + QLatin1Char(':')
            + flag(d.additions > 0 || d.deletions > 0) + flag(!d.previewLines.isEmpty()) + flag(hasNew);
    }
    case AiActivityKind::command: {
        // Commands without an id are told apart by title alone, so two with the same title share a
        // seal id.
        const QString id = _command->id.trimmed();
        return QStringLiteral("cmd:") + (id.isEmpty() ? _command->title : id);
    }
    case AiActivityKind::status:
        return QStringLiteral("status:") + _status->label;
    case AiActivityKind::codeReference:
        break;
    }
    return QStringLiteral("code:");
}

} // namespace orvane
