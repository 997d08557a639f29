#pragma once

#include "scrivet/highlight/highlight_grammar.h"

#include <QString>

#include <memory>

namespace orvane {

// How the editor treats one file: its grammar (none: shown without syntax
// colours), the language id the tools speak, and whether it is markup or
// prose (lines wrap, no folding, no indent guides).
struct RuruvEditorLanguageDescriptor {
    std::shared_ptr<const HighlightGrammar> mode;
    QString languageId;
    bool isMarkup = false;
};

} // namespace orvane
