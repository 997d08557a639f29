/*
 * Reduces a text table of operations to a 64-bit hash, once as a compile-time constant for the
 * binding and once through a function for the core. EditorNativeLib::init compares the two and
 * refuses to start when they differ.
 */
#include "scrivet/native/editor_native_wire.h"

#include <string_view>

namespace orvane {

namespace {

// One line per operation with its argument and result types; changing an
// operation changes the hash.
constexpr std::string_view kWireOperationTable =
    "rope.create(text)->handle;rope.getText()->text;rope.insert(u64,text);rope.remove(u64,u64);"
    "rope.replaceRangeAndUpdateSelection(u64,u64,text,bool,u64,u64)->SelectionState;"
    "rope.slice(u64,u64)->text;rope.line(u64)->text;rope.lineToChar(u64)->u64;rope.charToLine(u64)->u64;"
    "rope.lenChars()->u64;rope.lenLines()->u64;rope.charAt(u64)->text;rope.selection()->SelectionState;"
    "rope.setSelection(u64,u64);rope.cachedLinesRange(u64,u64)->texts;"
    "layout.new;layout.clear;layout.pushLine(u64,f32,bool);layout.insertLine(u64,u64,f32,bool);"
    "layout.removeLine(u64);layout.updateLine(u64,u64,f32,bool);"
    "layout.buildViewportFrame(f64,f64,f64)->ViewportFrame;"
    "folds.computeAll(rope)->async NativeFoldRange*;folds.findMatchingBracket(rope,i32)->i64;"
    "guides.computeViewport(rope,u64,u64,u64)->GuideBlock*;initApp->async";

// 64-bit FNV-1a: XOR the byte in first, then multiply; the other order gives a different hash. The
// product is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
constexpr quint64 wireFnv1a(std::string_view text)
{
    quint64 hash = 14695981039346656037ULL;
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would be sign-extended and flip the upper bits
        // too.
        hash ^= quint64(static_cast<unsigned char>(c));
        hash *= 1099511628211ULL;
    }
    return hash;
}

constexpr quint64 kBindingHash = wireFnv1a(kWireOperationTable);

} // namespace

quint64 EditorNativeWire::coreInterfaceHash() { return wireFnv1a(kWireOperationTable); }

quint64 EditorNativeWire::bindingInterfaceHash() { return kBindingHash; }

} // namespace orvane
