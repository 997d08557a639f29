#include "app/ui/orvane_user_copy.h"

namespace orvane {

QString OrvaneUserCopy::sanitize(const QString &text, bool preserveProviderNames)
{
    if (preserveProviderNames)
        return text;
    // In this order: the longer names first, so "Vertex AI" gets no second "AI".
    static const std::pair<QLatin1StringView, QLatin1StringView> table[] = {
        {QLatin1StringView("Firebase AI Logic"), QLatin1StringView("Orvane AI")},
        {QLatin1StringView("Vertex AI"), QLatin1StringView("Orvane AI")},
        {QLatin1StringView("Vertex"), QLatin1StringView("Orvane AI")},
    };
    QString out = text;
    for (const auto &[from, to] : table)
        out.replace(from, to, Qt::CaseSensitive);
    return out;
}

} // namespace orvane
