#include "app/ai/controller/ai_assistant_composer.h"

#include "app/ai/composer/ai_composer_context_history.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/remote/chat_attachment_helper.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace orvane {

namespace {

const QString kDropNothingUsable = QStringLiteral("Could not add the dropped item(s).");
const QString kDropNoAttachableFile =
    QStringLiteral("Could not attach the dropped file(s). Check size (max 10 MB) and try again.");
const QString kWholeProjectInstruction = QStringLiteral("Use the full project as context when responding.");
const QString kWholeProjectSlashId = QStringLiteral("project:all");

QString composerDraftWithTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

AiComposerContextChip composerDraftFileChip(const QString &path)
{
    return AiComposerContextChip::fromExplorer(
        AiComposerSlashCategory::files,
        QStringLiteral("Use `") + path + QStringLiteral("` as context when responding."), path);
}

AiComposerContextChip composerDraftFolderChip(const QString &path)
{
    const QString folder = composerDraftWithTrailingSlash(path);
    return AiComposerContextChip::fromExplorer(
        AiComposerSlashCategory::folders,
        QStringLiteral("Use all files under `") + folder + QStringLiteral("` as context when responding."), folder);
}

AiComposerContextChip composerDraftProjectChip()
{
    return AiComposerContextChip::fromExplorer(AiComposerSlashCategory::project, kWholeProjectInstruction, QString(),
                                               kWholeProjectSlashId);
}

// The file as it is on disk now: a picked record may be older than the file.
qint64 composerDraftFileSize(const ChatPickedFile &file)
{
    const QFileInfo info(file.path);
    return info.isFile() ? info.size() : file.sizeBytes;
}

} // namespace

// ---- The composer text -------------------------------------------------------------------------

void AiAssistantComposer::setPromptText(const QString &text, bool notify)
{
    // The composer still shows the chat being left until the frame is drawn.
    if (m_chat._suppressPromptTextSync)
        return;
    const QString compacted = AiComposerMentionFormatter::compactMentionText(text);
    if (compacted == _promptText) {
        _persistLiveComposerDraftToSelectedChat();
        return;
    }
    _promptText = compacted;
    _persistLiveComposerDraftToSelectedChat();
    if (notify) {
        _promptDraftNotifyTimer.cancel();
        _promptDraftNotifyTimer = TimerHandle();
        m_core._notifyUiImmediate();
    } else {
        // Keystrokes do not redraw the panel; the usage chip follows once
        // typing pauses.
        _schedulePromptDraftNotify();
    }
}

void AiAssistantComposer::_schedulePromptDraftNotify()
{
    _promptDraftNotifyTimer.cancel();
    _promptDraftNotifyTimer =
        Clock::instance().singleShot(kPromptDraftNotifyDelayMs, m_core.timerContext(), [this] {
            _promptDraftNotifyTimer = TimerHandle();
            spawn(m_toolsCore._refreshUsageChipSnapshotAsync(false),
                  QStringLiteral("ControllerAiAssistant._schedulePromptDraftNotify"));
        });
}

void AiAssistantComposer::_requestComposerFocus()
{
    ++_composerFocusRequest;
    m_core._notifyUi();
}

// ---- Drafts per chat ---------------------------------------------------------------------------

void AiAssistantComposer::_persistLiveComposerDraftToSelectedChat()
{
    const AiAssistantChat &chat = m_chat;
    const QString selected = chat.selectedChatId().value_or(QString());
    // During an edit the composer holds the edited prompt; the chat's own
    // draft was set aside and comes back when the edit is cancelled.
    if (selected.isEmpty() || m_promptQueue->isEditingQueuedPrompt() || _editingUserMessageId)
        return;
    _composerDrafts.save(selected, _promptText, _composerContextChips, _pendingAttachments);
}

void AiAssistantComposer::_stashComposerDraftForChat(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    _composerDrafts.save(chatId, _promptText, _composerContextChips, _pendingAttachments);
}

void AiAssistantComposer::_applyComposerDraftForChat(const QString &chatId)
{
    const AiComposerDraft draft = _composerDrafts.load(chatId);
    _promptText = draft.text;
    _composerContextChips = draft.contextChips;
    _composerContextChipsView.reset();
    _pendingAttachments = draft.pendingAttachments;
    _invalidatePendingAttachmentsView();
}

void AiAssistantComposer::_applyReturnedComposerDraft(const QString &chatId,
                                                       const std::optional<AiComposerDraft> &draft)
{
    if (chatId.isEmpty() || m_chat.selectedChatId() != chatId)
        return;
    if (!draft) {
        _clearLiveComposerDraft();
        _composerDrafts.clear(chatId);
        return;
    }
    _promptText = draft->text;
    _composerContextChips = draft->contextChips;
    _composerContextChipsView.reset();
    _setComposerPendingAttachments(draft->pendingAttachments);
    _composerDrafts.save(chatId, draft->text, draft->contextChips, draft->pendingAttachments);
}

