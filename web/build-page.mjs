// Writes the one self-contained page:
//   node build-page.mjs TEMPLATE MODULE SAMPLE LICENCE VERSION OUTPUT PART=SCRIPT...
// Each PART=SCRIPT puts the script SCRIPT in the template's @KELVOR_PART@,
// after the scripts given for that part before it. The programs' module
// (compressed) and the sample's first bytes go in as base64 and the scripts
// as text, so that the
// page works opened from disk, where it may load nothing beside it; the
// licence and the version are named on it.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import vm from 'node:vm';
import { constants, gzipSync } from 'node:zlib';

const [template, module, sample, licence, version, output, ...scripts] = process.argv.slice(2);

// Whether `text` compiles as a classic script.
function compiles(text) {
    try {
        new vm.Script(text);
        return true;
    } catch {
        return false;
    }
}

// A script for the page: the HTML parser ends a script element at "</script"
// in any case of letters, whatever follows it, so none may hold it, nor
// "<!--", which can keep it from ending at all. Its own imports go (a line
// that imports from a script beside it), since the page's scripts share one
// scope, and so does the word export at the start of a line before a
// declaration: the worker is a module for the tests in node, and a classic
// worker in the page, since a module worker of a page opened from disk does
// not start. The compiler says which of those lines are code: a line within
// a string, a template or a comment compiles with any text in its place, and
// is kept as it is. Nothing else of the text changes; whatever is left of a
// module's forms, the compiler refuses (see checked).
function script(path) {
    const text = readFileSync(path, 'utf8');
    for (const [held, why] of [[/<\/script/i, 'which would end its element'], [/<!--/, 'which can keep its element from ending']]) {
        if (held.test(text)) {
            throw new Error(`${path} holds "${held.source.replace('\\', '')}", ${why}`);
        }
    }
    const lines = text.split('\n');
    const spliced = lines.map((line) => (/^import \{[\w$, ]*\} from '\.\/[\w-]+\.js';$/.test(line) ? null
        : line.replace(/^export (?=class |function |async function |const )/, '')));
    const changed = spliced.flatMap((line, index) => (line === lines[index] ? [] : [index]));
    const joined = (held) => held.filter((line) => line !== null).join('\n');
    for (const index of changed) {
        const probe = spliced.with(index, `@${lines[index]}`);
        if (compiles(joined(probe))) {
            spliced[index] = lines[index];
        }
    }
    return joined(spliced);
}

// A script element's text, checked as the browser will take it: compiled as
// a classic script (a module's import or export left in it is refused), and
// compiled again as one block in strict mode, where a name that two of its
// scripts declare at the top is refused, a function's too.
function checked(name, text) {
    for (const [form, source] of [['script', text], ['block', `'use strict';{\n${text}\n}`]]) {
        try {
            new vm.Script(source, { filename: `${name} (as a ${form})` });
        } catch (error) {
            throw new Error(`the page's ${name} script does not compile as a ${form}: ${error.message}`);
        }
    }
    return text;
}

// The sample's header and field descriptors, to its terminator: all that
// the program reads of it.
const sampleBytes = readFileSync(sample);
let terminator = 32;
while (terminator < sampleBytes.length && sampleBytes[terminator] !== 0x0d) {
    terminator += 32;
}
// The programs' module as the page holds it: compressed, to a third of its
// size (the worker takes it apart), in base64.
const compressed = (path) => gzipSync(readFileSync(path), { level: constants.Z_BEST_COMPRESSION }).toString('base64');
const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const parts = {
    '@KELVOR_MODULE@': compressed(module),
    '@KELVOR_SAMPLE@': sampleBytes.subarray(0, terminator + 1).toString('base64'),
    '@KELVOR_SAMPLE_SIZE@': String(sampleBytes.length),
    '@KELVOR_LICENCE@': escaped(readFileSync(licence, 'utf8').trimEnd()),
    '@KELVOR_VERSION@': version,
};
for (const given of scripts) {
    const [, part, path] = /^([A-Z_]+)=(.+)$/.exec(given) ?? [];
    if (!part) {
        throw new Error(`${given} is no PART=SCRIPT`);
    }
    const name = `@KELVOR_${part}@`;
    parts[name] = [parts[name] ?? '', script(path)].filter((text) => text !== '').join('\n');
}
// Every part of the page is given, and every part given has its place.
const html = readFileSync(template, 'utf8');
const named = new Set(html.match(/@KELVOR_[A-Z_]+@/g));
named.delete('@KELVOR_SCRIPT_HASHES@');
for (const name of new Set([...named, ...Object.keys(parts)])) {
    if (!named.has(name) || parts[name] === undefined) {
        throw new Error(`${name} is ${named.has(name) ? 'not given' : 'not in the template'}`);
    }
}
// The scripts that run, each element's text whole, are named in the content
// security policy by their hashes: no other script runs in the page.
const page = html.replace(/@KELVOR_(?!SCRIPT_HASHES@)[A-Z_]+@/g, (name) => parts[name]);
const hashes = [...page.matchAll(/<script>([^]*?)<\/script>/g)]
    .map(([, text]) => `'sha256-${createHash('sha256').update(checked('page', text), 'utf8').digest('base64')}'`);
// The worker's element, which the page starts as a worker's script.
for (const [, text] of page.matchAll(/<script id="[\w-]*worker" type="text\/plain">([^]*?)<\/script>/g)) {
    checked('worker', text);
}
writeFileSync(output, page.replace('@KELVOR_SCRIPT_HASHES@', hashes.join(' ')));
