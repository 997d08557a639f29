#include "app/core/text_file_codec.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace orvane {
namespace {

constexpr char kCodecUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kCodecUtf16LEMark[] = "\xFF\xFE";
constexpr char kCodecUtf16BEMark[] = "\xFE\xFF";
constexpr qsizetype kCodecBinaryProbe = 8000;

QByteArrayView codecMark(TextFileCodec::Form form)
{
    switch (form) {
    case TextFileCodec::Form::utf8WithMark:
        return kCodecUtf8Mark;
    case TextFileCodec::Form::utf16LE:
        return kCodecUtf16LEMark;
    case TextFileCodec::Form::utf16BE:
        return kCodecUtf16BEMark;
    case TextFileCodec::Form::utf8:
        break;
    }
    return {};
}

QStringConverter::Encoding codecEncoding(TextFileCodec::Form form)
{
    switch (form) {
    case TextFileCodec::Form::utf16LE:
        return QStringConverter::Utf16LE;
    case TextFileCodec::Form::utf16BE:
        return QStringConverter::Utf16BE;
    case TextFileCodec::Form::utf8:
    case TextFileCodec::Form::utf8WithMark:
        break;
    }
    return QStringConverter::Utf8;
}

} // namespace

TextFileCodec::Form TextFileCodec::formOf(QByteArrayView head)
{
    for (const Form form : {Form::utf8WithMark, Form::utf16LE, Form::utf16BE}) {
        if (head.startsWith(codecMark(form)))
            return form;
    }
    return Form::utf8;
}

TextFileCodec::Form TextFileCodec::formOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Form::utf8;
    return formOf(file.read(3));
}

TextFileCodec::Decoded TextFileCodec::decode(QByteArrayView bytes)
{
    Decoded out;
    out.form = formOf(bytes);
    const QByteArrayView body = bytes.sliced(codecMark(out.form).size());
    const bool wide = out.form == Form::utf16LE || out.form == Form::utf16BE;
    if (!wide && body.first(std::min(body.size(), kCodecBinaryProbe)).contains('\0')) {
        out.refusal = Refusal::binary;
        return out;
    }
    // Stateless: a sequence cut off at the end is an error, not a pending
    // state. ConvertInitialBom: the mark is already off, so a U+FEFF that
    // starts the rest is a character of the text.
    QStringDecoder decoder(codecEncoding(out.form),
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(body);
    // The UTF-16 decoder passes half a surrogate pair through and drops an
    // odd last byte; the editor's text could hold neither, and a save would
    // write something else.
    if (decoder.hasError() || (wide && (body.size() % 2 != 0 || !text.isValidUtf16()))) {
        out.refusal = Refusal::undecodable;
        return out;
    }
    out.text = std::move(text);
    return out;
}

QByteArray TextFileCodec::encode(const QString &text, Form form)
{
    if (form == Form::utf8)
        return text.toUtf8();
    QStringEncoder encoder(codecEncoding(form), QStringEncoder::Flag::Stateless);
    return codecMark(form).toByteArray() + QByteArray(encoder.encode(text));
}

} // namespace orvane
