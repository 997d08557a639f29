#include "app/ai/blocks/chat_mermaid_preview_helper.h"

namespace orvane {

QString ChatMermaidPreviewHelper::tabLabelForPath(const QString &path)
{
    QString name = path.section(QLatin1Char('/'), -1);
    if (name.endsWith(QStringLiteral(".mmd")))
        name.chop(4);
    return name;
}

} // namespace orvane
