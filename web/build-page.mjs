// Writes the one self-contained page:
//   node build-page.mjs TEMPLATE PAGE NOTES WORKER MODULE SAMPLE LICENCE VERSION OUTPUT
// The program and the sample's first bytes go in as base64 and the
// scripts as text, so that the page works opened from disk, where it may
// load nothing beside it; the licence and the version are named on it.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [template, page, notes, worker, module, sample, licence, version, output] = process.argv.slice(2);
// A script without its indentation, its empty lines and its lines of
// comment, which keeps the page small (the scripts hold no text that runs
// over a line), and without the word export before a declaration: the
// worker is a module for the tests in node, and a classic worker in the
// page, since a module worker of a page opened from disk does not start.
const script = (path) => {
    const text = readFileSync(path, 'utf8');
    // The HTML parser ends a script element at "</script" in any case of
    // letters, whatever follows it.
    if (/<\/script/i.test(text)) {
        throw new Error(`${path} holds "</script", which would end its element`);
    }
    return text.split('\n').map((line) => line.trimStart().replace(/^export (?=class |function |const )/, ''))
        .filter((line) => line !== '' && !line.startsWith('//')).join('\n');
};
// The sample's header and field descriptors, to its terminator: all that
// the program reads of it.
const sampleBytes = readFileSync(sample);
let terminator = 32;
while (terminator < sampleBytes.length && sampleBytes[terminator] !== 0x0d) {
    terminator += 32;
}
const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const parts = {
    '@KELVOR_MODULE@': readFileSync(module).toString('base64'),
    '@KELVOR_SAMPLE@': sampleBytes.subarray(0, terminator + 1).toString('base64'),
    '@KELVOR_SAMPLE_SIZE@': String(sampleBytes.length),
    '@KELVOR_LICENCE@': escaped(readFileSync(licence, 'utf8').trimEnd()),
    '@KELVOR_VERSION@': version,
    '@KELVOR_WORKER@': script(worker),
    '@KELVOR_PAGE@': script(page),
    '@KELVOR_NOTES@': script(notes),
};
// The scripts that run, each element's text whole, are named in the content
// security policy by their hashes: no other script runs in the page.
const html = readFileSync(template, 'utf8').replace(/@KELVOR_(?!SCRIPT_HASHES@)[A-Z_]+@/g, (name) => parts[name]);
const hashes = [...html.matchAll(/<script>([^]*?)<\/script>/g)]
    .map(([, text]) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`);
writeFileSync(output, html.replace('@KELVOR_SCRIPT_HASHES@', hashes.join(' ')));
