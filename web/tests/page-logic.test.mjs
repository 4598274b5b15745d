// The page's own logic in one engine (KELVOR_ENGINE), from disk and from a
// server: every run is answered under its own name, whatever fails; picks
// in quick succession and a pick while a run is on; the same file picked
// again; drops of files and of a folder, on the zone and beside it; the
// keyboard; the sample; a program that does not compile and a worker that
// dies; and the contract program on the page's own worker.
//   KELVOR_PAGE=kelvor.html KELVOR_NATIVE=kelvor KELVOR_CONTRACT_WASM=… KELVOR_ENGINE=webkit node --test page-logic.test.mjs
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { waitFor } from './engines.mjs';
import { engineName, native, nativeIn, placeNames, ran, results, usePage } from './support.mjs';
import { Table } from './table.mjs';

const sample = fileURLToPath(new URL('../../examples/PEOPLE.DBF', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'kelvor-page-logic-'));
after(() => rmSync(scratch, { recursive: true, force: true }));
const write = (name, table) => {
    const path = join(scratch, name);
    writeFileSync(path, table.bytes());
    return path;
};
const first = write('FIRST.DBF', new Table().header({}).field('ONE', 'C', 1).terminator());
const second = write('SECOND.DBF', new Table().header({ records: 2 }).field('TWO', 'N', 2).terminator());
// Tables that take long enough, together, for a pick to come while they run.
const wide = new Table().header({}).fields(4000).terminator();
const many = Array.from({ length: 300 }, (_, i) => write(`T${String(i).padStart(3, '0')}.DBF`, wide));
const listing = (path) => native(path).output;

const context = usePage();
const url = (where) => context.urls[where];

// Drops on `target` a DataTransfer of `files` ([name, bytes] each), as a
// real drop comes: cancelable, and bubbling; yields whether the page took
// it (prevented the browser's own handling) for dragover and drop.
function dropFiles(tab, target, files) {
    return tab.run(({ target, files }) => {
        const transfer = new DataTransfer();
        for (const [name, bytes] of files) {
            transfer.items.add(new File([new Uint8Array(bytes)], name));
        }
        const element = document.querySelector(target);
        const taken = (type) => {
            const event = new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true });
            // WebKit makes a DragEvent without the DataTransfer it is given.
            if (event.dataTransfer !== transfer) {
                Object.defineProperty(event, 'dataTransfer', { value: transfer });
            }
            return !element.dispatchEvent(event);
        };
        return { dragover: taken('dragover'), drop: taken('drop') };
    }, { target, files });
}

