#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace orvane {

// What an explore line opens when tapped: the project file it names, or
// for a browse or fetch the page in the browser. Every name comes from the
// agent, so a file is only touched once its path has been confined to the
// project root, and a page only opens over https.
class AiExploreOpenHelper {
public:
    static bool canOpen(const AiExploreActivity &explore);
    // The project path (or, for browse and fetch, the address) a tap opens.
    static std::optional<QString> resolveOpenPath(const AiExploreActivity &explore);
    static bool isOpenableFilePath(const QString &text);
    // An http or https address with a host, else none.
    static std::optional<QUrl> httpUri(const QString &text);

    // Nothing happens unless canOpen holds. The view is only the context of
    // the missing-file notice; the file opens even when the view went away
    // meanwhile (a streaming reply rebuilds its lines all the time).
    static QCoro::Task<void> open(AiExploreActivity explore, QPointer<QWidget> context);
    static QCoro::Task<void> openWorkspaceFile(std::optional<qint64> line, QString path, QPointer<QWidget> context);

    static QString _fileReadPath(const AiExploreActivity &explore);
    // "Read lib/main.dart L10-20" -> "lib/main.dart".
    static QString _pathFromReadLabel(const QString &label);
    static std::optional<QString> _concretePath(const std::optional<QString> &text);
    // The editor path confined to the project root: relative, cleaned and,
    // under a local root, leading nowhere outside it through a link. None
    // for anything else, which then counts as a missing file.
    static std::optional<QString> _confinedEditorPath(const QString &projectRoot, const QString &path);
};

} // namespace orvane