void AiAssistantComposer::_setComposerPendingAttachments(const QList<ChatPendingAttachmentModel> &attachments)
{
    _invalidatePendingAttachmentsView();
    _pendingAttachments = attachments;
    _persistLiveComposerDraftToSelectedChat();
}

void AiAssistantComposer::_clearLiveComposerDraft()
{
    _promptText.clear();
    _composerContextChips.clear();
    _composerContextChipsView.reset();
    _pendingAttachments.clear();
    _invalidatePendingAttachmentsView();
}

void AiAssistantComposer::_clearComposerDraftForChat(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    _composerDrafts.clear(chatId);
    if (m_chat.selectedChatId() == chatId)
        _clearLiveComposerDraft();
}

void AiAssistantComposer::_carryLiveComposerDraftToChat(const QString &chatId)
{
    if (chatId.isEmpty() || _snapshotLiveComposerDraft().isEmpty())
        return;
    _composerDrafts.save(chatId, _promptText, _composerContextChips, _pendingAttachments);
}

AiComposerDraft AiAssistantComposer::_snapshotLiveComposerDraft() const
{
    return AiComposerDraft{_promptText, _composerContextChips, _pendingAttachments};
}

void AiAssistantComposer::_restoreComposerFromDraft(const QList<ChatPendingAttachmentModel> &attachments,
                                                     const QString &text)
{
    _setComposerPendingAttachments(attachments);
    setPromptText(text);
    _requestComposerFocus();
}

void AiAssistantComposer::repairStashedComposerPrompt(const QString &chatId, const QString &text)
{
    if (chatId.isEmpty())
        return;
    const AiComposerDraft draft = _composerDrafts.load(chatId);
    _composerDrafts.save(chatId, AiComposerMentionFormatter::compactMentionText(text), draft.contextChips,
                         draft.pendingAttachments);
}

// ---- Context chips -------------------------------------------------------------------------

QList<AiComposerContextChip> AiAssistantComposer::composerContextChips()
{
    if (!_composerContextChipsView)
        _composerContextChipsView = _composerContextChips;
    return *_composerContextChipsView;
}

void AiAssistantComposer::_addComposerContextChip(const AiComposerContextChip &chip)
{
    const QString key = chip.dedupeKey();
    const bool known = std::any_of(_composerContextChips.cbegin(), _composerContextChips.cend(),
                                   [&key](const AiComposerContextChip &held) { return held.dedupeKey() == key; });
    if (known)
        return;
    _composerContextChipsView.reset();
    _composerContextChips.append(chip);
}

void AiAssistantComposer::removeComposerContextChip(const QString &chipId)
{
    _composerContextChipsView.reset();
    const qsizetype removed =
        _composerContextChips.removeIf([&chipId](const AiComposerContextChip &chip) { return chip.id == chipId; });
    if (removed > 0)
        m_core._notifyUi();
}

void AiAssistantComposer::applyComposerSlashSelection(const AiComposerSlashItem &item, int start, int end)
{
    const qsizetype length = _promptText.size();
    const qsizetype from = std::clamp<qsizetype>(start, 0, length);
    const qsizetype to = std::clamp<qsizetype>(end, from, length);
    const QString before = _promptText.left(from);
    const QString after = _promptText.mid(to);
    if (item.category == AiComposerSlashCategory::commands) {
        _promptText = before + item.insertText.value_or(QString()) + after;
    } else {
        static const QRegularExpression runsOfBlanks(QStringLiteral("[ \\t]{2,}"));
        static const QRegularExpression leadingSpace(QStringLiteral("^\\s+"));
        QString text = before + after;
        text.replace(runsOfBlanks, QStringLiteral(" "));
        text.remove(leadingSpace);
        _promptText = text;
        _addComposerContextChip(AiComposerContextChip::fromSlashItem(item));
    }
    // Commands are not context: the history leaves them out by itself.
    AiComposerContextHistory::instance().recordPick(item, m_core._composerProjectRoot());
    m_core._notifyUi();
}

void AiAssistantComposer::addExplorerTargetToPrompt(ProjectExplorerTargetKind kind, const QString &path)
{
    switch (kind) {
    case ProjectExplorerTargetKind::file: _addComposerContextChip(composerDraftFileChip(path)); break;
    case ProjectExplorerTargetKind::folder: _addComposerContextChip(composerDraftFolderChip(path)); break;
    case ProjectExplorerTargetKind::root: _addComposerContextChip(composerDraftProjectChip()); break;
    }
    m_core._notifyUi();
}

