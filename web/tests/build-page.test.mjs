// The page builder inlines the scripts as text, and refuses one that holds
// what would end its script element early: "</script" in any case of
// letters, followed by anything.
//   node --test tests/build-page.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';

const builder = fileURLToPath(new URL('../build-page.mjs', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'kelvor-build-page-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Builds a page from a template, a page script `page`, a worker `worker` and
// notes `notes`: the page's element holds the notes, then the page.
function build(page, worker = 'export function worker() {}\nworker();', notes = '// Notes.\nexport const notes = [];\n',
    policy = '') {
    const files = {
        'template.html': policy + '<script id="worker" type="text/plain">@KELVOR_WORKER@</script>'
            + '<script>const module = "AGFzbQ==";\n@KELVOR_PAGE@</script>\n'
            + '<div>@KELVOR_MODULE@</div>\n'
            + '<p data-size="@KELVOR_SAMPLE_SIZE@">@KELVOR_SAMPLE@</p><pre>@KELVOR_LICENCE@</pre>@KELVOR_VERSION@\n',
        'page.js': page,
        'notes.js': notes,
        'worker.js': worker,
        'kelvor.wasm': Buffer.from([0x00, 0x61, 0x73, 0x6d]),
        // A header, a descriptor, the terminator's block and a record.
        'SAMPLE.DBF': Buffer.from([...new Array(32).fill(1), ...new Array(32).fill(2), 0x0d, ...new Array(40).fill(3)]),
        'LICENSE': 'Free <for> you & me\n\n',
    };
    for (const [name, bytes] of Object.entries(files)) {
        writeFileSync(join(scratch, name), bytes);
    }
    const output = join(scratch, 'kelvor.html');
    rmSync(output, { force: true });
    const run = spawnSync(process.execPath, [builder, ...['template.html', 'kelvor.wasm', 'SAMPLE.DBF', 'LICENSE']
        .map((name) => join(scratch, name)), '9.8.7', output,
    ...[['WORKER', 'worker.js'], ['PAGE', 'notes.js'], ['PAGE', 'page.js']].map(([part, name]) => `${part}=${join(scratch, name)}`)],
    { encoding: 'utf8' });
    return { status: run.status, errors: run.stderr, output };
}

test('a sound page is built with its parts in place, its scripts as written but for their imports and exports', () => {
    const built = build('// Shows.\nif (a) {\n    show("<scr" + "ipt>"); // at once\n\n}\n');
    assert.equal(built.status, 0, built.errors);
    // The sample to its terminator, 65 of its 105 bytes; the licence as text.
    const sample = Buffer.from([...new Array(32).fill(1), ...new Array(32).fill(2), 0x0d]).toString('base64');
    // The module compressed, in base64.
    const html = readFileSync(built.output, 'utf8');
    const modules = [...html.matchAll(/<div>([^<]*)<\/div>/g)].map(([, text]) => [...gunzipSync(Buffer.from(text, 'base64'))]);
    assert.deepEqual(modules, [[0x00, 0x61, 0x73, 0x6d]]);
    assert.equal(html.replace(/<div>[^<]*<\/div>/g, '<div></div>'),
        '<script id="worker" type="text/plain">function worker() {}\nworker();</script>'
        + '<script>const module = "AGFzbQ==";\n// Notes.\nconst notes = [];\n\n// Shows.\nif (a) {\n    show("<scr" + "ipt>"); // at once\n\n}\n</script>\n'
        + '<div></div>\n'
        + `<p data-size="105">${sample}</p><pre>Free &lt;for&gt; you &amp; me</pre>9.8.7\n`);
})

test("the content security policy names the hash of each script that runs, and of no other", () => {
    const built = build('show();', undefined, undefined, '<meta content="script-src @KELVOR_SCRIPT_HASHES@;"><script>first();</script>');
    assert.equal(built.status, 0, built.errors);
    const hash = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;
    assert.match(readFileSync(built.output, 'utf8'),
        new RegExp(`^<meta content="script-src ${hash('first();')} ${hash('const module = "AGFzbQ==";\n// Notes.\nconst notes = [];\n\nshow();')};">`
            .replace(/[+/]/g, '\\$&')));
});

test('a closing script tag in any case of letters, followed by anything, is refused', () => {
    for (const tag of ['</script>', '</SCRIPT>', '</Script >', '</script\n>', '</scriptx', '</sCrIpT/']) {
        for (const [page, worker, notes] of [[`a = "${tag}";`, 'worker();'], ['page();', `b = '${tag}';`],
            ['page();', 'worker();', `c = '${tag}';`]]) {
            const built = build(page, worker, notes);
            assert.notEqual(built.status, 0, `built with ${JSON.stringify(tag)}`);
            assert.match(built.errors, /holds "<\/script", which would end its element/);
            assert.throws(() => readFileSync(built.output), { code: 'ENOENT' });
        }
    }
});

// What the hand-written lexer that stripped the scripts once misread: a
// regular expression after ) or return, and lines within a template.
test('a script is spliced as written: regular expressions, templates and comments byte for byte', () => {
    const page = [
        "import { notes } from './notes.js';",
        '// The head.',
        'const pattern = (notes) / 2 / 1; const other = /[`\'"]/g;',
        'function quoted(text) {',
        '    return /"`/.test(text) ? `a ${"}"}',
        '        still in it, // not a comment',
        'export const x = 1;',
        '    done` : text;',
        '}',
        '    /* kept */',
    ].join('\n');
    const built = build(page);
    assert.equal(built.status, 0, built.errors);
    const html = readFileSync(built.output, 'utf8');
    const text = html.slice(html.indexOf('const notes = [];\n\n') + 19, html.indexOf('</script>\n<div>'));
    assert.equal(text, page.split('\n').slice(1).join('\n'));
});

test('a module form left in a script, or a name that two scripts declare at the top, fails the build', () => {
    const refused = [
        // Forms that the splice does not take away.
        ['export default function page() {}', /page script does not compile as a script: Unexpected token 'export'/],
        ['const a = 1;\nexport { a };', /page script does not compile as a script: Unexpected token 'export'/],
        ["import x from './x.js';\nx();", /page script does not compile as a script: Cannot use import statement outside a module/],
        ["show();\nimport * as y from './y.js';", /page script does not compile as a script: Cannot use import statement outside a module/],
        ['export let b = 2;', /page script does not compile as a script: Unexpected token 'export'/],
        // A name of the notes' script declared again.
        ['const notes = 2;', /page script does not compile as a script: Identifier 'notes' has already been declared/],
        ['function notes() {}', /page script does not compile as a script: Identifier 'notes' has already been declared/],
    ];
    for (const [page, why] of refused) {
        const built = build(page);
        assert.notEqual(built.status, 0, `built with ${JSON.stringify(page)}`);
        assert.match(built.errors, why);
        assert.throws(() => readFileSync(built.output), { code: 'ENOENT' });
    }
    // Two functions of one name: a script takes the last, a block in strict mode refuses both.
    const twice = build('function shown() {}', undefined, 'export function shown() {}\n');
    assert.notEqual(twice.status, 0);
    assert.match(twice.errors, /page script does not compile as a block: Identifier 'shown' has already been declared/);
    // The worker's element too.
    const worker = build('show();', 'export function worker() {}\nexport default worker;');
    assert.notEqual(worker.status, 0);
    assert.match(worker.errors, /worker script does not compile as a script: Unexpected token 'export'/);
});

test('a script that holds "<!--", that does not compile, or a part the template lacks, is refused', () => {
    for (const [page, why] of [['a = "<!--";', /holds "<!--", which can keep its element from ending/],
        ['a = `open;', /page script does not compile as a script: Unexpected end of input/],
        ['a = "open;\nb();', /page script does not compile as a script: Invalid or unexpected token/]]) {
        const built = build(page);
        assert.notEqual(built.status, 0, `built with ${JSON.stringify(page)}`);
        assert.match(built.errors, why);
        assert.throws(() => readFileSync(built.output), { code: 'ENOENT' });
    }
    const built = build('show();', undefined, undefined, '@KELVOR_OTHER@');
    assert.notEqual(built.status, 0);
    assert.match(built.errors, /@KELVOR_OTHER@ is not given/);
});
