#pragma once

#include <QString>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane {

// One language's lexer table: the shape of its lines and its word lists.
// Grammars are immutable and shared between threads; their identity names
// them, so each language has exactly one instance.
class HighlightGrammar {
public:
    enum class Shape { Code, Stylesheet, Markup, Json, Yaml };
    // What a word says about the word after it ("class Name", "extends Base").
    enum class Introduces { Nothing, Class, InheritedClass, Function };

    struct Table {
        Shape shape = Shape::Code;
        QString lineComment;
        QString blockOpen;
        QString blockClose;
        QString quotes;
        bool dollarInIdentifiers = false;
        bool tripleQuotes = false;
        bool rawStringPrefix = false;       // r'...' takes no escapes
        bool dollarInterpolation = false;   // $name and ${...} inside strings
        bool templateInterpolation = false; // ${...} inside backtick strings
        bool annotations = false;           // @name is metadata
        bool capitalisedTypes = false;      // Name used as a type
        // Class name, then the words of that class separated by spaces.
        std::vector<std::pair<QString, QString>> words;
        QString classIntroducers;
        QString inheritIntroducers;
        QString functionIntroducers;
    };

    HighlightGrammar(QString name, Table table);
    HighlightGrammar(const HighlightGrammar &) = delete;
    HighlightGrammar &operator=(const HighlightGrammar &) = delete;

    const QString &name() const { return m_name; }
    const Table &table() const { return m_table; }
    // The class of a word, or null when the word has none.
    const QString *classOf(std::u16string_view word) const;
    Introduces introduces(std::u16string_view word) const;

    static std::shared_ptr<const HighlightGrammar> dart();
    static std::shared_ptr<const HighlightGrammar> javascript();
    static std::shared_ptr<const HighlightGrammar> typescript();
    static std::shared_ptr<const HighlightGrammar> css();
    static std::shared_ptr<const HighlightGrammar> xml();
    static std::shared_ptr<const HighlightGrammar> json();
    static std::shared_ptr<const HighlightGrammar> yaml();

private:
    QString m_name;
    Table m_table;
    std::deque<std::u16string> m_wordStore; // stable storage the index views
    std::unordered_map<std::u16string_view, QString> m_wordClass;
    std::unordered_map<std::u16string_view, Introduces> m_introducers;
};

} // namespace orvane
