/*
 * Replaces the services behind a diff review with in-memory maps, settable answers and call
 * records. A test fills the public fields, runs the review, then compares the maps and records
 * with what it expects. The coroutines never suspend, so each has its result as soon as it runs.
 * Writing to the maps directly is silent; only setAssistant also notifies listeners.
 */
#pragma once

#include "app/core/change_notifier.h"
#include "app/ide/diff/editor_diff_review_services.h"

#include <QMap>
#include <QSet>
#include <QStringList>

namespace orvane::test {

// The assistant, the project's files and the user, as a review sees them:
// files live in `disk`; every write, delete and question is recorded.
class FakeEditorDiffReviewServices : public EditorDiffReviewServices {
public:
    QString assistantContentForPath(const QString &path) const override { return assistant.value(path); }
    bool assistantIsStreaming() const override { return streaming; }
    bool aiCreatedFile(const QString &path) const override { return created.contains(path); }
    // Changes the assistant's copy and records the path, but notifies nobody, unlike setAssistant.
    void updateFileContentLocal(const QString &content, const QString &path) override
    {
        assistant.insert(path, content);
        updates.append(path);
    }
    ChangeNotifier *assistantChanges() const override { return &notifier; }
    bool projectIsOpen() const override { return projectOpen; }
    std::optional<QString> readFileSync(const QString &, const QString &path) const override
    {
        // A missing file gives no value while an empty one gives an empty string, so the review
        // can tell them apart.
        if (!disk.contains(path))
            return std::nullopt;
        return disk.value(path);
    }
    QCoro::Task<bool> writeFile(QString, QString path, QString content) override
    {
        // Recorded before the failure check, so a refused write still shows in writes while disk
        // keeps its old text.
        writes.append(path);
        if (failing.contains(path))
            co_return false;
        disk.insert(path, content);
        co_return true;
    }
    QCoro::Task<bool> deleteFile(QString, QString path) override
    {
        deletes.append(path);
        if (failing.contains(path))
            co_return false;
        // Removing a path that is not on disk does nothing and still reports success.
        disk.remove(path);
        co_return true;
    }
    void invalidateDiskListing(const std::optional<QString> &) override { ++listingInvalidations; }
    QCoro::Task<void> refreshVersionHistory() override
    {
        ++historyRefreshes;
        co_return;
    }
    QCoro::Task<bool> confirmDiscardManualEdits(QStringList paths) override
    {
        // One entry per question, so a test can check both how often the user was asked and which
        // paths were named together.
        questions.append(paths);
        co_return confirmAnswer;
    }

    // Everything back as constructed (the notifier stays).
    void reset()
    {
        disk.clear();
        assistant.clear();
        created.clear();
        failing.clear();
        streaming = false;
        projectOpen = true;
        confirmAnswer = true;
        writes.clear();
        deletes.clear();
        updates.clear();
        questions.clear();
        listingInvalidations = 0;
        historyRefreshes = 0;
    }

    // The assistant's copy changed: the review hears of it.
    void setAssistant(const QString &path, const QString &text)
    {
        assistant.insert(path, text);
        notifier.notifyListeners();
    }

    QMap<QString, QString> disk;
    QMap<QString, QString> assistant;
    QSet<QString> created;
    // Paths listed here make both writeFile and deleteFile report false.
    QSet<QString> failing;
    bool streaming = false;
    bool projectOpen = true;
    bool confirmAnswer = true;
    QStringList writes;
    QStringList deletes;
    QStringList updates;
    QList<QStringList> questions;
    int listingInvalidations = 0;
    int historyRefreshes = 0;
    // Mutable because the const assistantChanges hands out a non-const pointer to it.
    mutable ChangeNotifier notifier;
};

} // namespace orvane::test
