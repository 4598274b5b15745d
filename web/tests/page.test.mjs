// The page, kelvor.html, in the system's headless Chromium, opened from disk
// and from a server on 127.0.0.1: for each table, the bytes behind the
// download link and the exit status are the native program's for the same
// file; a dropped file is listed too; a sparse table of 4 GiB is listed
// from its first blocks alone; and no request leaves the page.
//   KELVOR_PAGE=kelvor.html KELVOR_NATIVE=kelvor [CHROMIUM=…] node --test tests/
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync, ftruncateSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

import { chromiumPath } from './chromium.mjs';
import { Table } from './table.mjs';

const pagePath = process.env.KELVOR_PAGE;
const nativeProgram = process.env.KELVOR_NATIVE;
const examples = fileURLToPath(new URL('../../examples', import.meta.url));

// What the native program writes for `path`, run in the file's folder on its name.
function native(path) {
    const run = spawnSync(nativeProgram, [basename(path)], { cwd: dirname(path) });
    return { output: run.stdout, status: run.status };
}

const scratch = mkdtempSync(join(tmpdir(), 'kelvor-page-'));
const tables = [
    join(examples, 'PEOPLE.DBF'),
    ...Object.entries({
        'CONTROL.DBF': new Table().header({ records: 0x1a0a0d }).field('A\x1aB', 'C', 10).field('LINE\r\nEND', 'N', 5, 2)
            .field('NL\nX', '\x00', 0x1a).terminator(),
        'WIDE.DBF': new Table().header({}).field('TEXT', 'C', 300).field('HIGH\xc4\xb3', 'm', 0xffff).field('Z', 'D', 8)
            .terminator(),
        '128.DBF': new Table().header({}).fields(128).terminator(),
        '4000.DBF': new Table().header({}).fields(4000).terminator(),
        'BARE.DBF': new Table().header({ records: 1 }).field('ONLY', 'L', 1),
        'PART.DBF': new Table().header({}).field('ONE', 'C', 1).raw([0x50, 0x41, 0x52, 0x54]),
        'EMPTY.DBF': new Table(),
        'SHORT.DBF': new Table().raw(new Array(31).fill(0x1a)),
        'Дані.DBF': new Table().header({}).field('ІМЯ', 'C', 12).terminator(),
    }).map(([name, table]) => {
        const path = join(scratch, name);
        writeFileSync(path, table.bytes());
        return path;
    }),
];

let browser;
let server;
let serverAddress;
before(async () => {
    browser = await chromium.launch({
        executablePath: chromiumPath(),
        args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--no-first-run'],
    });
    server = createServer((request, response) => {
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(readFileSync(pagePath));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    serverAddress = `http://127.0.0.1:${server.address().port}/kelvor.html`;
});
after(async () => {
    await browser?.close();
    server?.close();
    rmSync(scratch, { recursive: true, force: true });
});

// A fresh page at `url` that records every request it makes.
async function openPage(url) {
    const page = await browser.newPage({ acceptDownloads: true });
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(url);
    return { page, requests, errors };
}

// Lists a file through `pick` and yields what the page ended with.
async function listThrough(page, run, pick) {
    await pick();
    await page.waitForSelector(`#status[data-run="${run}"]`, { timeout: 30000 });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('a#download')]);
    return {
        output: readFileSync(await download.path()),
        status: Number(await page.textContent('#status')),
        name: download.suggestedFilename(),
    };
}

for (const [where, url] of [['from disk', () => pathToFileURL(pagePath).href], ['from 127.0.0.1', () => serverAddress]]) {
    describe(`kelvor.html ${where}`, () => {
        test('lists every table as the native program does, and asks for nothing off the page', async () => {
            const { page, requests, errors } = await openPage(url());
            for (const [index, path] of tables.entries()) {
                const listed = await listThrough(page, index + 1, () => page.setInputFiles('input#table', path));
                const expected = native(path);
                assert.deepEqual(listed.output, expected.output, `the listing of ${basename(path)}`);
                assert.equal(listed.status, expected.status, `the status of ${basename(path)}`);
                assert.equal(listed.name, `${basename(path)}.txt`);
                // Shown in code page 437, the file's name as picked.
                if (basename(path) === 'WIDE.DBF') {
                    assert.match(await page.textContent('#listing'), /\n {4}2 {2}HIGH─│ +m +65535\n/);
                }
            }
            assert.match(await page.textContent('#listing'), /^Structure for database : Дані\.DBF\n/);
            assert.deepEqual(errors, []);
            const own = url();
            assert.deepEqual(requests.filter((request) => request !== own && !request.startsWith('blob:')), []);
            await page.close();
        });
    });
}

test('a dropped file is listed like a picked one', async () => {
    const { page } = await openPage(pathToFileURL(pagePath).href);
    const path = join(examples, 'PEOPLE.DBF');
    const bytes = [...readFileSync(path)];
    const listed = await listThrough(page, 1, async () => {
        const transfer = await page.evaluateHandle((content) => {
            const data = new DataTransfer();
            data.items.add(new File([new Uint8Array(content)], 'PEOPLE.DBF'));
            return data;
        }, bytes);
        await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
    });
    assert.deepEqual(listed.output, native(path).output);
    assert.equal(listed.status, 0);
    await page.close();
});

test('a sparse table of 4 GiB is listed from its first 16 KiB alone', async () => {
    const path = join(scratch, 'HUGE.DBF');
    const descriptor = openSync(path, 'w');
    writeSync(descriptor, new Table().header({ records: 0xffffffff }).field('NAME', 'C', 20).terminator().bytes());
    ftruncateSync(descriptor, 4 * 1024 ** 3);
    closeSync(descriptor);
    const { page } = await openPage(pathToFileURL(pagePath).href);
    const worker = page.workers()[0] ?? (await page.waitForEvent('worker'));
    // Every read of the file is a slice of it: the furthest end asked for.
    await worker.evaluate(() => {
        const slice = Blob.prototype.slice;
        self.furthestRead = 0;
        Blob.prototype.slice = function (start, end) {
            self.furthestRead = Math.max(self.furthestRead, end ?? this.size);
            return slice.call(this, start, end);
        };
    });
    const listed = await listThrough(page, 1, () => page.setInputFiles('input#table', path));
    assert.deepEqual(listed.output, native(path).output);
    assert.equal(listed.status, 0);
    // The worker reads ahead of the program, 16 KiB at a time.
    assert.ok((await worker.evaluate(() => self.furthestRead)) <= 16 * 1024, 'read past the first blocks');
    await page.close();
    rmSync(path);
});
