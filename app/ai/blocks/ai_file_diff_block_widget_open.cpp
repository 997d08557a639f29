// A click on the file diff card's header opens the file in the IDE: as an
// AI diff review of the change when there is one to show, else as a plain
// editor tab. A file that is gone opens as a review of the card's own text
// against nothing; with no text at all the IDE says the file is missing.

#include "app/ai/blocks/ai_file_diff_block_widget.h"

#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_file_diff_project_files.h"

#include <QPointer>

namespace orvane {
namespace {

bool fileDiffOpenHasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

bool fileDiffOpenHasKey(const DiffBaselineMap &map, const QString &key)
{
    for (const auto &[existing, text] : map) {
        if (existing == key)
            return true;
    }
    return false;
}

qint64 fileDiffOpenChanged(const TextDiffResult &diff) { return diff.additions + diff.deletions; }

} // namespace

QCoro::Task<void> AiFileDiffBlockWidget::_openFile()
{
    QPointer<AiFileDiffBlockWidget> self(this);
    AiFileDiffActivity card = _activity();
    const std::optional<QString> root = _projectRoot();
    std::optional<QString> path = _confinedEditorPath(root, card.pathHint);
    _ide().revealDev();
    if (path)
        _ide().revealPathInExplorer(*path);
    // Read only through the confining hooks; an empty file counts as none.
    const auto readProjectFile = [&root](const std::optional<QString> &at) -> std::optional<QString> {
        if (!root || !at || !AiFileDiffProjectFiles::fileExists(*root, *at))
            return std::nullopt;
        std::optional<QString> text = AiFileDiffProjectFiles::readFileSync(*root, *at);
        return fileDiffOpenHasText(text) ? text : std::nullopt;
    };
    std::optional<QString> fileText = readProjectFile(path);

    // A path out of the project is not looked for elsewhere either: it is
    // missing.
    if (!fileText && path) {
        _ide().clearDiffReview(*path);
        _ide().clearAiDiffReviewDisplayPair(*path);
        _ide().clearOpenFileContentSeed(*path);
        if (root) {
            auto recovery = _recoverPathOnWorker(*root, card.pathHint);
            const std::optional<QString> recovered = co_await std::move(recovery);
            if (!self)
                co_return;
            if (recovered && !recovered->isEmpty()) {
                if (const auto usable = _confinedEditorPath(root, *recovered)) {
                    path = usable;
                    fileText = readProjectFile(path);
                }
            }
        }
    }
    AiIdePort &ide = _ide();
    if (!fileText) {
        const std::optional<QString> text =
            path ? _preferredNewTextForOpen(card, std::nullopt, *path, QString()) : std::nullopt;
        if (!path || !text) {
            ide.showMissingFileNotice(this, path.value_or(card.pathHint));
            co_return;
        }
        ide.seedOpenFileContent(*text, *path);
        ide.setAiDiffBaseline(*path, QString());
        qint64 count = card.additions + card.deletions;
        if (count < 1)
            count = AiCursorFileDiffHelper::lineCount(*text);
        ide.setAiDiffReviewDisplayPair(int(count), *text, QString(), *path);
        ide.openDiffReview(*path);
        co_return;
    }

    const QString at = *path;
    const bool hasChanges = card.additions > 0 || card.deletions > 0 || card.isNewFile || !card.previewLines.isEmpty()
                            || fileDiffOpenHasText(card.diffString) || ide.hasPendingAiDiffReview(at);
    if (hasChanges) {
        DiffBaselineMap baselines = _gatherBaselines(true);
        const bool usefulPreview =
            !card.previewLines.isEmpty() && (card.additions > 0 || card.deletions > 0 || card.isNewFile);
        if (root
            && (!DiffBaselineHelper::isUsableBaselineText(card.oldContent) || !usefulPreview
                || !fileDiffOpenHasText(card.newContent))) {
            AiFileDiffActivity repathed = card;
            repathed.pathHint = at;
            // The file was just read at this path, so the rebuild needs no
            // walk of the disk to find it.
            card = AiCursorFileDiffHelper::enrichFromWorkspace(repathed, false, baselines, root,
                                                               ide.syncedCleanContentForPath(at));
        }
        const QString overlay = _assistant().contentForPath(at);
        const std::optional<QString> clean = ide.syncedCleanContentForPath(at);
        // Once the agent's edit is pulled, the clean copy is the file as it
        // is now: as a baseline it would hide the very change under review.
        if (fileDiffOpenHasText(clean) && *clean != *fileText) {
            _putBaseline(baselines, at, *clean);
            if (!fileDiffOpenHasKey(baselines, card.pathHint))
                baselines.append({card.pathHint, *clean});
        }
        QString before;
        const std::optional<QString> ideBaseline = ide.aiDiffBaselineForPath(at);
        // The session keeps an empty text from before the agent's edit for a
        // file the agent created; texts gathered since (a later turn's text
        // from before its own write) may be that file as this card's turn
        // left it.
        const bool createdByAgent = ideBaseline && ideBaseline->isEmpty();
        if (ideBaseline)
            before = *ideBaseline;
        else if (card.oldContent)
            before = *card.oldContent;
        else
            before = clean.value_or(QString());
        QString after = !fileText->isEmpty() ? *fileText : !overlay.isEmpty() ? overlay : card.newContent.value_or(QString());

        const auto repaired =
            AiCursorFileDiffHelper::repairInflatedReviewPair(card, baselines, root, after, before, at, clean);
        before = repaired.second;
        if (repaired.first.isEmpty())
            after = _preferredNewTextForOpen(card, fileText, at, before).value_or(*fileText);
        else
            after = repaired.first;
        if (card.isNewFile && card.deletions == 0 && !after.isEmpty() && !DiffBaselineHelper::isUsableBaselineText(before)
            && !DiffBaselineHelper::isUsableBaselineText(clean))
            before = QString();

        TextDiffResult diff = TextDiffHelper::computeFull(after, before);
        if (fileDiffOpenChanged(diff) == 0 && card.deletions == 0 && !after.isEmpty()) {
            if (DiffBaselineHelper::isUsableBaselineText(clean) && *clean != after) {
                diff = TextDiffHelper::computeFull(after, *clean);
                before = *clean;
            } else if (card.isNewFile || createdByAgent) {
                diff = TextDiffHelper::computeFull(after, QString());
                before = QString();
            }
        }
        if (fileDiffOpenChanged(diff) > 0 || before != after) {
            ide.setAiDiffBaseline(at, before);
            ide.clearOpenFileContentSeed(at);
            const std::optional<QString> edited = ide.editedContentForPath(at);
            if (edited && (*edited == after || edited->trimmed() == after.trimmed()))
                ide.clearPendingDiskSave(at);
            if (!after.isEmpty()) {
                qint64 count = fileDiffOpenChanged(diff);
                if (count < 1)
                    count = card.additions + card.deletions;
                ide.setAiDiffReviewDisplayPair(int(count), after, before, at);
            }
            ide.openDiffReview(at);
            co_return;
        }
        ide.dismissAiDiff(at);
    }
    ide.clearDiffReview(at);
    ide.clearAiDiffReviewDisplayPair(at);
    ide.clearOpenFileContentSeed(at);
    ide.openFile(at);
}

std::optional<QString> AiFileDiffBlockWidget::_preferredNewTextForOpen(const AiFileDiffActivity &card,
                                                                      const std::optional<QString> &fileText,
                                                                      const QString &path, const QString &beforeText)
{
    const qint64 n = card.additions + card.deletions;
    if (DiffBaselineHelper::isUsableBaselineText(beforeText) && n > 0 && fileDiffOpenHasText(card.newContent)) {
        const qint64 a = fileDiffOpenChanged(TextDiffHelper::computeFull(*card.newContent, beforeText));
        if (a > 0 && n + 4 >= a)
            return card.newContent;
        // The file on disk strays far from the card's counts: the card's text
        // is the change the agent made.
        if (fileText && fileDiffOpenChanged(TextDiffHelper::computeFull(*fileText, beforeText)) > n + 12 && n + 4 >= a)
            return card.newContent;
    }
    std::optional<QString> longest;
    const QList<std::optional<QString>> candidates{card.newContent, _assistant().contentForPath(path), fileText};
    for (const std::optional<QString> &candidate : candidates) {
        if (fileDiffOpenHasText(candidate) && (!longest || candidate->size() > longest->size()))
            longest = candidate;
    }
    return longest;
}

} // namespace orvane
