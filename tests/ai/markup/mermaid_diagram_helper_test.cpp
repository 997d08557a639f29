/*
 * Pins down how MermaidDiagramHelper finds diagrams in mixed text, cleans them line by line and
 * decides whether the result can be drawn. The tests go from the single steps (isRenderableSource,
 * sanitizeSource, normalizeDiagramLine) to the ones that take a whole text (extractDiagrams,
 * wrapRawDiagrams). The calls are static and compare plain strings, so white space and line breaks
 * in the expected values count. The one piece of state is AnswerScope, an object whose lifetime
 * decides how long answers are kept; its test must yield the same results with and without it.
 */
#include "app/ai/markup/mermaid_diagram_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Decodes as UTF-8 because some cases hold a no-break space, which is two bytes in the literal; a
// Latin-1 conversion would turn it into two characters and test something else.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(MermaidDiagramHelperTest, Drawability)
{
    struct Case {
        const char *source;
        bool renderable;
    };
    const Case cases[] = {
        {"The build is green.\nA --> B", false},
        {"graph TD", false},
        {"graph TD\nA --> B", true},
        {"A --> B", true},
        {"subgraph one", false},
        {"subgraph one\nA[x]", true},
        {"kanban\n    Todo\n        task one", true},
        {"kanban\n  Todo", false},
        {"mindmap\n  root((Idea))", true},
        {"mindmap\n    branch", true},
        {"sequenceDiagram\nAlice->>Bob: hi", true},
        {"pie\n\"Dogs\" : 3", true},
        {"erDiagram\nCUSTOMER ||--o{ ORDER : places", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MermaidDiagramHelper::isRenderableSource(q(c.source)), c.renderable) << c.source;
}

TEST(MermaidDiagramHelperTest, SanitisingDropsAttachedProseAndKeepsEdges)
{
    EXPECT_EQ(MermaidDiagramHelper::sanitizeSource(q("graph TD\nA[Start]-->B[End]")), q("graph TD\nA[Start]-->B[End]"));
    // Text that follows the closing bracket of a node label is dropped, and the edge before it
    // stays.
    EXPECT_EQ(MermaidDiagramHelper::sanitizeSource(q("graph TD\nA --> B[Done]The build is green.")),
              q("graph TD\nA --> B[Done]"));
    // "Backend" starts with a capital letter like the node B, but must stay one name and not be
    // split into B and a tail.
    EXPECT_EQ(MermaidDiagramHelper::sanitizeSource(q("graph TD\nA --> Backend")), q("graph TD\nA --> Backend"));
    // The first prose line ends the diagram, later diagram lines included.
    EXPECT_EQ(MermaidDiagramHelper::sanitizeSource(q("graph TD\nA --> B\nThat is all for now.\nB --> C")),
              q("graph TD\nA --> B"));
    // Prose in front of the header means nothing is left at all, since the diagram would end
    // before it starts. QString() compares equal to any empty string, so null and empty are not
    // told apart here.
    EXPECT_EQ(MermaidDiagramHelper::sanitizeSource(q("Here is the plan.\ngraph TD\nA --> B")), QString());
}

// Prose glued to the node after an arrow is cut off; a tail without white
// space, or with prose only before the first arrow, is part of the line.
TEST(MermaidDiagramHelperTest, ProseAfterAnArrowIsCutWhereItReadsAsProse)
{
    // In "A --> BThe end" a capitalised word is glued to B and a plain space follows, so the line
    // is cut back to "A --> B". With a space between B and the sentence nothing is cut. A tab or a
    // no-break space after the glued word does not count as that space, so those lines stay whole
    // too.
    const std::pair<const char *, const char *> cases[] = {
        {"A --> BThe end", "A --> B"},
        {"A ==> BThe end", "A ==> B"},
        {"A --- BThe end", "A --- B"},
        {"A --> B The next step is here", "A --> B The next step is here"},
        {"A[Start] --> B Then we go", "A[Start] --> B Then we go"},
        {"X --> Y --> Z Done now", "X --> Y --> Z Done now"},
        {"Home --> Cart", "Home --> Cart"},
        {"A --> b then Cart", "A --> b then Cart"},
        {"A --> BThen\tmore", "A --> BThen\tmore"},
        {"A --> BThen\u00A0more", "A --> BThen\u00A0more"},
        {"A --> B\u00A0Then more", "A --> B\u00A0Then more"},
    };
    for (const auto &[line, normal] : cases)
        EXPECT_EQ(MermaidDiagramHelper::normalizeDiagramLine(q(line)), q(normal)) << line;
}

TEST(MermaidDiagramHelperTest, LabelsWithBracketsAreQuoted)
{
    // Round brackets inside a square label would be read as node shapes, so the whole label is put
    // in quotes. The same holds for the text between the bars of an edge, and a label without
    // brackets is left bare.
    EXPECT_EQ(MermaidDiagramHelper::normalizeDiagramLine(q("A[Load (yaml) file] --> B")),
              q("A[\"Load (yaml) file\"] --> B"));
    EXPECT_EQ(MermaidDiagramHelper::normalizeDiagramLine(q("A -->|call (x)| B")), q("A -->|\"call (x)\"| B"));
    EXPECT_EQ(MermaidDiagramHelper::normalizeDiagramLine(q("A -->|call x| B")), q("A -->|call x| B"));
    // Quotes already inside the label have to become #quot; here, because the label itself is now
    // enclosed in quotes and a bare one would end it early.
    EXPECT_EQ(MermaidDiagramHelper::normalizeDiagramLine(q("A[Say \"hi\" (now)]")), q("A[\"Say #quot;hi#quot; (now)\"]"));
    // Doubled brackets are shapes of their own, not a label with brackets in it, and a label that
    // is already quoted must not be quoted a second time.
    for (const char *unchanged : {"A((Start)) --> B([Stadium])", "B{{Hex}} --> C[[Sub]]", "D[\"quoted [x]\"]"})
        EXPECT_EQ(MermaidDiagramHelper::normalizeDiagramLine(q(unchanged)), q(unchanged));
}

TEST(MermaidDiagramHelperTest, ExtractionOrderAndRepeats)
{
    // The same diagram comes twice in a fence and once as raw text, yet it is reported once.
    const QString twice = q("```mermaid\ngraph TD\nA --> B\n```\ntext\n```mermaid\ngraph TD\nA --> B\n```\n"
                            "graph TD\nA --> B\n");
    EXPECT_EQ(MermaidDiagramHelper::extractDiagrams(twice), QStringList{q("graph TD\nA --> B")});

    // With a closed fence an open one at the end is ignored; without, the
    // open body counts up to the next fence line.
    const QString closedAndOpen = q("```mermaid\ngraph TD\nA --> B\n```\n```mermaid\nC --> D\nE --> F");
    EXPECT_EQ(MermaidDiagramHelper::extractDiagrams(closedAndOpen), QStringList{q("graph TD\nA --> B")});
    // The fence tag is matched without regard to case, and the body needs no header, as its edges
    // are enough.
    const QString openOnly = q("Plan:\n```Mermaid\nC --> D\nE --> F");
    EXPECT_EQ(MermaidDiagramHelper::extractDiagrams(openOnly), QStringList{q("C --> D\nE --> F")});

    // A flowchart header without a direction is no raw block.
    EXPECT_TRUE(MermaidDiagramHelper::extractDiagrams(q("flowchart\nA --> B")).isEmpty());
}

// Diagrams of one reply share lines; while a scope keeps answers, each
// diagram still comes out as it does when it is cleaned on its own.
TEST(MermaidDiagramHelperTest, KeptAnswersMatchFreshOnes)
{
    // Five fences give four diagrams, because the last one repeats the first. The lines they share
    // sit in different places, after different headers or none, so an answer kept for one line
    // must not depend on the diagram it was first seen in.
    const QString text = q("```mermaid\ngraph TD\nA --> B[Done]The build is green.\nB --> D[label (x)]\n```\n"
                           "```mermaid\ngraph TD\nA --> B[Done]The build is green.\nA --> BThe end\n```\n"
                           "```mermaid\nflowchart LR\nB --> D[label (x)]\n\nA --> BThe end\nThat is all for now.\n"
                           "C --> E\n```\n"
                           "```mermaid\nA --> BThe end\nB --> D[label (x)]\n```\n"
                           "```mermaid\ngraph TD\nA --> B[Done]The build is green.\nB --> D[label (x)]\n```\n");
    // The reference answers have to be taken before the scope exists; taken inside it they could
    // be kept answers themselves and the comparison would prove nothing.
    const QStringList fresh = MermaidDiagramHelper::extractDiagrams(text);
    ASSERT_EQ(fresh.size(), 4);
    QList<bool> freshDrawable;
    for (const QString &source : fresh)
        freshDrawable.append(MermaidDiagramHelper::isRenderableSource(source));
    const MermaidDiagramHelper::AnswerScope scope;
    // The first pass meets the texts for the first time within the scope, and the second asks the
    // same questions again while it is still alive.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(MermaidDiagramHelper::extractDiagrams(text), fresh) << pass;
        for (qsizetype i = 0; i < fresh.size(); ++i)
            EXPECT_EQ(MermaidDiagramHelper::isRenderableSource(fresh.at(i)), freshDrawable.at(i)) << i;
    }
}

