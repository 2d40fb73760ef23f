#!/usr/bin/env node
'use strict';
// Bundles the desk (desk.js and what it imports, postal-mime and fflate with it) into
// one script that defines the global TalvenorDesk, for the page to inline.
// Usage: build.js OUTPUT
// Reads only node_modules of this folder, as npm ci made it from package-lock.json.
const path = require('path');
const esbuild = require(path.join(__dirname, 'node_modules', 'esbuild'));

const output = process.argv[2];
if (!output) {
  console.error('usage: build.js OUTPUT');
  process.exit(2);
}
esbuild.buildSync({
  entryPoints: [path.join(__dirname, 'desk.js')],
  bundle: true,
  format: 'iife',
  globalName: 'TalvenorDesk',
  target: ['chrome100', 'firefox100', 'safari15'],
  loader: { '.css': 'text' },
  minify: true,
  legalComments: 'inline',
  charset: 'utf8',
  outfile: output,
  logLevel: 'warning',
});
// The page inlines the script into one <script> element.
const script = require('fs').readFileSync(output, 'utf8');
if (/<\/script/i.test(script)) {
  console.error(output + ' holds </script and cannot be inlined');
  process.exit(1);
}
