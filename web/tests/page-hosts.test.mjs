// The cases that every host keeps (tests/hosts/cases.json) that apply to the
// page, in one engine (KELVOR_ENGINE): each case's files picked as a folder,
// as the folder picker gives them, and what the page makes of its table.
//   KELVOR_PAGE=kelvor.html KELVOR_NATIVE=kelvor KELVOR_ENGINE=firefox node --test page-hosts.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { waitFor } from './engines.mjs';
import { pagePath, ran, usePage } from './support.mjs';

const top = fileURLToPath(new URL('../..', import.meta.url));
const hosts = JSON.parse(readFileSync(join(top, 'tests/hosts/cases.json'), 'utf8'));
const sample = [...readFileSync(join(top, 'examples/PEOPLE.DBF'))];
const golden = readFileSync(join(top, 'tests/golden/PEOPLE.txt'), 'latin1');
const scratch = mkdtempSync(join(tmpdir(), 'kelvor-page-hosts-'));
after(() => rmSync(scratch, { recursive: true, force: true }));
const context = usePage();
const MiB = 1024 * 1024;

// Picks the folder "cases" holding `files` ({ path: bytes, or { zeros: N } }),
// as the folder picker gives it: each file with its path below the folder's
// parent. Where `stop` is 'before', Stop is clicked as the pick comes; where
// it is 'during', once the run has been sent to the worker. Yields how many
// workers were made and how many ended.
function pickFolder(tab, files, stop) {
    return tab.run(({ files, stop }) => {
        window.workers = { made: 0, ended: 0 };
        const { terminate, postMessage } = Worker.prototype;
        window.Worker = class extends Worker {
            constructor(...given) {
                super(...given);
                ++window.workers.made;
            }
        };
        Worker.prototype.terminate = function ended() {
            ++window.workers.ended;
            return terminate.call(this);
        };
        Worker.prototype.postMessage = function sent(message, ...rest) {
            postMessage.call(this, message, ...rest);
            if (stop === 'during' && 'runs' in message) {
                queueMicrotask(() => document.getElementById('stop').click());
            }
        };
        const picker = document.getElementById('folder');
        const given = Object.entries(files).map(([path, bytes]) => {
            const content = bytes.zeros === undefined ? new Uint8Array(bytes) : new Uint8Array(bytes.zeros);
            const file = new File([content], path.split('/').pop());
            Object.defineProperty(file, 'webkitRelativePath', { value: `cases/${path}` });
            return file;
        });
        Object.defineProperty(picker, 'files', { value: given, configurable: true });
        picker.dispatchEvent(new Event('change'));
        if (stop === 'before') {
            document.getElementById('stop').click();
        }
    }, { files, stop });
}

// What the page shows of its one table, read in the page: a listing may be
// 16 MiB, so only its length, its start and its end come back.
const shownTable = (tab) => tab.run(() => {
    const section = document.querySelector('#results section');
    const listing = section?.querySelector('pre.listing')?.textContent ?? null;
    return {
        summary: document.getElementById('summary').textContent,
        status: document.getElementById('status').textContent,
        heading: section?.querySelector('h2').firstChild.textContent ?? null,
        listing: listing !== null && listing.length < 4096 ? listing : null,
        length: listing?.length ?? 0,
        start: listing?.slice(0, 4096) ?? null,
        last: listing?.at(-1) ?? null,
        words: section?.querySelector('p.error')?.textContent ?? null,
        workers: window.workers,
    };
});

for (const testCase of hosts.cases.filter(({ hosts: applies }) => applies.includes('page'))) {
    test(testCase.name, { timeout: 60000 }, async () => {
        const files = Object.fromEntries(Object.entries(testCase.files).map(([path, content]) =>
            [path, content === 'sample' ? sample : typeof content === 'string' ? [...Buffer.from(content, 'latin1')] : content]));
        const tab = await context.engine.open(pathToFileURL(pagePath).href);
        await pickFolder(tab, files, testCase.stop);
        if (testCase.outcome === 'stopped') {
            await waitFor(tab, () => document.getElementById('summary').textContent.startsWith('Stopped'));
            const shown = await shownTable(tab);
            assert.deepEqual([shown.summary, shown.heading], ['Stopped after 0 of 1 table.', null]);
            // Stopped before, no worker was made; during, the one that held
            // the run was ended.
            const made = testCase.stop === 'before' ? 0 : 1;
            assert.deepEqual(shown.workers, { made, ended: made });
            await tab.close();
            return;
        }
        await ran(tab, 1);
        const shown = await shownTable(tab);
        assert.equal(shown.heading, testCase.table);
        if (testCase.outcome === 'listed') {
            assert.deepEqual([shown.status, shown.summary], ['0', '1 table: 1 listed']);
            assert.equal(shown.listing, golden.replace('database : PEOPLE.DBF', `database : ${testCase.table}`));
        } else if (testCase.outcome === 'failure') {
            assert.deepEqual([shown.status, shown.summary, shown.listing], ['1', '1 table: 1 not listed', `${testCase.words}\n`]);
        } else {
            // The program's own first lines, to the last whole line within
            // 16 MiB, and the sentence after them.
            const [name] = Object.keys(testCase.files);
            writeFileSync(join(scratch, name), Buffer.alloc(testCase.files[name].zeros));
            // The native program's first bytes of its 83 MB, the rest not read.
            const first = execFileSync('sh', ['-c', '"$0" "$1" | head -c 4096', process.env.KELVOR_NATIVE, name], { cwd: scratch });
            assert.deepEqual([shown.status, shown.summary, shown.words, shown.last], ['cut', '1 table: 1 cut', hosts.cut, '\n']);
            assert.ok(shown.length <= 16 * MiB && shown.length > 16 * MiB - 100, `${shown.length} characters held`);
            // Its bytes are ASCII and zeros, which the page shows as the
            // blank that the DOS screen shows.
            assert.equal(shown.start, first.toString('latin1').replaceAll('\0', ' '));
        }
        await tab.close();
    });
}
