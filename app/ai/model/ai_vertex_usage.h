#pragma once

#include <QVariantMap>

namespace orvane {

// The token usage of one model call or agent leg, as billed.
struct AiVertexUsage {
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 cacheReadTokens = 0;
    qint64 cacheWriteTokens = 0;

    bool isEmpty() const;
    AiVertexUsage merge(const AiVertexUsage &other) const;
    QVariantMap toJson() const;

    friend bool operator==(const AiVertexUsage &, const AiVertexUsage &) = default;
};

} // namespace orvane
