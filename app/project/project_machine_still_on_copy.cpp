/*
 * Builds the text of the still-on dialog from the machine's state. describe first settles on one
 * kind, then prepares sentence parts that depend on the machine, project and target names, and
 * finally fills in the wording for that kind. The same kind sets the tone, so text and tone cannot
 * disagree.
 */
#include "app/project/project_machine_still_on_copy.h"

namespace orvane {

ProjectMachineStillOnTone toneOf(ProjectMachineStillOnKind kind)
{
    switch (kind) {
    case ProjectMachineStillOnKind::idle:
        return ProjectMachineStillOnTone::calm;
    case ProjectMachineStillOnKind::starting:
        return ProjectMachineStillOnTone::waiting;
    // Kinds that involve work, or work that cannot be identified, get caution, and so would a kind
    // added later without its own case.
    default:
        return ProjectMachineStillOnTone::caution;
    }
}

// The target label decides between two wordings: with one, the text speaks of switching to that
// computer; without one, or with a blank one, only of keeping or turning off the current one.
std::optional<ProjectMachineStillOnCopy> ProjectMachineStillOnCopy::describe(bool busy, const QString &busyKind,
                                                                             const QString &runningLabel,
                                                                             const std::optional<QString> &targetLabel,
                                                                             MachinePresence presence,
                                                                             const QString &projectName)
{
    if (presence == MachinePresence::offline)
        return std::nullopt;
    using Kind = ProjectMachineStillOnKind;
    const QString kindText = busyKind.trimmed();
    // The most specific fact wins. A named kind beats the busy flag, and busy beats a starting
    // machine: busy with an empty kind while processing gives unknown, not starting. Idle remains
    // only when none of these apply.
    Kind kind = Kind::idle;
    if (kindText == QLatin1String("both"))
        kind = Kind::both;
    else if (kindText == QLatin1String("ai"))
        kind = Kind::assistant;
    else if (kindText == QLatin1String("build"))
        kind = Kind::build;
    else if (busy)
        kind = Kind::unknown;
    else if (presence == MachinePresence::processing)
        kind = Kind::starting;

    const QString label = runningLabel.trimmed();
    // With the label "Fast" and a project named "Shop" this reads: The Fast computer for “Shop”.
    // Each case continues the sentence with its own verb, so no full stop belongs here.
    QString where = label.isEmpty() ? QStringLiteral("The computer") : QStringLiteral("The ") + label + QStringLiteral(" computer");
    if (!projectName.trimmed().isEmpty())
        where += QStringLiteral(" for “") + projectName.trimmed() + QStringLiteral("”");
    const QString target = targetLabel.value_or(QString()).trimmed();
    const bool switching = !target.isEmpty();
    // Both parts begin with a space because they follow a finished sentence, and both are empty
    // without a target, so the cases can append them unconditionally.
    const QString turnsOn = switching ? QStringLiteral(" Then the ") + target + QStringLiteral(" computer turns on.") : QString();
    const QString staysOff = switching ? QStringLiteral(" The ") + target + QStringLiteral(" computer stays off.") : QString();

    ProjectMachineStillOnCopy copy;
    copy.kind = kind;
    copy.tone = toneOf(kind);
    QString situation;
    QString keepEffect;
    QString stopEffect;
    // Lists every kind and has no default, so a compiler that warns about unhandled enumerators
    // can point out a new one; without a case its labels and body parts would stay empty.
    switch (kind) {
    case Kind::idle:
        copy.title = QStringLiteral("This computer is still on");
        copy.lead = QStringLiteral("It is on, and nothing else is running.");
        situation = where + QStringLiteral(" is still on from the last time you opened this project. The assistant is not working. Your app is not being built.");
        copy.keepLabel = switching ? QStringLiteral("Keep this computer") : QStringLiteral("Keep using it");
        // The idle case needs two full wordings, as there is no work to finish and the plain
        // question is whether to open the project on this computer.
        keepEffect = switching ? QStringLiteral("Stay on this computer.") + staysOff
                               : QStringLiteral("Open this project on that same computer.");
        copy.stopLabel = switching ? QStringLiteral("Turn it off and switch") : QStringLiteral("Turn it off");
        stopEffect = switching ? QStringLiteral("This computer shuts down. Nothing else was running.") + turnsOn
                               : QStringLiteral("Shut it down, then pick a different computer.");
        break;
    case Kind::assistant:
        copy.title = QStringLiteral("The assistant is still working");
        copy.lead = QStringLiteral("The assistant is still working on what you asked.");
        situation = where + QStringLiteral(" is still on. The assistant has not finished.");
        copy.keepLabel = QStringLiteral("Keep the assistant working");
        // Keeping means the switch does not happen, so the text adds that the target computer
        // stays off.
        keepEffect = QStringLiteral("Stay here and get the rest of the answer.") + staysOff;
        copy.stopLabel = switching ? QStringLiteral("Stop the assistant and switch") : QStringLiteral("Stop the assistant");
        stopEffect = QStringLiteral("The assistant stops now. You will not get the rest of the answer.") + turnsOn;
        break;
    case Kind::build:
        copy.title = QStringLiteral("Your app is still being built");
        copy.lead = QStringLiteral("A build of your app is still running.");
        situation = where + QStringLiteral(" is still on. Your app is not finished building.");
        copy.keepLabel = QStringLiteral("Let the build finish");
        keepEffect = QStringLiteral("The build keeps going until it is done.") + staysOff;
        copy.stopLabel = switching ? QStringLiteral("Stop the build and switch") : QStringLiteral("Stop the build");
        // Stopping loses the progress of the build, and the user is told so before the target
        // computer is mentioned.
        stopEffect = QStringLiteral("The build stops. You will need to start it again.") + turnsOn;
        break;
    case Kind::both:
        copy.title = QStringLiteral("Two things are still running");
        copy.lead = QStringLiteral("The assistant is working, and your app is being built.");
        situation = where + QStringLiteral(" is still on. The assistant has not finished, and your app is still being built.");
        copy.keepLabel = QStringLiteral("Keep both running");
        keepEffect = QStringLiteral("The answer and the build both finish.") + staysOff;
        copy.stopLabel = switching ? QStringLiteral("Stop both and switch") : QStringLiteral("Stop both");
        // Names both losses, since one button ends the answer and the build together.
        stopEffect = QStringLiteral("The assistant stops, so you will not get the rest of the answer. The build stops, so you will need to start it again.") + turnsOn;
        break;
    case Kind::starting:
        copy.title = QStringLiteral("This computer is still starting");
        copy.lead = QStringLiteral("It is turning on and is not ready yet.");
        situation = where + QStringLiteral(" is still starting from the last time you opened this project.");
        copy.keepLabel = QStringLiteral("Keep waiting");
        keepEffect = QStringLiteral("This project opens on that computer when it is ready.") + staysOff;
        copy.stopLabel = switching ? QStringLiteral("Turn it off and switch") : QStringLiteral("Turn it off");
        // Does not use turnsOn: the user is already waiting for a computer, and this sentence has
        // to say that the wait begins again.
        stopEffect = switching ? QStringLiteral("It shuts down. You wait again for the ") + target + QStringLiteral(" computer to start.")
                               : QStringLiteral("It shuts down. A different computer has to start from the beginning.");
        break;
    // Reached when the machine reports busy but no kind is recognised, so the text admits the
    // doubt and warns of either kind of work.
    case Kind::unknown:
        copy.title = QStringLiteral("This computer may still be working");
        copy.lead = QStringLiteral("It is on. We cannot see what it is doing.");
        situation = where + QStringLiteral(" is still on. We could not check the assistant or the build.");
        copy.keepLabel = QStringLiteral("Keep using it");
        keepEffect = QStringLiteral("Leave it on, so nothing is stopped by mistake.") + staysOff;
        copy.stopLabel = switching ? QStringLiteral("Turn it off and switch") : QStringLiteral("Turn it off anyway");
        stopEffect = QStringLiteral("Anything still running will stop. That can be the assistant, a build, or both.") + turnsOn;
        break;
    }
    const QString dash = QStringLiteral(" — ");
    // The body repeats the button labels in front of their effects, taking them from the copy
    // itself so they match the buttons. It has three paragraphs: situation, keep, stop. The lead
    // is left out and stays a separate field.
    copy.body = situation + QStringLiteral("\n\n") + copy.keepLabel + dash + keepEffect + QStringLiteral("\n\n") +
                copy.stopLabel + dash + stopEffect;
    return copy;
}

} // namespace orvane
