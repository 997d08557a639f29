/*
 * Stores recent context picks and pinned project ids as two lists in a key-value box, and turns
 * stored picks back into menu items. Each change is a read, an edit in memory and a write of the
 * whole list under its key. The readers skip elements they can't use, so damaged data shortens a
 * list instead of failing, and the next write drops those elements for good.
 */
#include "app/ai/composer/ai_composer_context_history.h"

#include "app/ai/composer/ai_composer_store_values.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"
#include "app/platform/project_files.h"
#include "app/platform/project_disk_sync_helper.h"

namespace orvane {
namespace {

// The project-relative form of a picked path, as the catalogue lists it.
QString historyPathFor(const QString &path, const std::optional<QString> &projectRoot)
{
    // A path that can't be resolved against the project is still normalised, so two picks of it
    // can be compared as text.
    if (const std::optional<QString> relative = appContainer().port<ProjectFiles>().resolveProjectRelativePath(path, projectRoot, {}))
        return *relative;
    return ProjectDiskSyncHelper::normalizePath(path);
}

void putHistoryFieldIfSet(QVariantMap &map, const char *key, const std::optional<QString> &value)
{
    // An unset optional leaves its key out, and fromJson reads a missing key as unset again.
    if (value)
        map.insert(QLatin1String(key), *value);
}

} // namespace

std::optional<AiComposerContextHistoryEntry> AiComposerContextHistoryEntry::fromJson(const QVariant &value)
{
    if (!AiComposerStoreValues::isMap(value))
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const std::optional<QString> id = AiComposerStoreValues::textForm(map.value(QStringLiteral("id")));
    const std::optional<QString> label = AiComposerStoreValues::textForm(map.value(QStringLiteral("label")));
    const std::optional<QString> insertText = AiComposerStoreValues::textForm(map.value(QStringLiteral("insertText")));
    // The three required fields are checked before they are dereferenced below; project and path
    // may stay unset.
    if (!id || !label || !insertText)
        return std::nullopt;
    return AiComposerContextHistoryEntry{*id,
                                         *label,
                                         *insertText,
                                         AiComposerStoreValues::textForm(map.value(QStringLiteral("projectId"))),
                                         AiComposerStoreValues::textForm(map.value(QStringLiteral("projectName"))),
                                         AiComposerStoreValues::textForm(map.value(QStringLiteral("path")))};
}

QVariantMap AiComposerContextHistoryEntry::toJson() const
{
    QVariantMap map{{QStringLiteral("id"), id}, {QStringLiteral("label"), label}, {QStringLiteral("insertText"), insertText}};
    putHistoryFieldIfSet(map, "projectId", projectId);
    putHistoryFieldIfSet(map, "projectName", projectName);
    putHistoryFieldIfSet(map, "path", path);
    return map;
}

AiComposerSlashItem AiComposerContextHistoryEntry::toSlashItem() const
{
    AiComposerSlashItem item;
    // The prefix keeps a recent row's id apart from that of the catalogue row it was picked from.
    item.id = QStringLiteral("recent:") + id;
    item.category = AiComposerSlashCategory::recent;
    item.label = label;
    item.insertText = insertText;
    item.projectId = projectId;
    item.projectName = projectName;
    item.path = path;
    // Project name and path become keywords; an unset one adds an empty string, so the list has
    // two elements in either case.
    item.keywords = QStringList{projectName.value_or(QString()), path.value_or(QString())};
    return item;
}

AiComposerContextHistory::AiComposerContextHistory(GetStorageHelper &storage) : m_storage(storage) {}

AiComposerContextHistory &AiComposerContextHistory::instance()
{
    static AiComposerContextHistory history(GetStorageHelper::instance());
    return history;
}

KeyValueBox *AiComposerContextHistory::_storageOrNull() const { return AiComposerStoreValues::openBox(m_storage); }

// Puts the pick first and copies the older entries behind it in their stored order, leaving out
// those that stand for the same thing. Picking an item again therefore moves it to the front
// instead of listing it twice.
void AiComposerContextHistory::recordPick(const AiComposerSlashItem &item, const std::optional<QString> &projectRoot)
{
    // Commands are not context and are not remembered. The blank test also covers an unset
    // insertText, which the dereference further down relies on.
    if (item.category == AiComposerSlashCategory::commands || item.insertText.value_or(QString()).trimmed().isEmpty())
        return;
    KeyValueBox *box = _storageOrNull();
    if (!box)
        return;
    // Stays unset for items without a path, which turns off the path comparison in the loop.
    std::optional<QString> path;
    if (item.path)
        path = historyPathFor(*item.path, projectRoot);
    const AiComposerContextHistoryEntry entry{item.id,        item.label, *item.insertText, item.projectId,
                                              item.projectName, path};
    QVariantList stored{entry.toJson()};
    for (const AiComposerContextHistoryEntry &old : recentEntries()) {
        // The new pick counts towards the limit, so at most 11 older entries follow it. With 12
        // stored and no duplicate among them, the last and oldest one falls off.
        if (stored.size() >= maxRecent)
            break;
        // Either match is enough: the same id, or the same text to insert under another id.
        if (old.id == entry.id || old.insertText == entry.insertText)
            continue;
        // The old path goes through the same conversion with the current project root, so both
        // sides have one form even if the stored one was written differently. Empty paths are left
        // out, as they would say nothing about identity.
        if (path && old.path && !old.path->isEmpty() && historyPathFor(*old.path, projectRoot) == *path)
            continue;
        stored.append(old.toJson());
    }
    AiComposerStoreValues::writeQuietly(*box, recentKey, stored, "AiComposerContextHistory.recordPick");
}

QList<AiComposerContextHistoryEntry> AiComposerContextHistory::recentEntries() const
{
    QList<AiComposerContextHistoryEntry> entries;
    const KeyValueBox *box = _storageOrNull();
    if (!box)
        return entries;
    const QVariant value = box->read(recentKey);
    // A key that was never written, or that holds something other than a list, reads as no
    // entries.
    if (!AiComposerStoreValues::isList(value))
        return entries;
    for (const QVariant &element : value.toList()) {
        if (std::optional<AiComposerContextHistoryEntry> entry = AiComposerContextHistoryEntry::fromJson(element))
            entries.append(*entry);
    }
    return entries;
}

QStringList AiComposerContextHistory::pinnedProjectIds() const
{
    QStringList ids;
    const KeyValueBox *box = _storageOrNull();
    if (!box)
        return ids;
    const QVariant value = box->read(pinnedKey);
    if (!AiComposerStoreValues::isList(value))
        return ids;
    for (const QVariant &element : value.toList()) {
        // Elements without a text form become empty strings here and are skipped together with
        // stored empty ones.
        const QString id = AiComposerStoreValues::textForm(element).value_or(QString());
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

void AiComposerContextHistory::togglePinnedProject(const QString &projectId)
{
    KeyValueBox *box = _storageOrNull();
    if (!box)
        return;
    QStringList ids = pinnedProjectIds();
    // Unpinning removes every copy of the id, so a stored duplicate can't keep the project pinned.
    // A new pin goes to the end, which keeps the list in the order of pinning.
    if (ids.contains(projectId))
        ids.removeAll(projectId);
    else
        ids.append(projectId);
    AiComposerStoreValues::writeQuietly(*box, pinnedKey, QVariant(QVariantList(ids.cbegin(), ids.cend())), "AiComposerContextHistory.togglePinnedProject");
}

} // namespace orvane