for (const where of placeNames) {
    describe(`kelvor.html ${where}`, () => {
        test('its content security policy refuses a request to another origin or to its own object URLs, and a script not its own', { timeout: 30000 },
            async () => {
                // Another origin: a server on another port of 127.0.0.1, which
                // counts what reaches it.
                const reached = [];
                const server = createServer((request, response) => {
                    reached.push(request.url);
                    response.end('reached');
                });
                await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
                try {
                    const tab = await context.engine.open(url(where));
                    const tried = await tab.run(async (port) => {
                        const other = `http://127.0.0.1:${port}`;
                        const fetched = await fetch(`${other}/fetch`).then(() => 'fetched', () => 'refused');
                        // Nor a request of its own: the page reads nothing by address.
                        const fetchedBlob = await fetch(URL.createObjectURL(new Blob(['made here'])))
                            .then(() => 'fetched', () => 'refused');
                        const image = new Image();
                        await new Promise((resolve) => {
                            image.onload = resolve;
                            image.onerror = resolve;
                            image.src = `${other}/image`;
                        });
                        const frame = document.body.appendChild(document.createElement('iframe'));
                        frame.src = `${other}/frame`;
                        const script = document.createElement('script');
                        script.textContent = 'window.injected = true;';
                        document.body.appendChild(script);
                        await new Promise((resolve) => setTimeout(resolve, 500));
                        return { fetched, fetchedBlob, injected: window.injected === true };
                    }, server.address().port);
                    assert.deepEqual(tried, { fetched: 'refused', fetchedBlob: 'refused', injected: false });
                    assert.deepEqual(reached, [], 'requests that reached another origin');
                    // The page's own scripts run: it lists.
                    await tab.setFiles('input#table', [first]);
                    await ran(tab, 1);
                    await tab.close();
                } finally {
                    server.close();
                }
            });

        test('the tables of a batch not listed are each a link to its section, and a new pick clears them', { timeout: 30000 }, async () => {
            const empty = join(scratch, 'EMPTY.DBF');
            writeFileSync(empty, '');
            const tab = await context.engine.open(url(where));
            await tab.setFiles('input#table', [first, empty, second]);
            await ran(tab, 3);
            const failures = () => tab.run(() => {
                const list = document.getElementById('not-listed');
                return { hidden: list.hidden, links: [...list.querySelectorAll('a')].map((link) =>
                    [link.textContent, document.querySelector(link.getAttribute('href'))?.querySelector('h2').textContent]) };
            });
            assert.deepEqual(await failures(), { hidden: false,
                links: [['EMPTY.DBF', 'EMPTY.DBF — status 1: not listed: the message says why']] });
            await tab.setFiles('input#table', [second]);
            await ran(tab, 4);
            assert.deepEqual(await failures(), { hidden: true, links: [] });
            await tab.close();
        });

        test('a second pick at once ends the first, and one while a run is on as well', { timeout: 60000 }, async () => {
            const tab = await context.engine.open(url(where));
            await tab.setFiles('input#table', [first]);
            await tab.setFiles('input#table', [second]);
            await waitFor(tab, () => document.getElementById('summary').textContent === '1 table: 1 listed' &&
                document.querySelector('#results h2')?.textContent.startsWith('SECOND.DBF'));
            let shown = await results(tab);
            assert.deepEqual([shown.tables.length, shown.download, shown.downloadName], [1, listing(second), 'SECOND.DBF.txt']);
            // Three hundred tables, and another pick before they end.
            const before = shown.run;
            await tab.setFiles('input#table', many);
            await waitFor(tab, (run) => Number(document.getElementById('status').dataset.run) > run, before);
            await tab.setFiles('input#table', [first]);
            await waitFor(tab, () => document.getElementById('summary').textContent === '1 table: 1 listed' &&
                document.querySelector('#results h2')?.textContent.startsWith('FIRST.DBF'));
            shown = await results(tab);
            assert.equal(shown.tables.length, 1);
            assert.deepEqual(shown.downloadAll, listing(first));
            assert.ok(shown.run < before + 300, 'the first pick ran on');
            assert.deepEqual(shown.picked, ['FIRST.DBF']);
            await tab.close();
        });

        test('a long run shows its progress and stops at Stop, its workers ended at once, its listings so far offered',
            { timeout: 60000 }, async () => {
            const tab = await context.engine.open(url(where));
            // When the page ends a worker, after the click on Stop.
            await tab.run(() => {
                const { terminate } = Worker.prototype;
                window.ended = [];
                Worker.prototype.terminate = function () {
                    window.ended.push(performance.now());
                    return terminate.call(this);
                };
            });
            await tab.setFiles('input#table', many);
            // Stopped once the first has come, the progress shown, and the
            // line above the results saying how far the batch has come.
            assert.equal(await waitFor(tab, () => Number(document.getElementById('status').dataset.run) >= 1 &&
                ((window.during = [Number(document.getElementById('status').dataset.run),
                    document.getElementById('summary').textContent]),
                (window.clicked = performance.now()), document.getElementById('stop').click(),
                !document.getElementById('progress').hidden ? 'shown' : 'hidden')), 'shown');
            const [runSoFar, saidSoFar] = await tab.run(() => window.during);
            assert.equal(saidSoFar, `${runSoFar} of ${many.length} tables: ${runSoFar} listed`);
            await waitFor(tab, () => document.getElementById('progress').hidden);
            // Every worker the runs were spread over, and none before the click.
            const ended = await tab.run(() => ({ times: window.ended.map((time) => time - window.clicked),
                made: Math.max(1, Math.min(4, navigator.hardwareConcurrency ?? 1)) }));
            assert.equal(ended.times.length, ended.made, 'a worker was not ended');
            assert.ok(ended.times.every((time) => time >= 0 && time < 100), `the workers were ended ${ended.times} ms after the click`);
            const shown = await results(tab);
            assert.ok(shown.run < many.length, `all ${many.length} ran`);
            assert.equal(shown.summary, `Stopped after ${shown.run} of ${many.length} tables: ${shown.run} listed.`);
            assert.equal(shown.picked.length, shown.run);
            assert.equal(shown.tables.length, shown.run);
            assert.deepEqual(shown.downloadAll, many.slice(0, shown.run).flatMap(listing));
            assert.deepEqual(shown.download, listing(many[shown.run - 1]));
            await tab.close();
        });

        test('the same file picked again lists again, and a cancelled pick keeps what the input held', { timeout: 30000 }, async () => {
            const tab = await context.engine.open(url(where));
            await tab.setFiles('input#table', [first]);
            await ran(tab, 1);
            // As the input opens its dialog: it is emptied, so that picking
            // the same file changes it; cancelled, it holds the file again.
            await tab.run(() => document.getElementById('table').dispatchEvent(new Event('click')));
            assert.equal(await tab.run(() => document.getElementById('table').files.length), 0);
            await tab.run(() => document.getElementById('table').dispatchEvent(new Event('cancel')));
            assert.deepEqual((await results(tab)).picked, ['FIRST.DBF']);
            await tab.run(() => document.getElementById('table').dispatchEvent(new Event('click')));
            await tab.setFiles('input#table', [first]);
            await ran(tab, 2);
            assert.deepEqual((await results(tab)).download, listing(first));
            await tab.close();
        });

        test('a drop on the zone or beside it is taken and listed, and the input names what is shown', { timeout: 30000 }, async () => {
            const tab = await context.engine.open(url(where));
            const bytes = [...readFileSync(sample)];
            for (const [run, target] of [[1, '#drop'], [2, 'h1'], [3, 'body']]) {
                assert.deepEqual(await dropFiles(tab, target, [['PEOPLE.DBF', bytes], ['SECOND.DBF', [...readFileSync(second)]]]),
                    { dragover: true, drop: true }, target);
                await ran(tab, 2 * run);
                const shown = await results(tab);
                assert.deepEqual(shown.downloadAll, [...listing(sample), ...listing(second)]);
                assert.deepEqual(shown.picked, ['PEOPLE.DBF', 'SECOND.DBF']);
            }
            await tab.close();
        });

        test('a dropped folder lists its tables in path order, each by its path within it', { timeout: 30000 }, async () => {
            const tab = await context.engine.open(url(where));
            const tables = { 'shapes/b/ROADS.dbf': first, 'shapes/a.DBF': second, 'shapes/b/A.Dbf': sample };
            // The same folder on disk, for the native program's listings.
            for (const [path, file] of Object.entries(tables)) {
                mkdirSync(dirname(join(scratch, path)), { recursive: true });
                copyFileSync(file, join(scratch, path));
            }
            // A folder entry as the drop gives one, of files and folders.
            await tab.run((files) => {
                const fileEntry = (path, bytes) => ({
                    isDirectory: false, name: path.split('/').pop(), fullPath: `/${path}`,
                    file: (resolve) => resolve(new File([new Uint8Array(bytes)], path.split('/').pop())),
                });
                const folderEntry = (path, children) => ({
                    isDirectory: true, name: path.split('/').pop(), fullPath: `/${path}`,
                    createReader: () => {
                        let given = false;
                        return { readEntries: (resolve) => resolve(given ? [] : ((given = true), children)) };
                    },
                });
                const folder = folderEntry('shapes', [
                    folderEntry('shapes/b', [fileEntry('shapes/b/ROADS.dbf', files['shapes/b/ROADS.dbf']),
                        fileEntry('shapes/b/A.Dbf', files['shapes/b/A.Dbf']), fileEntry('shapes/b/NOTES.txt', [1, 2, 3]),
                        fileEntry('shapes/b/a.dbt', [0]), fileEntry('shapes/b/ROADS.cpg', [...new TextEncoder().encode('UTF-8\n')])]),
                    fileEntry('shapes/a.DBF', files['shapes/a.DBF']),
                    fileEntry('shapes/ROADS.shp', [0, 0, 39, 10]),
                ]);
                const event = new Event('drop', { bubbles: true, cancelable: true });
                Object.defineProperty(event, 'dataTransfer', {
                    value: { items: [{ kind: 'file', webkitGetAsEntry: () => folder, getAsFile: () => null }], files: [] },
                });
                document.getElementById('drop').dispatchEvent(event);
            }, Object.fromEntries(Object.entries(tables).map(([path, file]) => [path, [...readFileSync(file)]])));
            await ran(tab, 3);
            const shown = await results(tab);
            const order = ['a.DBF', 'b/A.Dbf', 'b/ROADS.dbf'];
            assert.deepEqual(shown.tables.map(({ heading }) => heading.split(' — ')[0]), order);
            assert.deepEqual(shown.downloadAll, order.flatMap((path) => nativeIn(join(scratch, 'shapes'), path).output));
            assert.equal(shown.downloadName, 'ROADS.dbf.txt');
            // The notes find what is beside a table in its own folder, in any
            // case of letters: the sample's memo file, the roads' .cpg.
            const notes = Object.fromEntries(shown.tables.map(({ heading, notes: each }) =>
                [heading.split(' — ')[0], Object.fromEntries(each)]));
            assert.match(notes['b/A.Dbf'].memo, /^The memo file beside the table, a\.dbt, /);
            assert.match(notes['b/ROADS.dbf']['code-page'], / take the text as ROADS\.cpg says: "UTF-8"\./);
            // A folder that holds no table says so.
            await tab.run(() => {
                const empty = {
                    isDirectory: true, name: 'empty', fullPath: '/empty',
                    createReader: () => {
                        let given = false;
                        return { readEntries: (resolve) => resolve(given ? [] : ((given = true), [{
                            isDirectory: false, name: 'NOTES.txt', fullPath: '/empty/NOTES.txt',
                            file: (resolve2) => resolve2(new File(['notes'], 'NOTES.txt')) }])) };
                    },
                };
                const event = new Event('drop', { bubbles: true, cancelable: true });
                Object.defineProperty(event, 'dataTransfer', {
                    value: { items: [{ kind: 'file', webkitGetAsEntry: () => empty, getAsFile: () => null }], files: [] },
                });
                document.getElementById('drop').dispatchEvent(event);
            });
            await waitFor(tab, () => document.getElementById('summary').textContent ===
                'The drop held no table: a folder is searched for files whose names end in .dbf.');
            // A folder whose walk fails says so, where the last results were.
            await tab.setFiles('input#table', [second]);
            await ran(tab, 4);
            await tab.run(() => {
                const failing = {
                    isDirectory: true, name: 'gone', fullPath: '/gone',
                    createReader: () => ({ readEntries: (resolve, reject) => reject(new DOMException('gone', 'NotFoundError')) }),
                };
                const event = new Event('drop', { bubbles: true, cancelable: true });
                Object.defineProperty(event, 'dataTransfer', {
                    value: { items: [{ kind: 'file', webkitGetAsEntry: () => failing, getAsFile: () => null }], files: [] },
                });
                document.getElementById('drop').dispatchEvent(event);
            });
            await waitFor(tab, () => document.getElementById('summary').textContent === 'The drop could not be read '
                + '(NotFoundError): a folder may have changed or gone since it was dropped.');
            assert.equal((await results(tab)).tables.length, 0);
            // A folder slow to walk, and a pick while it is walked: the pick
            // is what is shown, then and after the walk.
            await tab.run((bytes) => {
                const slow = {
                    isDirectory: true, name: 'slow', fullPath: '/slow',
                    createReader: () => {
                        let given = false;
                        return { readEntries: (resolve) => setTimeout(() => resolve(given ? [] : ((given = true), [{
                            isDirectory: false, name: 'SLOW.DBF', fullPath: '/slow/SLOW.DBF',
                            file: (resolve2) => resolve2(new File([new Uint8Array(bytes)], 'SLOW.DBF')) }])), 1000) };
                    },
                };
                const event = new Event('drop', { bubbles: true, cancelable: true });
                Object.defineProperty(event, 'dataTransfer', {
                    value: { items: [{ kind: 'file', webkitGetAsEntry: () => slow, getAsFile: () => null }], files: [] },
                });
                document.getElementById('drop').dispatchEvent(event);
                window.walking = document.getElementById('summary').textContent;
            }, [...readFileSync(second)]);
            assert.equal(await tab.run(() => window.walking), 'Reading what was dropped…');
            await tab.setFiles('input#table', [first]);
            await ran(tab, 5);
            await new Promise((resolve) => setTimeout(resolve, 2500));
            const after = await results(tab);
            assert.deepEqual([after.run, after.summary, after.tables.map(({ heading }) => heading.split(' — ')[0]), after.picked],
                [5, '1 table: 1 listed', ['FIRST.DBF'], ['FIRST.DBF']]);
            // The same folder picked with the folder picker, as the browser
            // gives it: each file with its path below the picked folder's
            // parent.
            await tab.run((files) => {
                const picker = document.getElementById('folder');
                const given = Object.entries(files).map(([path, bytes]) => {
                    const file = new File([new Uint8Array(bytes)], path.split('/').pop());
                    Object.defineProperty(file, 'webkitRelativePath', { value: path });
                    return file;
                });
                Object.defineProperty(picker, 'files', { value: given, configurable: true });
                picker.dispatchEvent(new Event('change'));
            }, Object.fromEntries(Object.entries(tables).map(([path, file]) => [path, [...readFileSync(file)]])));
            await ran(tab, 8);
            const picked = await results(tab);
            assert.deepEqual(picked.tables.map(({ heading }) => heading.split(' — ')[0]), order);
            assert.deepEqual(picked.downloadAll, order.flatMap((path) => nativeIn(join(scratch, 'shapes'), path).output));
            await tab.close();
        });

        test('a single large table shows its progress and stops at Stop', { timeout: 60000 }, async () => {
            const big = join(scratch, 'BIG.DBF');
            writeFileSync(big, Buffer.alloc(40 * 1024 * 1024));
            const tab = await context.engine.open(url(where));
            await tab.setFiles('input#table', [big]);
            assert.equal(await tab.run(() => {
                const shown = !document.getElementById('progress').hidden;
                document.getElementById('stop').click();
                return shown;
            }), true);
            await waitFor(tab, () => document.getElementById('summary').textContent === 'Stopped after 0 of 1 table.');
            assert.equal((await results(tab)).tables.length, 0);
            // The next pick lists, in a new worker.
            await tab.setFiles('input#table', [first]);
            await ran(tab, 1);
            assert.equal((await results(tab)).summary, '1 table: 1 listed');
            await tab.close();
        });

        test('the keyboard opens the picker from the drop zone: Enter and Space', { timeout: 30000 }, async () => {
            const tab = await context.engine.open(url(where));
            await tab.run(() => {
                window.pickerOpened = 0;
                HTMLInputElement.prototype.click = function () {
                    window.pickerOpened += this.id === 'table' ? 1 : 0;
                };
            });
            await tab.press('#drop', 'Enter');
            await tab.press('#drop', 'Space');
            assert.equal(await tab.run(() => window.pickerOpened), 2);
            assert.deepEqual(await tab.run(() => [document.getElementById('drop').getAttribute('role'), document.getElementById('drop').tabIndex]),
                ['button', 0]);
            await tab.close();
        });

        // Chromium starts no download for a click that comes within a few
        // seconds of ten others (a limit of its own against pages that
        // download without end): a person's one click is enough.
        test('one click on the link downloads the listing under its name', {
            timeout: 30000, skip: engineName !== 'chromium' && 'does not apply: only playwright reports a download',
        }, async () => {
            const tab = await context.engine.open(url(where));
            await tab.setFiles('input#table', [second]);
            await ran(tab, 1);
            const [download] = await Promise.all([tab.page.waitForEvent('download'), tab.page.click('a#download')]);
            assert.equal(download.suggestedFilename(), 'SECOND.DBF.txt');
            assert.deepEqual([...readFileSync(await download.path())], listing(second));
            await tab.close();
        });

        test('the sample lists as the whole sample does', { timeout: 30000 }, async () => {
            const tab = await context.engine.open(url(where));
            await tab.run(() => document.getElementById('sample').click());
            await ran(tab, 1);
            const shown = await results(tab);
            assert.deepEqual([shown.download, shown.status, shown.picked], [listing(sample), '0', ['PEOPLE.DBF']]);
            await tab.close();
        });

        test('a read that fails is an error in words, and the next table lists under its own name', { timeout: 30000 }, async () => {
            const tab = await context.engine.open(url(where));
            await tab.run((bytes) => {
                // A file whose reads fail, as one changed since it was picked.
                const gone = () => Promise.reject(new DOMException('gone', 'NotReadableError'));
                const broken = { name: 'GONE.DBF', size: 100, slice: () => ({ arrayBuffer: gone }), stream: () => ({ getReader: () => ({ read: gone }) }) };
                const event = new Event('drop', { bubbles: true, cancelable: true });
                Object.defineProperty(event, 'dataTransfer', {
                    value: { items: [], files: [broken, new File([new Uint8Array(bytes)], 'SECOND.DBF')] },
                });
                document.body.dispatchEvent(event);
            }, [...readFileSync(second)]);
            await ran(tab, 2);
            const shown = await results(tab);
            assert.equal(shown.tables[0].heading, 'GONE.DBF — not run');
            assert.equal(shown.tables[0].error, 'GONE.DBF could not be listed: the browser could not read it (NotReadableError): ' +
                'a file changed since it was picked, or a folder, cannot be read.');
            assert.equal(shown.tables[0].listing, null);
            assert.equal(shown.tables[1].heading, 'SECOND.DBF — status 0: listed');
            assert.deepEqual([shown.download, shown.downloadName, shown.downloadAll], [listing(second), 'SECOND.DBF.txt', listing(second)]);
            assert.equal(shown.summary, '2 tables: 1 listed, 1 not run');
            await tab.close();
        });

        test('a table read further than its first bytes takes a run for each doubling of what is held, no more',
            { timeout: 30000 }, async () => {
                // 4,000 fields: 128,033 bytes, of which the page holds 16 KiB
                // at first (or the stream's first piece, if larger).
                const tab = await context.engine.open(url(where));
                await tab.run(() => {
                    const { postMessage } = Worker.prototype;
                    window.runsAsked = 0;
                    Worker.prototype.postMessage = function (message, ...rest) {
                        window.runsAsked += message.runs ? 1 : 0;
                        return postMessage.call(this, message, ...rest);
                    };
                });
                await tab.setFiles('input#table', [many[0]]);
                await ran(tab, 1);
                assert.deepEqual((await results(tab)).download, listing(many[0]));
                const runs = await tab.run(() => window.runsAsked);
                assert.ok(runs >= 1 && runs <= 1 + Math.ceil(Math.log2(128033 / (16 * 1024))), `${runs} runs`);
                await tab.close();
            });

        test('a program that does not compile, and a worker that dies, answer every run with an error', { timeout: 30000 }, async () => {
            for (const [part, broken, said] of [
                ['kelvor-module', 'AAAA', /^FIRST\.DBF could not be listed: the program could not be started: /],
                ['kelvor-worker', 'throw new Error("broken");', /^FIRST\.DBF could not be listed: the page's worker stopped \(/],
            ]) {
                const tab = await context.engine.open(url(where));
                const sound = await tab.run(([id, text]) => {
                    const element = document.getElementById(id);
                    const before = element.textContent;
                    element.textContent = text;
                    return before;
                }, [part, broken]);
                await tab.setFiles('input#table', [first, second]);
                await ran(tab, 2);
                const shown = await results(tab);
                assert.match(shown.tables[0].error ?? '', said);
                assert.match(shown.tables[1].error ?? '', new RegExp(said.source.replace('FIRST', 'SECOND')));
                assert.equal(shown.status, 'error');
                if (part === 'kelvor-worker') {
                    // The next run makes a new worker, of the page's parts as they are then.
                    await tab.run(([id, text]) => (document.getElementById(id).textContent = text), [part, sound]);
                    await tab.setFiles('input#table', [first]);
                    await ran(tab, 3);
                    assert.deepEqual([(await results(tab)).status, (await results(tab)).download], ['0', listing(first)]);
                }
                await tab.close();
            }
        });

        test('the contract program holds on the page\'s own worker', { timeout: 30000 }, async () => {
            const tab = await context.engine.open(url(where));
            const answer = await tab.run(async ({ program, table }) => {
                const worker = new Worker(URL.createObjectURL(new Blob([document.getElementById('kelvor-worker').textContent])));
                worker.postMessage({ module: new Uint8Array(program) });
                const bytes = new Uint8Array(table);
                // The first 16 KiB, then as far as the run asks, as the page reads.
                let given = bytes.subarray(0, 16384);
                for (let runs = 1; ; ++runs) {
                    const reply = await new Promise((resolve) => {
                        worker.onmessage = ({ data }) => resolve(data);
                        worker.postMessage({ id: runs, runs: [['contract', 'PEOPLE.DBF', '.', 'MISSING.DBF', '-']],
                            tables: [{ path: 'PEOPLE.DBF', size: bytes.length, bytes: given }] });
                    });
                    if (!reply.need) {
                        const [result] = reply.results;
                        const decoded = (array) => String.fromCharCode(...array);
                        return { ...result, output: decoded(result.output), errors: decoded(result.errors), runs };
                    }
                    given = bytes.subarray(0, Math.max(reply.need.end, 2 * given.length));
                }
            }, { program: [...readFileSync(process.env.KELVOR_CONTRACT_WASM)], table: [...readFileSync(sample)] });
            assert.deepEqual(answer, { output: 'contract\n', errors: '', status: 0, cut: false, runs: 3 });
            await tab.close();
        });
    });
}
