// node strip_script.js INPUT OUTPUT
// Writes OUTPUT: the page's script, style sheet or HTML INPUT without the lines
// that are a comment and nothing else, without indentation and without empty
// lines, for the page's first load; in a script, without the comments that
// follow code after two spaces or more; in a style sheet, without the spaces
// around its punctuation and its line ends either (no selector of it has a
// space before a colon). The sources keep their comments; no line of them lies
// inside a string or a <pre> that runs over several lines, and no string holds
// two spaces and //.
'use strict';
const fs = require('fs');

const [input, output] = process.argv.slice(2);
const kind = input.split('.').pop();
const comment = { css: /^\/\*.*\*\/$/, js: /^\/\//, html: /^<!--.*-->$/ }[kind];
const shorter = {
  css: (line) => line.replace(/\s*([{};:,>])\s*/g, '$1'),
  js: (line) => line.replace(/\s{2,}\/\/ .*$/, ''),
  html: (line) => line,
}[kind];
const lines = fs.readFileSync(input, 'utf8').split('\n').map((line) => line.trim())
  .filter((line) => line.length > 0 && !comment.test(line)).map(shorter);
fs.writeFileSync(output, lines.join(kind === 'css' ? '' : '\n') + '\n');
