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
import { constants, gzipSync } from 'node:zlib';

const [template, module, sample, licence, version, output, ...scripts] = process.argv.slice(2);

// The lines of `text` that begin outside every string, template and comment,
// as a JavaScript lexer sees them: only those may lose their indentation or
// be dropped as blank or a comment. A slash starts a regular expression
// where a value cannot end before it.
function linesOutsideLiterals(text) {
    const outside = new Set([0]);
    const templates = []; // the brace depth at which each open template's ${ began
    let depth = 0;
    let line = 0;
    let lastSignificant = '';
    const skipTo = (at, end) => {
        for (let i = at; i < end; ++i) {
            if (text[i] === '\n') {
                ++line;
            }
        }
        return end;
    };
    const closing = (at, quote) => {
        for (let i = at; i < text.length; ++i) {
            if (text[i] === '\\') {
                ++i;
            } else if (text[i] === quote) {
                return i + 1;
            } else if (quote === '`' && text[i] === '$' && text[i + 1] === '{') {
                return -(i + 2);
            } else if (quote !== '`' && quote !== '/' && text[i] === '\n' && text[i - 1] !== '\\') {
                throw new Error(`an unclosed string on line ${line + 1}`);
            }
        }
        throw new Error(`an unclosed ${quote} literal`);
    };
    const templateFrom = (at) => {
        const end = closing(at, '`');
        if (end < 0) {
            templates.push(depth);
            ++depth;
            return skipTo(at, -end);
        }
        return skipTo(at, end);
    };
    for (let at = 0; at < text.length;) {
        const c = text[at];
        if (c === '\n') {
            ++line;
            ++at;
            outside.add(line);
        } else if (c === ' ' || c === '\t' || c === '\r') {
            ++at;
        } else if (text.startsWith('//', at)) {
            at = text.indexOf('\n', at) < 0 ? text.length : text.indexOf('\n', at);
        } else if (text.startsWith('/*', at)) {
            const end = text.indexOf('*/', at + 2);
            at = skipTo(at, end < 0 ? text.length : end + 2);
        } else if (c === '"' || c === "'") {
            at = skipTo(at, closing(at + 1, c));
            lastSignificant = 'a';
        } else if (c === '`') {
            at = templateFrom(at + 1);
            lastSignificant = 'a';
        } else if (c === '/' && (lastSignificant === '' || /[(,=:[!&|?{};+\-*%<>~^]$/.test(lastSignificant)
            || /(^|[^\w$])(return|typeof|case|do|else|in|of|new|delete|void|throw|yield|await)$/.test(lastSignificant))) {
            // A regular expression: its class may hold a slash.
            let i = at + 1;
            for (let inClass = false; i < text.length && (inClass || text[i] !== '/'); ++i) {
                if (text[i] === '\\') {
                    ++i;
                } else if (text[i] === '[') {
                    inClass = true;
                } else if (text[i] === ']') {
                    inClass = false;
                } else if (text[i] === '\n') {
                    throw new Error(`an unclosed regular expression on line ${line + 1}`);
                }
            }
            at = i + 1;
            lastSignificant = 'a';
        } else if (c === '}' && templates.length > 0 && templates[templates.length - 1] === depth - 1) {
            templates.pop();
            --depth;
            at = templateFrom(at + 1);
            lastSignificant = 'a';
        } else {
            if (c === '{') {
                ++depth;
            } else if (c === '}') {
                --depth;
            }
            const word = /^[\w$]+/.exec(text.slice(at, at + 64));
            const token = word ? word[0] : c;
            lastSignificant = (lastSignificant + ' ' + token).slice(-16);
            at += token.length;
        }
    }
    return outside;
}

// A script for the page: the HTML parser ends a script element at "</script"
// in any case of letters, whatever follows it, so none may hold it, nor
// "<!--", which can keep it from ending at all. Its own imports go, since
// the page's scripts share one scope, and so does the word export before a
// declaration: the worker is a module for the tests in node, and a classic
// worker in the page, since a module worker of a page opened from disk does
// not start. Where a line begins outside every literal, its indentation goes,
// and so does it where it is blank or a comment: that halves what the
// scripts' comments and indentation add to the page.
function script(path) {
    const text = readFileSync(path, 'utf8');
    for (const [held, why] of [[/<\/script/i, 'which would end its element'], [/<!--/, 'which can keep its element from ending']]) {
        if (held.test(text)) {
            throw new Error(`${path} holds "${held.source.replace('\\', '')}", ${why}`);
        }
    }
    let outside;
    try {
        outside = linesOutsideLiterals(text);
    } catch (error) {
        throw new Error(`${path}: ${error.message}`);
    }
    return text.split('\n').flatMap((line, index) => {
        if (!outside.has(index)) {
            return [line];
        }
        const code = line.trimStart();
        if (code === '' || code.startsWith('//') || /^import \{[\w$, ]*\} from '\.\/[\w-]+\.js';$/.test(code)) {
            return [];
        }
        return [code.replace(/^export (?=class |function |async function |const )/, '')];
    }).join('\n');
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
    .map(([, text]) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`);
writeFileSync(output, page.replace('@KELVOR_SCRIPT_HASHES@', hashes.join(' ')));
