#include "app/ui/rich_text_emoji_object.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>

#include <cmath>

namespace orvane {
namespace {

// Distinct emoji times fonts times pixel ratios; past this the caches start
// over rather than grow with what a reply holds.
constexpr qsizetype kEmojiObjectCacheLimit = 4096;

struct EmojiObjectMetrics {
    qreal advance = 0;
    qreal ascent = 0;
    qreal descent = 0;
};

// What an emoji is measured and drawn for. The font is compared and hashed
// as a value: its text key costs more to make than the layout it saves.
struct EmojiObjectKey {
    QString emoji;
    QFont font;
    qreal ratio = 0;
    QRgb color = 0;
    bool operator==(const EmojiObjectKey &other) const
    {
        return emoji == other.emoji && ratio == other.ratio && color == other.color && font == other.font;
    }
};

size_t qHash(const EmojiObjectKey &key, size_t seed = 0) { return qHashMulti(seed, key.emoji, key.font, key.ratio, key.color); }

// Layout may run on a worker thread; painting runs on the UI thread.
struct EmojiObjectCache {
    QMutex mutex;
    QHash<EmojiObjectKey, EmojiObjectMetrics> metrics;
    QHash<EmojiObjectKey, QImage> images;
};

EmojiObjectCache &emojiObjectCache()
{
    static EmojiObjectCache cache;
    return cache;
}

bool emojiObjectStartsCluster(char32_t codePoint, char32_t next)
{
    return (codePoint >= 0x1F000 && codePoint <= 0x1FAFF) || next == 0xFE0F;
}

EmojiObjectMetrics emojiObjectMetrics(const QString &emoji, const QFont &font)
{
    const EmojiObjectKey key{emoji, font};
    EmojiObjectCache &cache = emojiObjectCache();
    {
        QMutexLocker lock(&cache.mutex);
        const auto found = cache.metrics.constFind(key);
        if (found != cache.metrics.constEnd())
            return *found;
    }
    // Measured as text once: the advance text would take, and the line room
    // of the font that actually draws it (usually a fallback).
    QTextLayout layout(emoji, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    EmojiObjectMetrics measured;
    if (line.isValid()) {
        line.setLineWidth(1e6);
        measured = {QFontMetricsF(font).horizontalAdvance(emoji), line.ascent(), line.descent()};
    }
    layout.endLayout();
    QMutexLocker lock(&cache.mutex);
    if (cache.metrics.size() >= kEmojiObjectCacheLimit)
        cache.metrics.clear();
    cache.metrics.insert(key, measured);
    return measured;
}

} // namespace

RichTextEmojiObject::RichTextEmojiObject(QObject *parent) : QObject(parent) {}

bool RichTextEmojiObject::mayHoldEmoji(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // High surrogates of U+1F000..U+1FBFF, and the emoji presentation selector.
        if ((u >= 0xD83C && u <= 0xD83E) || u == 0xFE0F)
            return true;
    }
    return false;
}

void RichTextEmojiObject::insert(QTextCursor &cursor, const QString &text, const QTextCharFormat &format)
{
    if (!mayHoldEmoji(text)) {
        cursor.insertText(text, format);
        return;
    }
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    QTextCharFormat object = format;
    object.setObjectType(kObjectType);
    const QString objectMark(QChar::ObjectReplacementCharacter);
    qsizetype copied = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        char32_t codePoint = text.at(at).unicode();
        qsizetype width = 1;
        if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
            width = 2;
        }
        const char32_t next = at + width < text.size() ? text.at(at + width).unicode() : 0;
        if (!emojiObjectStartsCluster(codePoint, next)) {
            at += width;
            continue;
        }
        clusters.setPosition(at);
        qsizetype end = clusters.toNextBoundary();
        if (end <= at)
            end = text.size();
        if (at > copied)
            cursor.insertText(text.sliced(copied, at - copied), format);
        object.setProperty(kTextProperty, text.sliced(at, end - at));
        cursor.insertText(objectMark, object);
        copied = at = end;
    }
    if (copied < text.size())
        cursor.insertText(text.sliced(copied), format);
}

QString RichTextEmojiObject::textOf(const QTextFormat &format)
{
    if (format.objectType() != kObjectType)
        return QString();
    return format.stringProperty(kTextProperty);
}

QSizeF RichTextEmojiObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const QString emoji = textOf(format);
    if (emoji.isEmpty())
        return QSizeF();
    // The object stands on the baseline: its height is the room above it;
    // the glyph is drawn into the room below as text would be.
    const EmojiObjectMetrics metrics = emojiObjectMetrics(emoji, format.toCharFormat().font());
    return QSizeF(metrics.advance, metrics.ascent);
}

void RichTextEmojiObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                     const QTextFormat &format)
{
    const QString emoji = textOf(format);
    if (emoji.isEmpty())
        return;
    const QTextCharFormat chars = format.toCharFormat();
    const QFont font = chars.font();
    const EmojiObjectMetrics metrics = emojiObjectMetrics(emoji, font);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A cluster no font draws in colour is drawn in the text's colour.
    const QColor color = chars.hasProperty(QTextFormat::ForegroundBrush) ? chars.foreground().color()
                                                                         : painter->pen().color();
    const EmojiObjectKey key{emoji, font, ratio, color.rgba()};
    EmojiObjectCache &cache = emojiObjectCache();
    QImage image;
    {
        QMutexLocker lock(&cache.mutex);
        image = cache.images.value(key);
    }
    if (image.isNull()) {
        const QSize pixels(std::max(1, int(std::ceil(metrics.advance * ratio))),
                           std::max(1, int(std::ceil((metrics.ascent + metrics.descent) * ratio))));
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter glyph(&image);
        glyph.setFont(font);
        glyph.setPen(color);
        glyph.drawText(QPointF(0, metrics.ascent), emoji);
        glyph.end();
        QMutexLocker lock(&cache.mutex);
        if (cache.images.size() >= kEmojiObjectCacheLimit)
            cache.images.clear();
        cache.images.insert(key, image);
    }
    painter->drawImage(QPointF(rect.left(), rect.bottom() - metrics.ascent), image);
}

} // namespace orvane
