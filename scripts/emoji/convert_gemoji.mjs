// Turns the shortcode list of the npm package gemoji (index.js) into the C++
// table of AiEmojiShortcodes: one {name, emoji} row per shortcode, sorted by
// name for a binary search. The file is read as data, never run: each entry
// of its `gemoji` list must hold `emoji: '...'` followed by `names: [...]`.
//
// Usage: node convert_gemoji.mjs <gemoji index.js> <output .cpp>
import fs from 'node:fs';

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node convert_gemoji.mjs <gemoji index.js> <output .cpp>');
  process.exit(2);
}

function fail(message) {
  console.error(`convert_gemoji: ${input}: ${message}`);
  process.exit(1);
}

const text = fs.readFileSync(input, 'utf8');
const start = text.indexOf('export const gemoji = [');
const end = text.indexOf('\n]', start);
if (start < 0 || end < 0) fail('no gemoji list of the expected form');
const list = text.slice(start, end);

const entry = /emoji: '([^'\\]+)',\s*names: \[([^\]]*)\]/g;
const byName = new Map();
let entries = 0;
for (const match of list.matchAll(entry)) {
  ++entries;
  const emoji = match[1];
  const names = [...match[2].matchAll(/'([^']*)'/g)].map((m) => m[1]);
  if (names.length === 0) fail(`an entry without names (${emoji})`);
  for (const name of names) {
    // The chat's shortcode pattern is :([a-z0-9_+-]+):; another name could never be looked up.
    if (!/^[a-z0-9_+-]+$/.test(name)) fail(`shortcode "${name}" outside [a-z0-9_+-]`);
    if (!byName.has(name)) byName.set(name, emoji);
  }
}
const expected = (list.match(/\bemoji: /g) || []).length;
if (entries !== expected) fail(`read ${entries} of ${expected} entries`);
if (entries < 1000) fail(`only ${entries} entries`);

// Octal escapes, three digits each: a hex escape would run on into the next
// character, and the source stays ASCII whatever the compiler's charset.
function cString(value) {
  let out = '"';
  for (const byte of Buffer.from(value, 'utf8')) {
    if (byte >= 0x20 && byte < 0x7f && byte !== 0x22 && byte !== 0x5c && byte !== 0x3f) out += String.fromCharCode(byte);
    else out += '\\' + byte.toString(8).padStart(3, '0');
  }
  return out + '"';
}

const names = [...byName.keys()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
const rows = names.map((name) => `    {${cString(name)}, ${cString(byName.get(name))}},`);
const source = `// Generated at build time from the npm package gemoji by
// scripts/emoji/convert_gemoji.mjs. Do not edit; it is not kept in the tree.
#include "app/ai/blocks/ai_emoji_shortcodes.h"

namespace orvane {

const AiEmojiShortcodes::Entry AiEmojiShortcodes::kTable[] = {
${rows.join('\n')}
};

const int AiEmojiShortcodes::kTableSize = int(sizeof(kTable) / sizeof(kTable[0]));

} // namespace orvane
`;
fs.writeFileSync(output, source);
