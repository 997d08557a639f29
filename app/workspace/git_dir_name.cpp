#include "app/workspace/git_dir_name.h"

#include <QStringList>

#include <algorithm>

namespace orvane {

namespace {

// Code points that volumes which normalise names leave out when they compare
// them, so ".g\u200Cit" opens ".git" there.
bool isIgnoredInNames(char16_t c)
{
    return (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x206A && c <= 0x206F) ||
           c == 0xFEFF;
}

} // namespace

bool isGitDirName(const QString &segment)
{
    QString name;
    name.reserve(segment.size());
    for (const QChar c : segment) {
        if (!isIgnoredInNames(c.unicode()))
            name.append(c);
    }
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    return name.compare(QLatin1String(".git"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("git~1"), Qt::CaseInsensitive) == 0;
}

bool touchesGitDir(const QString &relative)
{
    const QStringList segments = QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    return std::any_of(segments.cbegin(), segments.cend(), isGitDirName);
}

} // namespace orvane
