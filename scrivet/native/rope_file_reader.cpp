#include "scrivet/native/rope_file_reader.h"

#include "scrivet/core/scrivet_error.h"

#include <QFile>

namespace orvane {

namespace {

// One read's worth: small enough that its bytes are still in the cache when
// they are checked, large enough that the calls cost nothing.
constexpr std::size_t kFileReaderPiece = std::size_t(256) << 10;

} // namespace

RopeTree RopeFileReader::read(const QString &path, std::size_t blockBytes)
{
    QFile file(path);
    // Unbuffered: the reads go straight into the rope's blocks.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw ScrivetError(ScrivetError::Kind::FileSystem,
                           QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString()));
    }
    RopeTreeBuilder builder(blockBytes, file.size());
    try {
        for (;;) {
            const std::span<char> room = builder.space(kFileReaderPiece);
            const qint64 got = file.read(room.data(), qint64(room.size()));
            if (got < 0) {
                throw ScrivetError(ScrivetError::Kind::FileSystem,
                                   QStringLiteral("Cannot read file, path = '%1' (%2)").arg(path, file.errorString()));
            }
            if (got == 0)
                break;
            builder.commit(std::size_t(got));
        }
        return builder.finish();
    } catch (const RopeTreeBuilder::InvalidUtf8 &e) {
        throw ScrivetError(ScrivetError::Kind::Format,
                           QStringLiteral("Failed to decode data using encoding 'utf-8', path = '%1' (%2)")
                               .arg(path, QString::fromUtf8(e.what())));
    }
}

} // namespace orvane
