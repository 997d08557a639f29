/*
 * Builds the reply by appending the same series of markup samples round after round until the
 * requested length is reached, then closes with one summary section. The round number is the only
 * thing that varies, and no clock or random source is read, so equal targets give equal text and
 * timings or digests of it can be compared between runs.
 */
#pragma once

// A deterministic assistant reply that mixes every kind of markup the
// readers meet: prose, thinking, status, explore and video-read activity,
// command and file-diff blocks, bare JSON, mermaid and code. Kept for the
// benchmarks of the later message parses.

#include <QString>
#include <QStringList>

namespace markupbench {

inline QString generateMixedReply(qsizetype targetUnits)
{
    QString out;
    // Room for the overshoot: the last round starts below the target and runs past it, and a round
    // plus the closing summary stays under 4096 units.
    out.reserve(targetUnits + 4096);
    // The length is tested only between rounds, so no block is cut short and the result is longer
    // than the target. A target of zero skips the loop and leaves just the summary.
    for (int round = 0; out.size() < targetUnits; ++round) {
        // Goes into paths, ids and a diagram node, as in cart_0.dart and cmd-0, so these blocks
        // differ from round to round.
        const QString n = QString::number(round);
        out += QStringLiteral("I looked at the widget tree and the routing for screen ") + n
            + QStringLiteral(". The header needs a calmer layout, so I will move the actions into a menu.\n\n");
        // This fence closes at the end of its last text line, not on a line of its own as the
        // others do.
        out += QStringLiteral("```orvane-thinking\nThe user wants the cart to survive a restart; storing it in the "
                              "local box keeps it simple. Step ")
            + n + QStringLiteral(" of the plan.\nduration_ms: 840```\n");
        out += QStringLiteral("\n```orvane-status\n<!-- orvane-cursor-todos -->\ndone: Read lib/screens/home_") + n
            + QStringLiteral(".dart\nactive: Update lib/cart/cart_") + n
            + QStringLiteral(".dart\npending: Run verify (web check or dart analyze)\n```\n");
        out += QStringLiteral("\n```orvane-activity\n<!-- orvane-cursor-explore -->\nexplore: lib/screens/home_") + n
            + QStringLiteral(".dart:10-80\ngrep: CartItem in lib\nglob: lib/**/*.dart\nweb_search: flutter hive box\n"
                             "browse: https://pub.dev/packages/hive\nduration_ms: 1200\n```\n");
        out += QStringLiteral("```orvane-command\n<!-- orvane-cursor-shell -->\nid: cmd-") + n
            + QStringLiteral("\ntitle: Analyze\nstatus: success\nduration_ms: 3100\nrun: dart analyze\n"
                             "Analyzing app...\nNo issues found!\nexit code: 0\n```\n\n");
        // The doubled backslashes leave \n escapes inside the JSON strings, so the whole object
        // stays on one line of the reply.
        out += QStringLiteral("\n```orvane-file path=\"lib/cart/cart_") + n
            + QStringLiteral(".dart\"\n<!-- orvane-cursor-file-diff -->\n{\"additions\":3,\"deletions\":1,\"isNewFile\":false,"
                             "\"isStreaming\":false,\"remainingLineCount\":0,\"hunkCount\":1,\"previewLines\":["
                             "{\"t\":\"remove\",\"text\":\"  final items = [];\",\"o\":12},"
                             "{\"t\":\"add\",\"text\":\"  final items = box.values.toList();\",\"n\":12},"
                             "{\"t\":\"add\",\"text\":\"  // restored on start\",\"n\":13}],"
                             "\"diffString\":\"@@ -12 +12,2 @@\\n-  final items = [];\\n+  final items = box.values.toList();"
                             "\\n+  // restored on start\",\"oldContent\":\"class Cart {}\\n\",\"newContent\":\"class Cart {}\\n\"}\n```\n");
        // JSON in the middle of prose, with no fence to announce it.
        out += QStringLiteral("Updated the card. {\"path\":\"lib/a.dart\",\"previewLines\":[],\"additions\":2}\n\n");
        out += QStringLiteral("```mermaid\ngraph TD\n  Home") + n + QStringLiteral(" --> Cart\n  Cart --> Checkout\n```\n\n");
        out += QStringLiteral("```dart\nclass CartItem {\n  final String id;\n  const CartItem(this.id);\n}\n```\n\n");
        // Source code without a fence, unlike the block before it.
        out += QStringLiteral("import 'package:hive/hive.dart';\nclass Box {\n  void open() {}\n}\n\n");
        // Rounds 0, 7, 14 and so on, so even a one-round reply contains these two samples.
        if (round % 7 == 0) {
            out += QStringLiteral("\n```orvane-activity\n<!-- orvane-video-read -->\nvideo_read: sampling|demo.mp4|3|12\n```\n");
            out += QStringLiteral("<!-- a comment the user never sees -->\n");
        }
    }
    out += QStringLiteral("\n## User-facing summary\nThe cart now survives a restart and the header is calmer.\n");
    return out;
}

} // namespace markupbench
