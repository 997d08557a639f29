/*
 * Decides whether a settings section answers a typed query by substring search over one text built
 * for that section. matches splits the query into words and asks corpus for the text; corpus joins
 * the caller's label, group and description with the fixed phrases from sectionPhrases and the
 * live values in the context. Both sides are lower-cased, so phrases can be written here in
 * display case. Nothing is cached between calls, so a changed context takes effect on the next
 * one.
 */
#include "app/ide/ide_settings_search_helper.h"

#include "app/core/clock.h"
#include "app/firebase/integrations/integration_registry_helper.h"
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/ide_layout_zone_info.h"
#include "app/project/team/project_team_settings_copy.h"
#include "app/ui/ide_keymap.h"
#include "app/workspace/project_machine_plan.h"

#include <QKeySequence>
#include <QRegularExpression>

#include <algorithm>

namespace orvane {

namespace {

// Skips a missing, empty or whitespace-only value, so an account without a name or email adds
// nothing to the corpus. Other values go in without outer spaces.
void settingsSearchAddTrimmed(QStringList &parts, const std::optional<QString> &value)
{
    if (value && !value->trimmed().isEmpty())
        parts << value->trimmed();
}

} // namespace

// The modifiers are tested one by one, so the symbols come out in the same order however the
// combination was built. Meta+Shift+F gives U+21E7, U+2318, then F.
QString IdeSettingsSearchHelper::macShortcutText(QKeyCombination activator)
{
    const Qt::KeyboardModifiers modifiers = activator.keyboardModifiers();
    QString text;
    // Mac order: Control, Option, Shift, Command. The keymap stores Command as Meta.
    if (modifiers & Qt::ControlModifier)
        text += QChar(0x2303);
    if (modifiers & Qt::AltModifier)
        text += QChar(0x2325);
    if (modifiers & Qt::ShiftModifier)
        text += QChar(0x21E7);
    if (modifiers & Qt::MetaModifier)
        text += QChar(0x2318);
    // Taking the key without its modifiers keeps QKeySequence below from spelling them out again
    // as text. Return and the keypad's Enter share one symbol.
    const Qt::Key key = activator.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        text += QChar(0x21A9);
    else if (key == Qt::Key_Space)
        text += QStringLiteral("Space");
    else
        text += QKeySequence(key).toString(QKeySequence::PortableText);
    return text;
}

// Needs no context, so project and account values are left to corpus. A section without a case
// here would get an empty list and be found only by its label, group, description and live values.
QStringList IdeSettingsSearchHelper::sectionPhrases(IdeSettingsSearchSection section)
{
    QStringList phrases;
    switch (section) {
    case IdeSettingsSearchSection::editorTheme:
        for (const CodeEditorThemePalette &palette : CodeEditorThemes::all())
            phrases << QString::fromUtf8(palette.displayName);
        // Separate words are enough because matches tests each query word by itself: "final class"
        // finds this section although the list has the two in another order.
        phrases << QStringLiteral("class") << QStringLiteral("App") << QStringLiteral("theme") << QStringLiteral("final")
                << QStringLiteral("name") << QStringLiteral("Orvane");
        break;
    case IdeSettingsSearchSection::autoSave:
        phrases << QStringLiteral("On") << QStringLiteral("Off");
        break;
    case IdeSettingsSearchSection::sidePanels:
        phrases << QStringLiteral("Drag columns to reorder Design and Dev. Design hides the explorer and uses the "
                                  "canvas as the editor.");
        // The zones are listed by hand, so a new zone can be searched for only once it is added
        // here.
        for (IdeLayoutZoneId zone : {IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai}) {
            const IdeLayoutZoneInfo &info = IdeLayoutZoneInfo::of(zone);
            phrases << info.longLabel << info.shortLabel << info.share;
        }
        break;
    case IdeSettingsSearchSection::keyboardShortcuts:
        // Both the Mac and the other activator go in, whatever the platform, so a shortcut typed
        // in either notation finds the section.
        for (const IdeKeyBinding &binding : IdeKeymap::bindings()) {
            phrases << QString::fromUtf8(binding.label) << QString::fromUtf8(binding.description)
                    << macShortcutText(binding.macActivator) << IdeKeymap::formatActivator(binding.otherActivator);
        }
        break;
    case IdeSettingsSearchSection::teamAccess:
        phrases << ProjectTeamSettingsCopy::phrases();
        break;
    case IdeSettingsSearchSection::machine:
        phrases << QStringLiteral("Switching this project to its new machine.")
                << QStringLiteral("Only the owner can change this machine.");
        // Covers all plans and not just the project's own, so a query for a different size or
        // price still leads here. The status line is built with no expiry and not running; corpus
        // adds the one for the actual project.
        for (const ProjectMachinePlan &plan : ProjectMachinePlan::all()) {
            phrases << plan.label << plan.sizeLabel() << QString::number(plan.agents) + QStringLiteral(" agents at once")
                    << plan.priceLabel() << plan.note << plan.summary()
                    << ProjectMachinePlanHelper::settingsStatusLine(std::nullopt, plan, false);
        }
        break;
    case IdeSettingsSearchSection::integrations:
        phrases << QStringLiteral("Firebase") << QStringLiteral("Figma") << QStringLiteral("Coming soon")
                << QStringLiteral("Connected") << QStringLiteral("Signed in") << QStringLiteral("Not connected")
                << QStringLiteral("Available in a future update")
                << QStringLiteral("Sign in so the cloud agent can read and write Figma files")
                << QStringLiteral("paste a Figma link in chat to implement or edit")
                << QStringLiteral("Paste a Figma link in chat to implement or edit the design")
                << QStringLiteral("Sign in with Google to use Firebase")
                << QStringLiteral("Sign in with Google to connect this app") << QStringLiteral("Connect")
                << QStringLiteral("Disconnect") << QStringLiteral("Firebase actions") << QStringLiteral("Change project")
                << QStringLiteral("Open Firebase console") << QStringLiteral("Google account")
                << QStringLiteral("Disconnect Firebase?")
                << QStringLiteral("Unlink this app and sign out of Firebase on this computer. The Firebase project on "
                                  "Google is not deleted.")
                << QStringLiteral("Sign out of this Google account on this computer. Your Firebase project on Google "
                                  "is not deleted.")
                << QStringLiteral("Could not disconnect Firebase.") << QStringLiteral("Figma sign-in was cancelled.")
                << QStringLiteral("Disconnect Figma?")
                << QStringLiteral("Sign out of Figma for cloud agents. Your Figma files are not deleted.")
                << QStringLiteral("Could not disconnect Figma.");
        // A title that repeats one of the literals above does no harm, since the search only asks
        // whether a word occurs.
        for (const IntegrationEntryModel &entry : IntegrationRegistryHelper::all())
            phrases << entry.title;
        break;
    case IdeSettingsSearchSection::account:
        phrases << QStringLiteral("Edit profile") << QStringLiteral("Terms and Conditions")
                << QStringLiteral("Privacy Policy") << QStringLiteral("Delete Account") << QStringLiteral("Logout")
                << QStringLiteral("User");
        break;
    }
    return phrases;
}

// Starts from the parts that need no live data, then adds what the context holds for this section.
// Query words contain no whitespace, so the joining spaces keep a word from matching across the
// end of one part and the start of the next.
QString IdeSettingsSearchHelper::corpus(const IdeSettingsSearchContext &context, const QString &description,
                                        const QString &group, const QString &label, IdeSettingsSearchSection section)
{
    QStringList parts{label, group, description};
    parts << sectionPhrases(section);
    const std::optional<ProjectModel> &project = context.project;
    switch (section) {
    case IdeSettingsSearchSection::teamAccess:
        if (project)
            parts << project->name;
        // Added outside the project check: only the project's name depends on a project being
        // present.
        parts << context.teamPhrases;
        break;
    case IdeSettingsSearchSection::machine:
        if (project) {
            // The null test must come first, as it guards the dereference. A plan with no expiry,
            // or one expiring exactly now, counts as not running. The text therefore depends on
            // the time of the call, and the same project can give another status line later.
            const bool running =
                project->machinePlanExpiresAt && project->machinePlanExpiresAt->toUTC() > Clock::instance().now();
            parts << ProjectMachinePlanHelper::settingsStatusLine(project->machinePlanExpiresAt, project->machinePlan(),
                                                                  running);
        }
        break;
    case IdeSettingsSearchSection::integrations:
        if (project)
            parts << project->name;
        parts << context.integrationPhrases;
        break;
    case IdeSettingsSearchSection::account:
        settingsSearchAddTrimmed(parts, context.userDisplayName);
        settingsSearchAddTrimmed(parts, context.userEmail);
        break;
    // Listed instead of using a default, so a compiler that warns about unhandled enum values can
    // point here when a section is added.
    case IdeSettingsSearchSection::editorTheme:
    case IdeSettingsSearchSection::autoSave:
    case IdeSettingsSearchSection::sidePanels:
    case IdeSettingsSearchSection::keyboardShortcuts:
        break;
    }
    return parts.join(QLatin1Char(' ')).toLower();
}

// Words may occur in any order and inside longer words. With the label "Auto save", the query " SA
// auto " becomes "sa" and "auto", and both are found. One word that is missing rejects the
// section.
bool IdeSettingsSearchHelper::matches(const IdeSettingsSearchContext &context, const QString &description,
                                      const QString &group, const QString &label, const QString &query,
                                      IdeSettingsSearchSection section)
{
    // Static, so the pattern is built once and not for every section on every query.
    static const QRegularExpression settingsSearchWhitespace(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(settingsSearchWhitespace, Qt::SkipEmptyParts);
    // A blank query accepts the section. all_of would also return true for an empty list, but
    // returning here saves building the corpus.
    if (words.isEmpty())
        return true;
    const QString text = corpus(context, description, group, label, section);
    return std::all_of(words.begin(), words.end(), [&](const QString &word) { return text.contains(word); });
}

} // namespace orvane
