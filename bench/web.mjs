// Times the page, kelvor.html, in the system's headless Chromium: from the
// moment a file is picked (the input's change event) to the listing shown
// (#status updated), on a 6-field table, a 128-field table and a sparse table
// of 4 GiB, against a whole run of the native program on the same file; then
// 1,000 small tables picked at once, five times over, and 10,000 twice, from
// the pick to the last listing shown, against the browser's own reads of the
// same 10,000 files with nothing run or shown; Stop on 10,000; and the page's
// memory (the JavaScript heaps of the page and its worker) as it goes.
//   cmake --workflow --preset wasi && (cd web && npm ci) && node bench/web.mjs [RUNS]
// KELVOR_PAGE and KELVOR_NATIVE name the page and the program (default: the
// wasi and release-musl builds' own).
import { spawnSync } from 'node:child_process';
import { closeSync, ftruncateSync, mkdtempSync, openSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { chromium } from '../web/node_modules/playwright-core/index.mjs';
import { programPath } from '../web/tests/engines.mjs';
import { Table } from '../web/tests/table.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const pagePath = process.env.KELVOR_PAGE ?? join(root, 'build/wasi/kelvor.html');
const nativeProgram = process.env.KELVOR_NATIVE ?? join(root, 'build/release-musl/kelvor');
const runs = Number(process.argv[2] ?? 50);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const scratch = mkdtempSync(join(tmpdir(), 'kelvor-bench-'));
const tables = {
    '6 fields': new Table().header({}).field('NAME', 'C', 20).field('BIRTHDAY', 'D', 8).field('MARRIED', 'L', 1)
        .field('NOTES', 'M', 10).field('SALARY', 'N', 9, 2).field('RATING', 'F', 4).terminator(),
    '128 fields': new Table().header({}).fields(128).terminator(),
};
const paths = Object.fromEntries(Object.entries(tables).map(([what, table]) => {
    const path = join(scratch, `${what.replace(' ', '')}.DBF`);
    writeFileSync(path, table.bytes());
    return [what, path];
}));
paths['4 GiB, sparse'] = join(scratch, 'HUGE.DBF');
const huge = openSync(paths['4 GiB, sparse'], 'w');
writeSync(huge, new Table().header({ records: 0xffffffff }).field('NAME', 'C', 20).terminator().bytes());
ftruncateSync(huge, 4 * 1024 ** 3);
closeSync(huge);

const browser = await chromium.launch({
    executablePath: programPath('CHROMIUM', ['chromium', 'chromium-browser']),
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage();
await page.goto(pathToFileURL(pagePath).href);
// Waits until the page has shown `run` listings since it was opened. The
// driver's own wait for a selector would walk the whole document on every
// frame, which on 10,000 listings costs the page more than a second.
const shownUpTo = (run, timeout = 30000) => page.waitForFunction(
    (until) => Number(document.getElementById('status').dataset.run) >= until, run, { polling: 20, timeout });
// The worker starts with the first run.
const [worker] = await Promise.all([page.waitForEvent('worker'), page.setInputFiles('input#table', paths['6 fields'])]);
await shownUpTo(1);
// The page's own clock: picked at the change event, shown when #status changes.
await page.evaluate(() => {
    window.picked = 0;
    window.times = [];
    document.getElementById('table').addEventListener('change', () => (window.picked = performance.now()), { capture: true });
    new MutationObserver(() => window.times.push(performance.now() - window.picked))
        .observe(document.getElementById('status'), { attributes: true, attributeFilter: ['data-run'] });
});
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');
const heap = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const pageHeap = metrics.find((metric) => metric.name === 'JSHeapUsedSize').value;
    const workerHeap = await worker.evaluate(() => performance.memory?.usedJSHeapSize ?? 0);
    return (pageHeap + workerHeap) / 1024;
};

console.log(`kelvor.html in headless Chromium, ${new Date().toISOString().slice(0, 10)}, ${runs} listings a table`);
console.log('table            page ms (median, picked to shown)   native ms (median, whole run)   heap KiB before / after');
let run = 1;
for (const [what, path] of Object.entries(paths)) {
    const before = await heap();
    await page.evaluate(() => (window.times = []));
    for (let i = 0; i < runs; ++i) {
        await page.setInputFiles('input#table', []);
        await page.setInputFiles('input#table', path);
        await shownUpTo(++run);
    }
    const pageTimes = await page.evaluate(() => window.times);
    const nativeTimes = Array.from({ length: runs }, () => {
        const start = process.hrtime.bigint();
        spawnSync(nativeProgram, [path], { stdio: 'ignore' });
        return Number(process.hrtime.bigint() - start) / 1e6;
    });
    const after = await heap();
    console.log(`${what.padEnd(16)} ${median(pageTimes).toFixed(2).padStart(10)}${median(nativeTimes).toFixed(2).padStart(36)}` +
        `${before.toFixed(0).padStart(26)} / ${after.toFixed(0)}`);
}

// Many small tables at once: `count` of them, `name`0000.DBF and on, each
// the 6-field table; picked `picks` times, each time from the pick to the
// last listing, and the heap after it, the garbage collected.
const smallTables = (count, name) => Array.from({ length: count }, (_, i) => {
    const path = join(scratch, `${name}${String(i).padStart(String(count).length, '0')}.DBF`);
    writeFileSync(path, tables['6 fields'].bytes());
    return path;
});
async function pickAtOnce(what, tablePaths, picks) {
    console.log(`\n${what.padEnd(41)} page ms (picked to the last shown)   heap KiB after`);
    for (let pick = 1; pick <= picks; ++pick) {
        await page.evaluate(() => (window.times = []));
        await page.setInputFiles('input#table', []);
        await page.setInputFiles('input#table', tablePaths);
        run += tablePaths.length;
        await shownUpTo(run, 300000);
        const last = await page.evaluate(() => window.times.at(-1));
        await cdp.send('HeapProfiler.collectGarbage');
        console.log(`pick ${pick}${last.toFixed(0).padStart(62)}${(await heap()).toFixed(0).padStart(17)}`);
    }
}
await pickAtOnce('1,000 tables of 6 fields picked at once', smallTables(1000, 'T'), 5);
// Ten times as many, from one folder, twice; then Stop on them, from the
// click to the worker ended and the progress gone.
const tenThousand = smallTables(10000, 'U');
await pickAtOnce('10,000 tables of 6 fields picked at once', tenThousand, 2);
// What the browser itself takes to read the same 10,000 files, whole, 64 at
// a time, in an input of their own, with nothing run or shown: the least
// that listing them can cost.
await page.evaluate(() => document.body.appendChild(Object.assign(document.createElement('input'),
    { type: 'file', multiple: true, id: 'reads-alone', hidden: true })));
await page.setInputFiles('input#reads-alone', tenThousand);
const readsAlone = await page.evaluate(async () => {
    const files = [...document.getElementById('reads-alone').files];
    const start = performance.now();
    let next = 0;
    await Promise.all(Array.from({ length: 64 }, async () => {
        while (next < files.length) {
            await files[next++].arrayBuffer();
        }
    }));
    document.getElementById('reads-alone').remove();
    return performance.now() - start;
});
console.log(`the browser's reads of the same files alone${readsAlone.toFixed(0).padStart(44)}`);
console.log('\nStop on 10,000 tables, once 100 are shown     ms (click to the worker ended)   ms (click to the progress gone)');
for (let stop = 1; stop <= 3; ++stop) {
    await page.setInputFiles('input#table', []);
    await page.evaluate(() => {
        window.ended = null;
        const { terminate } = Worker.prototype;
        Worker.prototype.terminate = function () {
            window.ended ??= performance.now();
            return terminate.call(this);
        };
    });
    await page.setInputFiles('input#table', tenThousand);
    await shownUpTo(run + 100);
    const [toEnded, toGone] = await page.evaluate(() => new Promise((resolve) => {
        const clicked = performance.now();
        document.getElementById('stop').click();
        const gone = () => (document.getElementById('progress').hidden
            ? resolve([window.ended - clicked, performance.now() - clicked]) : requestAnimationFrame(gone));
        gone();
    }));
    run = await page.evaluate(() => Number(document.getElementById('status').dataset.run));
    console.log(`stop ${stop}${toEnded.toFixed(1).padStart(46)}${toGone.toFixed(1).padStart(33)}`);
}
await browser.close();
rmSync(scratch, { recursive: true, force: true });
