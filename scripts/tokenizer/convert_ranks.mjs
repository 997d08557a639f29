// Turns a rank table of js-tiktoken (dist/ranks/<name>.js) into the compact
// resource the tokenizer loads. The file is read as data, never run: it must
// be "export default" followed by one JSON object.
//
// Resource layout (little-endian): "OBPE", u32 format 1, u32 length of the
// pre-split pattern, the pattern (UTF-8), u32 number of ranks n, then for each
// rank 0..n-1 one length byte (0 for a rank without a token) and its bytes.
//
// Usage: node convert_ranks.mjs <ranks .js> <output file>
import fs from 'node:fs';

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node convert_ranks.mjs <ranks .js> <output file>');
  process.exit(2);
}

function fail(message) {
  console.error(`convert_ranks: ${input}: ${message}`);
  process.exit(1);
}

const text = fs.readFileSync(input, 'utf8');
const match = text.match(/^export default (\{[\s\S]*\});?\s*$/);
if (!match) fail('not a rank table of the expected form');
let data;
try {
  data = JSON.parse(match[1]);
} catch (error) {
  fail(`not JSON: ${error.message}`);
}
if (typeof data.pat_str !== 'string' || typeof data.bpe_ranks !== 'string') fail('pat_str or bpe_ranks missing');

const tokens = [];
for (const line of data.bpe_ranks.split('\n')) {
  if (!line) continue;
  const [, offsetText, ...encoded] = line.split(' ');
  const offset = Number.parseInt(offsetText, 10);
  if (!Number.isInteger(offset) || offset < 0) fail(`bad rank offset "${offsetText}"`);
  encoded.forEach((token, i) => {
    const bytes = Buffer.from(token, 'base64');
    if (bytes.length < 1 || bytes.length > 255) fail(`token of ${bytes.length} bytes at rank ${offset + i}`);
    tokens[offset + i] = bytes;
  });
}
if (tokens.length === 0) fail('no ranks');

const pattern = Buffer.from(data.pat_str, 'utf8');
const parts = [];
const head = Buffer.alloc(16);
head.write('OBPE', 0, 'latin1');
head.writeUInt32LE(1, 4);
head.writeUInt32LE(pattern.length, 8);
parts.push(head.subarray(0, 12), pattern);
const count = Buffer.alloc(4);
count.writeUInt32LE(tokens.length, 0);
parts.push(count);
for (let rank = 0; rank < tokens.length; ++rank) {
  const bytes = tokens[rank];
  parts.push(Buffer.from([bytes ? bytes.length : 0]));
  if (bytes) parts.push(bytes);
}
fs.writeFileSync(`${output}.tmp`, Buffer.concat(parts));
fs.renameSync(`${output}.tmp`, output);
