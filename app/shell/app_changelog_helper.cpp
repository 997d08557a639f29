/*
 * Looks up the release notes of a version and shows them in a modal dialog. The dialog builds its
 * content and button while its base class is being constructed, then wires the button to a
 * coroutine that runs the caller's action and closes the route. The helper's fetch and show are
 * independent, so the caller decides whether a fetched entry is shown.
 */
#include "app/shell/app_changelog_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/remote/crud_firestore.h"
#include "app/roadmap/changelog_markdown_view.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"

namespace orvane {

namespace {

DialogBuilder changelogDialogBuilder(const ChangelogEntryModel &entry, const ChangelogContinueAction &onContinue)
{
    // Captures copies, because the builder may run after the caller's references are gone. The
    // height is read from the route only when the dialog is built.
    return [entry, onContinue](OrvaneModalRoute *route) -> QWidget * {
        return new AppChangelogDialogWidget(entry, onContinue, CustomTextSize::heightOf(route));
    };
}

} // namespace

AppChangelogDialogWidget::AppChangelogDialogWidget(const ChangelogEntryModel &entry,
                                                   ChangelogContinueAction onContinue, double windowHeight,
                                                   QWidget *parent)
    : AppChangelogDialogWidget(entry, std::move(onContinue), windowHeight, parent, Parts{})
{
}

// The base class is constructed before the members, so the new widgets cannot go straight into
// m_continue and m_notes. shellOptions writes them into the by-value parts instead, and the
// members are read from there afterwards.
AppChangelogDialogWidget::AppChangelogDialogWidget(const ChangelogEntryModel &entry,
                                                   ChangelogContinueAction onContinue, double windowHeight,
                                                   QWidget *parent, Parts parts)
    : OrvaneDialogShell(shellOptions(entry, windowHeight, parts), parent), m_onContinue(std::move(onContinue)),
      m_continue(parts.continueButton), m_notes(parts.notes)
{
    // A signal handler cannot await, so the coroutine is spawned under a name.
    connect(m_continue, &QAbstractButton::clicked, this,
            [this] { spawn(_continuePressed(), QStringLiteral("AppChangelogDialogWidget.continue")); });
}

QString AppChangelogDialogWidget::subtitleFor(const ChangelogEntryModel &entry)
{
    // A missing or blank version gives "What's new", and " 2.1 " gives "Version 2.1".
    const QString version = entry.version.value_or(QString()).trimmed();
    return version.isEmpty() ? QStringLiteral("What's new") : QStringLiteral("Version ") + version;
}

OrvaneDialogShellOptions AppChangelogDialogWidget::shellOptions(const ChangelogEntryModel &entry,
                                                                double windowHeight, Parts &parts)
{
    parts.notes = new ChangelogMarkdownView(entry.body);
    parts.continueButton = new OrvaneButton(continueLabel, ThemeHelper::instance().darkTheme().filledButton);
    OrvaneDialogShellOptions shell;
    shell.title = entry.title;
    shell.subtitle = subtitleFor(entry);
    shell.icon = QStringLiteral("celebration");
    shell.maxWidth = maxWidth;
    // A window 900 high limits the dialog to 648. At 0 or below the shell keeps its own default.
    if (windowHeight > 0)
        shell.maxHeight = maxHeightShare * windowHeight;
    shell.scrollable = true;
    shell.content = parts.notes;
    shell.actions = QList<QWidget *>{parts.continueButton};
    return shell;
}

QCoro::Task<void> AppChangelogDialogWidget::_continuePressed()
{
    // A second click while the action is still running does nothing.
    if (m_continuing)
        co_return;
    m_continuing = true;
    // The dialog can be closed and deleted while the action is awaited. The guarded pointer then
    // turns null, and no member may be touched after that.
    QPointer<AppChangelogDialogWidget> self(this);
    if (m_onContinue) {
        // The running action may still use its captures, so a copy is kept in this frame in case
        // the dialog, and m_onContinue with it, goes away.
        ChangelogContinueAction action = m_onContinue;
        co_await action();
    }
    if (!self)
        co_return;
    m_continuing = false;
    // Outside a modal route there is nothing to pop, and the dialog stays as it is.
    if (auto *route = OrvaneModalRoute::of(this))
        route->pop(QVariant(true));
}

QCoro::Task<void> showAppChangelogDialog(QWidget *context, ChangelogEntryModel entry,
                                         ChangelogContinueAction onContinue)
{
    OrvaneDialogOptions options;
    options.barrierDismissible = false;
    DialogBuilder builder = changelogDialogBuilder(entry, onContinue);
    co_await showOrvaneDialog(context, std::move(builder), options);
}

QCoro::Task<std::optional<ChangelogEntryModel>> AppChangelogHelper::fetchChangelogForVersion(QString version)
{
    const QString wanted = version.trimmed();
    // A blank version returns before any query is made.
    if (wanted.isEmpty())
        co_return std::nullopt;
    DocumentsQueryOptions options;
    options.limit = 1;
    const QString collection = AppConstant::changelogPath;
    const QString field = QStringLiteral("version");
    const QVariant value(wanted);
    const std::optional<QList<QVariantMap>> docs =
        co_await CRUDFirestore::instance().getDocumentsWhere(collection, field, value, options);
    // A failed query has no list and a query without matches has an empty one; callers see no
    // difference.
    if (!docs || docs->isEmpty())
        co_return std::nullopt;
    co_return ChangelogEntryModel::fromMap(docs->first());
}

QCoro::Task<void> AppChangelogHelper::showChangelogIfNeeded(QWidget *context, ChangelogEntryModel entry,
                                                            ChangelogContinueAction onSeen)
{
    QCoro::Task<void> showing = showAppChangelogDialog(context, std::move(entry), std::move(onSeen));
    co_await std::move(showing);
}

} // namespace orvane
