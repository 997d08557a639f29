#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <optional>

namespace orvane {

class ExplorerFileRowState;

// The explorer's selected file and the file rows on screen, so a selection
// change updates two rows instead of the whole list.
class ExplorerFileSelectionController {
public:
    explicit ExplorerFileSelectionController(const std::optional<QString> &initial = std::nullopt);

    const std::optional<QString> &selectedPath() const { return m_selectedPath; }
    void setSelected(const std::optional<QString> &path);
    // A row learns its state when it registers.
    void registerRow(const QString &path, ExplorerFileRowState *row);
    void unregisterRow(const QString &path, ExplorerFileRowState *row);

    static std::optional<QString> normalise(const std::optional<QString> &path);

private:
    std::optional<QString> m_selectedPath;
    QHash<QString, QPointer<ExplorerFileRowState>> m_rowStates;
};

} // namespace orvane
