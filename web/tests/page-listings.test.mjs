// The page, kelvor.html, in one engine (KELVOR_ENGINE: chromium, firefox or
// webkit), opened from disk and from a server on 127.0.0.1: tables picked
// together list as the native program lists each, in the order given, and
// a#download-all holds what `for f in A B …; do kelvor "$f"; done` writes;
// every byte is shown in code page 437; a sparse table of 4 GiB is read no
// further than its first blocks; the page asks for nothing off the page.
//   KELVOR_PAGE=kelvor.html KELVOR_NATIVE=kelvor KELVOR_ENGINE=firefox node --test page-listings.test.mjs
import assert from 'node:assert/strict';
import { closeSync, ftruncateSync, mkdtempSync, openSync, rmSync, statSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { native, pagePath, placeNames, ran, results, usePage } from './support.mjs';
import { Table } from './table.mjs';

const examples = fileURLToPath(new URL('../../examples', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'kelvor-page-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Code page 437 as the DOS screen shows it, 0x00 (a blank) to 0xFF: the
// Unicode tables' mapping, with glyphs for the control bytes but 0x0A.
const glyphs = ' ☺☻♥♦♣♠•◘○\n♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`' +
    'abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓' +
    '╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

// Every byte 0x01 to 0xFF in the field names, ten a name (a name ends at
// its first 0x00, so 0x00 is in a type byte).
function everyByte() {
    const table = new Table().header({});
    for (let first = 1; first <= 255; first += 10) {
        const name = Array.from({ length: Math.min(10, 256 - first) }, (_, i) => String.fromCharCode(first + i)).join('');
        table.field(name, first === 1 ? '\x00' : 'C', 10);
    }
    return table.terminator();
}

const tables = [
    join(examples, 'PEOPLE.DBF'),
    ...Object.entries({
        'CONTROL.DBF': new Table().header({ records: 0x1a0a0d }).field('A\x1aB', 'C', 10).field('LINE\r\nEND', 'N', 5, 2)
            .field('NL\nX', '\x00', 0x1a).terminator(),
        'WIDE.DBF': new Table().header({}).field('TEXT', 'C', 300).field('HIGH\xc4\xb3', 'm', 0xffff).field('Z', 'D', 8)
            .terminator(),
        'BYTES.DBF': everyByte(),
        '128.DBF': new Table().header({}).fields(128).terminator(),
        '4000.DBF': new Table().header({}).fields(4000).terminator(),
        'BARE.DBF': new Table().header({ records: 1 }).field('ONLY', 'L', 1),
        'PART.DBF': new Table().header({}).field('ONE', 'C', 1).raw([0x50, 0x41, 0x52, 0x54]),
        'EMPTY.DBF': new Table(),
        'SHORT.DBF': new Table().raw(new Array(31).fill(0x1a)),
        'Дані.DBF': new Table().header({}).field('ІМЯ', 'C', 12).terminator(),
        'IMAGE.PNG': new Table().raw([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...new Array(60).fill(0)]),
    }).map(([name, table]) => {
        const path = join(scratch, name);
        writeFileSync(path, table.bytes());
        return path;
    }),
];

const context = usePage();
const url = (where) => context.urls[where];

for (const where of placeNames) {
    describe(`kelvor.html ${where}`, () => {
        test('tables picked together list as the native program lists each, in order, and nothing leaves the page',
            { timeout: 60000 }, async () => {
                const tab = await context.engine.open(url(where));
                await tab.setFiles('input#table', tables);
                await ran(tab, tables.length);
                const shown = await results(tab);
                const expected = tables.map((path) => native(path));
                assert.deepEqual(shown.downloadAll, expected.flatMap(({ output }) => output), 'every listing, one after another');
                assert.deepEqual(shown.download, expected.at(-1).output, 'the last listing');
                assert.equal(shown.downloadName, 'IMAGE.PNG.txt');
                assert.equal(shown.downloadAllName, 'kelvor-listings.txt');
                assert.equal(shown.status, String(expected.at(-1).status));
                assert.equal(shown.run, tables.length);
                const statuses = expected.map(({ status }) => status);
                assert.equal(shown.summary, `${tables.length} tables: ${statuses.filter((s) => s === 0).length} listed, ` +
                    `${statuses.filter((s) => s === 1).length} not listed`);
                for (const [index, path] of tables.entries()) {
                    const table = shown.tables[index];
                    const meaning = { 0: 'listed', 1: 'not listed: the message says why' }[expected[index].status];
                    assert.equal(table.heading, `${basename(path)} — status ${expected[index].status}: ${meaning}`);
                    assert.equal(table.error, null);
                    assert.equal(table.errors, null, `${basename(path)} wrote nothing to standard error`);
                }
                // Shown in code page 437, 0x00 as a blank, the file's name in its own letters.
                const bytes = shown.tables[tables.findIndex((path) => path.endsWith('BYTES.DBF'))].listing;
                const output = native(tables.find((path) => path.endsWith('BYTES.DBF'))).output;
                assert.equal(bytes, output.map((byte) => glyphs[byte]).join(''));
                assert.match(shown.tables[tables.findIndex((path) => path.endsWith('WIDE.DBF'))].listing, /\n {4}2 {2}HIGH─│ +m +65535\n/);
                assert.match(shown.tables.at(-2).listing, /^Structure for database : Дані\.DBF\n/);
                // Notes under every listing of a file of 32 bytes or more, its
                // version byte's first; none where the listing says why.
                assert.deepEqual(shown.tables.map(({ notes }) => notes[0]?.[0] ?? null),
                    tables.map((path) => (['EMPTY.DBF', 'SHORT.DBF'].includes(basename(path)) ? null : 'version')));
                assert.deepEqual(shown.tables.at(-1).notes[0],
                    ['version', '0x89 is not a version byte of the dBASE family: this may be no table, and readers may refuse it.']);
                // The page loaded nothing and asked for nothing.
                assert.deepEqual(await tab.run(() => performance.getEntriesByType('resource').map((entry) => entry.name)
                    .filter((name) => !name.startsWith('blob:'))), []);
                await tab.close();
            });

        test('a sparse table of 4 GiB is listed from its first blocks alone', { timeout: 30000 }, async (t) => {
            const path = join(scratch, 'HUGE.DBF');
            const descriptor = openSync(path, 'w');
            writeSync(descriptor, new Table().header({ records: 0xffffffff }).field('NAME', 'C', 20).terminator().bytes());
            try {
                ftruncateSync(descriptor, 4 * 1024 ** 3);
            } catch (error) {
                if (error.code !== 'EFBIG') {
                    throw error;
                }
                t.skip('needs files of 4 GiB: the file-size limit (ulimit -f) is lower');
                return;
            } finally {
                closeSync(descriptor);
            }
            const tab = await context.engine.open(url(where));
            // The file is read as a stream, then in slices of it: the
            // furthest byte that the page takes from either.
            await tab.run(() => {
                const { slice } = Blob.prototype;
                const { read } = ReadableStreamDefaultReader.prototype;
                window.furthestRead = 0;
                Blob.prototype.slice = function (start, end) {
                    window.furthestRead = Math.max(window.furthestRead, end ?? this.size);
                    return slice.call(this, start, end);
                };
                let delivered = 0;
                ReadableStreamDefaultReader.prototype.read = async function () {
                    const piece = await read.call(this);
                    delivered += piece.value?.length ?? 0;
                    window.furthestRead = Math.max(window.furthestRead, delivered);
                    return piece;
                };
                // The stream is let go once its first pieces are in, so that
                // the browser reads no further.
                const { cancel } = ReadableStreamDefaultReader.prototype;
                window.cancelled = 0;
                ReadableStreamDefaultReader.prototype.cancel = function (...reason) {
                    window.cancelled += 1;
                    return cancel.apply(this, reason);
                };
            });
            await tab.setFiles('input#table', [path]);
            await ran(tab, 1);
            const shown = await results(tab);
            assert.deepEqual(shown.download, native(path).output);
            const [furthest, cancelled] = await tab.run(() => [window.furthestRead, window.cancelled]);
            assert.equal(cancelled, 1, 'the stream cancelled after its first pieces');
            // A stream's first piece is what the browser has read by then:
            // 64 KiB in Chromium and Firefox, 512 KiB in WebKit, up to 2 MiB
            // in a Chromium that is busy.
            assert.ok(furthest > 0 && furthest <= 4 * 1024 * 1024, `read to byte ${furthest}: past the first blocks`);
            await tab.close();
            rmSync(path);
        });
    });
}

// The programs' module, compressed, in base64 is half of it (50 KB); the
// scripts as written, with their comments and indentation, some 53 KB.
test('the page stays under 112 KiB', () => {
    assert.ok(statSync(pagePath).size < 112 * 1024, `kelvor.html is ${statSync(pagePath).size} bytes`);
});
