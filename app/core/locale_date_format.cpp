#include "app/core/locale_date_format.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace orvane {
namespace {

// English (United States) is the only locale the interface speaks.
const icu::Locale &localeDateFormatLocale()
{
    static const icu::Locale locale("en", "US");
    return locale;
}

} // namespace

// ICU keeps its own idea of the local zone once it has read it; the offset
// Qt reports follows TZ as the rest of the program does.
QString LocaleDateFormat::formatAtOffset(const char *skeleton, qint64 epochMs, int offsetSeconds)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(localeDateFormatLocale(), status));
    if (U_FAILURE(status) || !generator)
        return QString();
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return QString();
    icu::SimpleDateFormat format(pattern, localeDateFormatLocale(), status);
    if (U_FAILURE(status))
        return QString();
    format.adoptTimeZone(new icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString("local")));
    icu::UnicodeString out;
    format.format(double(epochMs), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QString LocaleDateFormat::format(const char *skeleton, const QDateTime &time)
{
    const qint64 epochMs = time.toMSecsSinceEpoch();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    return formatAtOffset(skeleton, epochMs, local.offsetFromUtc());
}

} // namespace orvane
