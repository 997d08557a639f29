#pragma once

#include "app/ide/editor/docs_preview_helper.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace orvane {

// The preview of a docs file: its prose, its report card and its diagrams
// under a header with the file's kind. It always shows the stored file, read
// afresh on every build, never unsaved edits. A cloud file the cache has not
// seen (written behind the program's back) is pulled once, and the preview is
// built again when it arrives.
class DocsPreviewWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiagramHeightLimit = 2400;

    DocsPreviewWidget(const QString &path, const std::optional<QString> &projectRoot, const QColor &background,
                      int diagramHeightLimit = kDiagramHeightLimit, std::function<void()> editSource = {},
                      QWidget *parent = nullptr);

    // The header's kind label ("Diagram", "Analytics report", "Diagrams (2)" ...).
    static QString kindLabel(DocsPreviewKind kind, bool hasReport, int diagramCount);
    static std::optional<QString> _readContent(const QString &path, const std::optional<QString> &projectRoot);

    // The header's pieces, shared with the source mode bar.
    static QLabel *fileNameLabel(const QString &path, QWidget *parent);
    static QPushButton *textButton(const QString &text, QWidget *parent);

    // Whether this preview asked the workspace for its missing cloud file.
    bool pulledMissingFile() const { return m_pullStarted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void pullMissingCloudFile();
    QCoro::Task<void> pullAndRebuild(QString projectId);
    QWidget *_header(DocsPreviewKind kind, int diagramCount, bool showsReport, std::function<void()> editSource);
    QWidget *_proseBlock(const QString &prose);
    QWidget *_reportCard(const AiReport &report);

    QString m_path;
    std::optional<QString> m_projectRoot;
    QColor m_background;
    int m_diagramHeightLimit;
    std::function<void()> m_editSource;
    bool m_pullStarted = false;
    // The hairline under it is painted on every paint.
    QPointer<QWidget> m_header;
};

} // namespace orvane