// ---- Attachments ---------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantComposer::attachDroppedPaths(QStringList paths)
{
    if (paths.isEmpty())
        co_return std::nullopt;
    bool usable = false;
    bool wholeProject = false;
    QList<std::pair<bool, QString>> inside;
    QStringList outsideFiles;
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        const bool isFolder = info.isDir();
        if (!isFolder && !info.isFile())
            continue;
        usable = true;
        const std::optional<QString> relative = m_core._projectRelativePath(path);
        if (!relative) {
            if (isFolder) {
                QString folder = path;
                folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
                _addComposerContextChip(composerDraftFolderChip(folder));
            } else {
                outsideFiles.append(path);
            }
        } else if (relative->isEmpty()) {
            wholeProject = true;
        } else {
            inside.append({isFolder, *relative});
        }
    }
    if (wholeProject)
        _addComposerContextChip(composerDraftProjectChip());
    for (const auto &[isFolder, relative] : inside) {
        QString path = relative;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        _addComposerContextChip(isFolder ? composerDraftFolderChip(path) : composerDraftFileChip(path));
    }
    if (!usable)
        co_return kDropNothingUsable;
    if (outsideFiles.isEmpty()) {
        m_core._notifyUi();
        co_return std::nullopt;
    }
    const QList<ChatPickedFile> picked = ChatAttachmentHelper::pickedFilesFromPaths(outsideFiles);
    if (picked.isEmpty()) {
        // Chips added above still show.
        m_core._notifyUi();
        co_return kDropNoAttachableFile;
    }
    QCoro::Task<std::optional<QString>> attaching = attachPickedFiles(picked);
    co_return co_await std::move(attaching);
}

QCoro::Task<std::optional<QString>> AiAssistantComposer::attachPickedFiles(QList<ChatPickedFile> files)
{
    co_return _attachPickedFilesWithin(files, AppConstant::maxAttachmentsPerMessage);
}

std::optional<QString> AiAssistantComposer::_attachPickedFilesWithin(const QList<ChatPickedFile> &files,
                                                                      qint64 limit)
{
    // Attachments are read whole into memory when sent.
    QList<ChatPickedFile> fitting;
    for (const ChatPickedFile &file : files) {
        const QFileInfo info(file.path);
        if (info.isFile() && info.isReadable() && composerDraftFileSize(file) <= kMaxAttachmentBytes)
            fitting.append(file);
    }
    if (!files.isEmpty() && fitting.isEmpty())
        return kDropNoAttachableFile;

    const bool limited = AppConstant::attachmentLimitApplies(limit);
    if (limited && _pendingAttachments.size() >= limit)
        return AppConstant::attachmentLimitText(limit);
    const qint64 room = limited ? limit - _pendingAttachments.size() : qint64(fitting.size());
    const qsizetype count = qsizetype(std::min<qint64>(room, fitting.size()));
    _invalidatePendingAttachmentsView();
    for (qsizetype i = 0; i < count; ++i) {
        const ChatPickedFile &file = fitting.at(i);
        _pendingAttachments.append(ChatPendingAttachmentModel{QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                              file.name, file.mimeType, composerDraftFileSize(file),
                                                              file.path});
    }
    _persistLiveComposerDraftToSelectedChat();
    m_core._notifyUi();
    if (count == fitting.size())
        return std::nullopt;
    return QStringLiteral("Only ") + QString::number(room) + QStringLiteral(" more file(s) could be added (limit ")
           + QString::number(limit) + QStringLiteral(").");
}

QCoro::Task<std::optional<QString>> AiAssistantComposer::pickAndAttachFiles()
{
    QCoro::Task<QList<ChatPickedFile>> picking = ChatAttachmentHelper::pickFiles();
    const QList<ChatPickedFile> picked = co_await std::move(picking);
    if (picked.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> attaching = attachPickedFiles(picked);
    co_return co_await std::move(attaching);
}

void AiAssistantComposer::removePendingAttachment(const QString &attachmentId)
{
    const auto found =
        std::find_if(_pendingAttachments.cbegin(), _pendingAttachments.cend(),
                     [&attachmentId](const ChatPendingAttachmentModel &held) { return held.id == attachmentId; });
    if (found == _pendingAttachments.cend())
        return;
    _invalidatePendingAttachmentsView();
    _pendingAttachments.erase(found);
    _persistLiveComposerDraftToSelectedChat();
    m_core._notifyUi();
}

} // namespace orvane
