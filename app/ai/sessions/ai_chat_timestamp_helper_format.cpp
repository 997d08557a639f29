#include "app/ai/sessions/ai_chat_timestamp_helper.h"

#include <QDateTime>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace orvane {
namespace {

// English (United States) is the only locale the interface speaks.
const icu::Locale &chatTimestampLocale()
{
    static const icu::Locale locale("en", "US");
    return locale;
}

// One skeleton's best pattern for the locale, formatted in the given offset
// from UTC. ICU keeps its own idea of the local zone once it has read it;
// the offset Qt reports follows TZ as the rest of the program does.
QString chatTimestampFormat(const char *skeleton, double epochMs, int offsetSeconds)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(chatTimestampLocale(), status));
    if (U_FAILURE(status) || !generator)
        return QString();
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return QString();
    icu::SimpleDateFormat format(pattern, chatTimestampLocale(), status);
    if (U_FAILURE(status))
        return QString();
    format.adoptTimeZone(new icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString("local")));
    icu::UnicodeString out;
    format.format(epochMs, out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace

QString AiChatTimestampHelper::formatLocalDateTime(const PreciseDateTime &time, const PreciseDateTime &now)
{
    const qint64 epochMs = time.microsecondsSinceEpoch() / 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    const QDateTime localNow = QDateTime::fromMSecsSinceEpoch(now.microsecondsSinceEpoch() / 1000, Qt::LocalTime);
    const int offset = local.offsetFromUtc();
    const char *dateSkeleton = local.date().year() == localNow.date().year() ? "MMMd" : "yMMMd";
    return chatTimestampFormat(dateSkeleton, double(epochMs), offset) + QStringLiteral(", ") +
           chatTimestampFormat("jm", double(epochMs), offset);
}

} // namespace orvane
