/*
 * Turns widget-class templates written with $NAME$ and $END$ into the editor's snippets and offers
 * them for Dart paths. The list is built on the first request for a Dart file and shared by later
 * ones, while other paths get an empty list.
 */
#include "app/ide/editor/flutter_live_template_helper.h"

namespace orvane {
namespace {

const QList<CustomCodeSnippet> &flutterLiveTemplates()
{
    static const QList<CustomCodeSnippet> snippets = [] {
        const QString stateless = QStringLiteral(
            "class $NAME$ extends StatelessWidget {\n  const $NAME$({super.key});\n\n  @override\n"
            "  Widget build(BuildContext context) {\n    return $END$;\n  }\n}\n");
        const QString stateful = QStringLiteral(
            "class $NAME$ extends StatefulWidget {\n  const $NAME$({super.key});\n\n  @override\n"
            "  State<$NAME$> createState() => _$NAME$State();\n}\n\nclass _$NAME$State extends State<$NAME$> {\n"
            "  @override\n  Widget build(BuildContext context) {\n    return $END$;\n  }\n}\n");
        const QString animated = QStringLiteral(
            "class $NAME$ extends AnimatedWidget {\n  const $NAME$({\n    super.key,\n"
            "    required Animation<double> animation,\n  }) : super(listenable: animation);\n\n  @override\n"
            "  Widget build(BuildContext context) {\n    final animation = listenable as Animation<double>;\n"
            "    return $END$;\n  }\n}\n");
        // Two triggers may share one template: "stl" and "stless" insert the same class.
        return QList<CustomCodeSnippet>{
            FlutterLiveTemplateHelper::fromAndroidStudioTemplate(QStringLiteral("stl"), stateless),
            FlutterLiveTemplateHelper::fromAndroidStudioTemplate(QStringLiteral("stless"), stateless),
            FlutterLiveTemplateHelper::fromAndroidStudioTemplate(QStringLiteral("stf"), stateful),
            FlutterLiveTemplateHelper::fromAndroidStudioTemplate(QStringLiteral("stful"), stateful),
            FlutterLiveTemplateHelper::fromAndroidStudioTemplate(QStringLiteral("stanim"), animated),
        };
    }();
    return snippets;
}

} // namespace

// The case of the ending does not matter: "Main.DART" counts, "main.dart.bak" does not.
bool FlutterLiveTemplateHelper::supportsPath(const QString &path)
{
    return path.toLower().endsWith(QLatin1String(".dart"));
}

QList<CustomCodeSnippet> FlutterLiveTemplateHelper::snippetsForPath(const QString &path)
{
    return supportsPath(path) ? flutterLiveTemplates() : QList<CustomCodeSnippet>();
}

// Every $NAME$ becomes the word "Name", and its places are recorded as placeholder offsets; $END$
// is taken out and leaves nothing behind. In the stateless template the first two offsets are 6,
// after "class ", and 45, after "const " on the second line.
CustomCodeSnippet FlutterLiveTemplateHelper::fromAndroidStudioTemplate(const QString &trigger,
                                                                       const QString &templateText)
{
    QString body = templateText;
    body.remove(QStringLiteral("$END$"));
    body.replace(QStringLiteral("$NAME$"), QStringLiteral("Name"));
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    CustomCodeSnippet snippet;
    snippet.label = trigger;
    snippet.body = body;
    const QString placeholder = QStringLiteral("Name");
    // The search must follow all the edits above, since each of them can shift the text. It finds
    // the plain word, so a template whose own text holds "Name" would have that marked too. The
    // step of 4 is the word's length.
    for (qsizetype at = body.indexOf(placeholder); at >= 0; at = body.indexOf(placeholder, at + 4))
        snippet.placeholderOffsets.insert(at);
    return snippet;
}

} // namespace orvane
