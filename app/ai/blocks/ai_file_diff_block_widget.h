#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace orvane {

// The card of one file the agent changed: its path and counts, a few diff
// lines that expand to the whole diff, and a header that opens the file.
class AiFileDiffBlockWidget : public QWidget {
    Q_OBJECT
public:
    AiFileDiffBlockWidget(const AiFileDiffActivity &activity, bool isLive, const std::optional<QString> &titleOverride,
                          const QString &messageId, const QString &blockKey, QWidget *parent = nullptr);
};

} // namespace orvane
