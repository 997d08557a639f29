#pragma once

#include <QtGlobal>

namespace orvane {

// The seam between the editor and its text core. The core is linked into the
// program, so there is no symbol lookup: what stays is the interface hash
// that both sides compute from the same table of operations, which catches a
// core and a binding built from different revisions of that table.
class EditorNativeWire {
public:
    // The hash the core reports for itself.
    static quint64 coreInterfaceHash();
    // The hash this binding was built against.
    static quint64 bindingInterfaceHash();
};

} // namespace orvane
