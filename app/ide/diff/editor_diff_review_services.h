#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class ChangeNotifier;

// What a diff review needs beyond the IDE session: the assistant's view of
// the file, the project's files and the questions it asks the user. The
// program binds it to the assistant, the project and the dialogs; tests
// give fakes.
class EditorDiffReviewServices {
public:
    virtual ~EditorDiffReviewServices() = default;

    // The assistant's in-memory text of the path; empty when it holds none.
    virtual QString assistantContentForPath(const QString &path) const = 0;
    // The assistant's visible turn is streaming.
    virtual bool assistantIsStreaming() const = 0;
    // The assistant's activity says its turn created the file.
    virtual bool aiCreatedFile(const QString &path) const = 0;
    // The file's text is now `content` as far as the assistant knows.
    virtual void updateFileContentLocal(const QString &content, const QString &path) = 0;
    // Tells of changes of the three above; may be null.
    virtual ChangeNotifier *assistantChanges() const = 0;

    // A project is open in the project controller.
    virtual bool projectIsOpen() const = 0;
    // Each path is project-relative and from outside; every answer is none
    // or false for a path that would leave the root.
    virtual std::optional<QString> readFileSync(const QString &root, const QString &path) const = 0;
    virtual QCoro::Task<bool> writeFile(QString root, QString path, QString content) = 0;
    virtual QCoro::Task<bool> deleteFile(QString root, QString path) = 0;
    // The cached disk listing of the root, or of every root, is stale.
    virtual void invalidateDiskListing(const std::optional<QString> &root) = 0;
    // Version history reads the files again; its errors are its own.
    virtual QCoro::Task<void> refreshVersionHistory() = 0;

    // Whether the user's own edits of these files may be discarded.
    virtual QCoro::Task<bool> confirmDiscardManualEdits(QStringList paths) = 0;
};

} // namespace orvane