TEST(MermaidDiagramHelperTest, WrappingRawDiagrams)
{
    // The raw block ends where the table begins, so the closing fence goes between the last edge
    // and the first table row.
    EXPECT_EQ(MermaidDiagramHelper::wrapRawDiagrams(q("Intro\n\ngraph TD\nA --> B\n| a | b |\n|---|---|")),
              q("Intro\n\n```mermaid\ngraph TD\nA --> B\n```\n| a | b |\n|---|---|"));
    // A diagram already in a fence must not be wrapped again, or the fences would nest.
    const QString fenced = q("```mermaid\ngraph TD\nA --> B\n```");
    EXPECT_EQ(MermaidDiagramHelper::wrapRawDiagrams(fenced), fenced);
    // A header with no edge or node after it is not drawable and therefore stays plain text.
    const QString notDrawable = q("graph TD\n\n# Heading");
    EXPECT_EQ(MermaidDiagramHelper::wrapRawDiagrams(notDrawable), notDrawable);
    EXPECT_EQ(MermaidDiagramHelper::wrapRawDiagrams(q("  ")), q("  "));
}

TEST(MermaidDiagramHelperTest, OtherFencesAreDroppedBeforeRawScanning)
{
    EXPECT_EQ(MermaidDiagramHelper::preserveMermaidFencesOnly(q("a\n```python\ngraph TD\n```\nb")), q("a\n\n"));
    // Blanks in front of the header do not hide it.
    EXPECT_TRUE(MermaidDiagramHelper::looksLikeMermaid(q("  sequenceDiagram\nA->>B: x")));
    EXPECT_FALSE(MermaidDiagramHelper::looksLikeMermaid(q("just text")));
}
