#pragma once

#include "app/roadmap/changelog_entry_model.h"
#include "app/ui/orvane_dialog_shell.h"

#include <QPointer>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class ChangelogMarkdownView;
class OrvaneButton;

using ChangelogContinueAction = std::function<QCoro::Task<void>()>;

// The release notes of one version in the standard dialog frame. "Continue"
// runs the action and then closes; the close button and Escape close
// without running it, so the same notes come back at the next start.
class AppChangelogDialogWidget : public OrvaneDialogShell {
    Q_OBJECT
public:
    static inline const QString continueLabel = QStringLiteral("Continue");
    static constexpr double maxWidth = 560;
    static constexpr double maxHeightShare = 0.72;

    // `windowHeight` bounds the dialog to 72 % of it (0: no bound of its own).
    AppChangelogDialogWidget(const ChangelogEntryModel &entry, ChangelogContinueAction onContinue,
                             double windowHeight = 0, QWidget *parent = nullptr);

    static QString subtitleFor(const ChangelogEntryModel &entry);
    OrvaneButton *continueButton() const { return m_continue; }
    ChangelogMarkdownView *notes() const { return m_notes; }

private:
    struct Parts {
        OrvaneButton *continueButton = nullptr;
        ChangelogMarkdownView *notes = nullptr;
    };
    AppChangelogDialogWidget(const ChangelogEntryModel &entry, ChangelogContinueAction onContinue,
                             double windowHeight, QWidget *parent, Parts parts);
    static OrvaneDialogShellOptions shellOptions(const ChangelogEntryModel &entry, double windowHeight,
                                                 Parts &parts);
    QCoro::Task<void> _continuePressed();

    ChangelogContinueAction m_onContinue;
    OrvaneButton *m_continue;
    ChangelogMarkdownView *m_notes;
    bool m_continuing = false;
};

// Opens the dialog (a click outside does not close it); completes when it
// closes.
QCoro::Task<void> showAppChangelogDialog(QWidget *context, ChangelogEntryModel entry,
                                         ChangelogContinueAction onContinue);

class AppChangelogHelper {
public:
    // The published entry of `version` from the changelog collection; none
    // for an empty version, no match or a failed query.
    static QCoro::Task<std::optional<ChangelogEntryModel>> fetchChangelogForVersion(QString version);
    // Always shows: whether to is the caller's decision.
    static QCoro::Task<void> showChangelogIfNeeded(QWidget *context, ChangelogEntryModel entry,
                                                   ChangelogContinueAction onSeen);
};

} // namespace orvane
