#pragma once

#include "app/project/git_workflow_helper.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace orvane {

class CloudSyncViewPort;

// The large placeholder of a binary file: name, size when known, and what
// the version did to it.
class CloudSyncBinaryFileDiffPlaceholder : public QWidget {
    Q_OBJECT
public:
    CloudSyncBinaryFileDiffPlaceholder(const QString &path, std::optional<CloudPushFileChangeKind> kind,
                                       const std::optional<QString> &projectRoot, QWidget *parent = nullptr);
    // None for a deleted file, without a root, or when the size is unknown.
    static std::optional<QString> sizeLabel(const QString &path, std::optional<CloudPushFileChangeKind> kind,
                                            const std::optional<QString> &projectRoot);
    static QString kindLine(std::optional<CloudPushFileChangeKind> kind);
};

// The diff of the selected file, its media preview or a placeholder.
class CloudSyncFileDiffPane : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        bool isLoading = false;
        std::optional<CloudPushFileDiffResult> result;
        std::optional<QString> selectedPath;
        std::optional<QString> projectRoot;
    };

    explicit CloudSyncFileDiffPane(CloudSyncViewPort *port, QWidget *parent = nullptr);
    void setInputs(const Inputs &inputs);
    // The text shown when the pane shows a text, else empty.
    QString shownText() const;
    QWidget *content() const { return m_content; }

private:
    QWidget *build(const Inputs &inputs);

    QPointer<CloudSyncViewPort> m_port;
    QWidget *m_content = nullptr;
};

} // namespace orvane
