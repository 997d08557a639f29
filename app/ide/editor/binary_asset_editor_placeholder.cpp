/*
 * Shows a centred column of labels in place of an editor: a symbol, the file name, the size if one
 * was found, and a note. The constructor looks up the size first through sizeFor and then picks
 * the note from the refusal and the kind of root. Both choices use the same cloud root test, so
 * size and note agree on where the file lives.
 */
#include "app/ide/editor/binary_asset_editor_placeholder.h"

#include "app/ide/editor/development_editor_body_rules.h"
#include "app/ide/editor/editor_placeholder_labels.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace orvane {

std::optional<qint64> BinaryAssetEditorPlaceholder::sizeFor(const QString &path,
                                                            const std::optional<QString> &projectRoot)
{
    // Without a root there is no telling which store the path belongs to, so the size is unknown.
    if (!projectRoot)
        return std::nullopt;
    // The cache is asked with forward slashes, so "assets\logo.png" is looked up as
    // "assets/logo.png". The copy leaves the caller's path untouched.
    if (DevelopmentEditorBodyRules::isCloudWorkspaceRoot(*projectRoot))
        return CloudWorkspaceFileCache::byteLength(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const std::optional<QString> absolute = ProjectWorkspaceHelper::absoluteFilePath(*projectRoot, path);
    if (!absolute)
        return std::nullopt;
    return QFileInfo(*absolute).size();
}

QString BinaryAssetEditorPlaceholder::noteFor(bool cloud, TextFileCodec::Refusal refusal)
{
    // A refusal outranks the location: a file with undecodable bytes gets the UTF-8 note under a
    // cloud root too. Only `none` goes on to the notes that depend on the root.
    switch (refusal) {
    case TextFileCodec::Refusal::binary:
        return QStringLiteral("This file holds binary data. It cannot be edited here and is left as it is.");
    case TextFileCodec::Refusal::undecodable:
        return QStringLiteral("This file is not valid UTF-8 text. It cannot be edited here, so its bytes are left "
                              "as they are.");
    case TextFileCodec::Refusal::none:
        break;
    }
    if (cloud)
        return QStringLiteral("Binary asset stored in the cloud workspace. This type cannot open in the code editor.");
    return QStringLiteral("Binary design asset — edit in an external app. Use Save in the toolbar to upload to cloud.");
}

BinaryAssetEditorPlaceholder::BinaryAssetEditorPlaceholder(const QString &path,
                                                           const std::optional<QString> &projectRoot, QWidget *parent,
                                                           TextFileCodec::Refusal refusal)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(EditorPlaceholderLabels::make(QStringLiteral("▤"), 48, OrvaneColors::mutedText, false, this));
    column->addSpacing(12);
    m_name = EditorPlaceholderLabels::make(ProjectWorkspaceHelper::fileNameForPath(path), 14, OrvaneColors::text,
                                           true, this);
    column->addWidget(m_name);
    // Tests whether a size exists, not its value, so a file of 0 bytes still gets a label. Without
    // a size m_size stays null and the spacing above it is left out as well.
    if (const std::optional<qint64> size = sizeFor(path, projectRoot)) {
        column->addSpacing(6);
        m_size = EditorPlaceholderLabels::make(DevelopmentEditorBodyRules::sizeLabel(*size), 12,
                                               OrvaneColors::mutedText, false, this);
        column->addWidget(m_size);
    }
    column->addSpacing(10);
    // The root is tested before it is dereferenced; a missing root counts as not cloud.
    const bool cloud = projectRoot && DevelopmentEditorBodyRules::isCloudWorkspaceRoot(*projectRoot);
    m_note = EditorPlaceholderLabels::make(noteFor(cloud, refusal), 12, OrvaneColors::mutedText, false, this);
    column->addWidget(m_note);
    column->addStretch(1);
}

} // namespace orvane
