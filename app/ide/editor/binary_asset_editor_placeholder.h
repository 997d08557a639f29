#pragma once

#include "app/core/text_file_codec.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace orvane {

// A file the code editor cannot open (fonts, archives, design sources, a
// file whose bytes are not text): its name, its size when known, and where
// it can be edited instead or why it is left alone.
class BinaryAssetEditorPlaceholder : public QWidget {
    Q_OBJECT
public:
    BinaryAssetEditorPlaceholder(const QString &path, const std::optional<QString> &projectRoot,
                                 QWidget *parent = nullptr,
                                 TextFileCodec::Refusal refusal = TextFileCodec::Refusal::none);

    // The cloud file cache's length under a cloud root, the file's under a
    // local one; none without a root or a file.
    static std::optional<qint64> sizeFor(const QString &path, const std::optional<QString> &projectRoot);
    QLabel *nameLabel() const { return m_name; }
    // None when the size is unknown.
    QLabel *sizeLabel() const { return m_size; }
    QLabel *noteLabel() const { return m_note; }

private:
    static QString noteFor(bool cloud, TextFileCodec::Refusal refusal);

    QLabel *m_name = nullptr;
    QLabel *m_size = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace orvane
