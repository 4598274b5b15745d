// Times kelvor.html in each engine against that engine's own floor: 1,000
// and 10,000 tables of six fields picked at once, from the change event to
// the last listing and its notes shown (#status's run count, by the page's
// own clock), against F, the same browser's reads of the same files (each
// whole, and each stream's first piece, whichever is faster, 64 in flight,
// from an input of their own) and the appending of as many sections of the
// same size in blocks of 100, one piece of HTML each, with nothing run.
// Each round times the page and then F, in the same minutes; the figures
// are the medians of the rounds.
//   cmake --workflow --preset wasi && (cd web && npm ci --os=win32 --cpu=x64 --no-bin-links)
//   node bench/web-engines.mjs [ROUNDS] [ENGINE...]
// KELVOR_PAGE names the page (default: the wasi build's own).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launch, waitFor } from '../web/tests/engines.mjs';
import { Table } from '../web/tests/table.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const pagePath = process.env.KELVOR_PAGE ?? join(root, 'build/wasi/kelvor.html');
const rounds = Number(process.argv[2] ?? 4);
const engines = process.argv.length > 3 ? process.argv.slice(3) : ['chromium', 'firefox', 'webkit'];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const scratch = mkdtempSync(join(tmpdir(), 'kelvor-bench-engines-'));
const table = new Table().header({}).field('NAME', 'C', 20).field('BIRTHDAY', 'D', 8).field('MARRIED', 'L', 1)
    .field('NOTES', 'M', 10).field('SALARY', 'N', 9, 2).field('RATING', 'F', 4).terminator().bytes();
const tablesOf = (count, name) => Array.from({ length: count }, (_, i) => {
    const path = join(scratch, `${name}${String(i).padStart(5, '0')}.DBF`);
    writeFileSync(path, table);
    return path;
});
// Two sets of each size, picked in turn: a pick of the files the input
// already holds changes nothing, and starts nothing.
const sets = { '1,000': [tablesOf(1000, 'T'), tablesOf(1000, 'V')], '10,000': [tablesOf(10000, 'U'), tablesOf(10000, 'W')] };

// The page's time for a pick of `paths`: from the change event to the run
// count reaching the tables', by the page's clock.
async function pageTime(tab, paths) {
    const before = await tab.run(() => {
        window.benchTimes = [];
        return Number(document.getElementById('status').dataset.run);
    });
    await tab.setFiles('input#table', paths);
    await waitFor(tab, (until) => Number(document.getElementById('status').dataset.run) >= until, before + paths.length,
        { timeout: 600000, what: `${paths.length} listings` });
    return tab.run(() => window.benchTimes.at(-1));
}

// F for `paths`, in an input of its own.
async function floorTime(tab, paths) {
    await tab.setFiles('input#bench-floor', paths);
    return tab.run(async () => {
        const files = [...document.getElementById('bench-floor').files];
        const inFlight = async (read) => {
            const start = performance.now();
            let next = 0;
            await Promise.all(Array.from({ length: 64 }, async () => {
                while (next < files.length) {
                    await read(files[next++]);
                }
            }));
            return performance.now() - start;
        };
        const whole = await inFlight((file) => file.arrayBuffer());
        const firstPiece = await inFlight(async (file) => {
            const reader = file.stream().getReader();
            await reader.read();
            reader.cancel();
        });
        // Sections the size of the page's: a heading, an 11-line listing and
        // four notes, 100 to a block.
        const listing = `${'Field  Field Name  Type       Width    Dec\n'.repeat(11)}`;
        const notes = '<li>A note of about a hundred and fifty characters, as the notes of such a table are, which is what each says of it.</li>'
            .repeat(4);
        const start = performance.now();
        const container = document.body.appendChild(document.createElement('div'));
        for (let at = 0; at < files.length; at += 100) {
            const block = container.appendChild(document.createElement('div'));
            block.style.contentVisibility = 'auto';
            block.insertAdjacentHTML('beforeend', files.slice(at, at + 100).map((file, i) =>
                `<section id="floor-${at + i}"><h2>${file.name}</h2><pre>${listing}</pre><ul>${notes}</ul></section>`).join(''));
            await new Promise((resolve) => setTimeout(resolve, 0));
        }
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
        const appended = performance.now() - start;
        container.remove();
        return Math.min(whole, firstPiece) + appended;
    });
}

try {
    console.log(`kelvor.html against each engine's floor F, ${new Date().toISOString().slice(0, 10)}, ${rounds} rounds, medians`);
    console.log('engine     tables   page ms   F ms   page / F');
    for (const engineName of engines) {
        const engine = await launch(engineName);
        try {
            const tab = await engine.open(pathToFileURL(pagePath).href);
            await tab.run(() => {
                document.body.appendChild(Object.assign(document.createElement('input'),
                    { type: 'file', multiple: true, id: 'bench-floor' }));
                document.getElementById('table').addEventListener('change', () => (window.benchPicked = performance.now()),
                    { capture: true });
                new MutationObserver(() => window.benchTimes?.push(performance.now() - window.benchPicked))
                    .observe(document.getElementById('status'), { attributes: true, attributeFilter: ['data-run'] });
            });
            // The worker and its module, once, before the rounds.
            await pageTime(tab, sets['1,000'][0].slice(0, 10));
            for (const [what, pair] of Object.entries(sets)) {
                const times = { page: [], floor: [] };
                for (let round = 0; round < rounds; ++round) {
                    times.page.push(await pageTime(tab, pair[round % 2]));
                    times.floor.push(await floorTime(tab, pair[(round + 1) % 2]));
                }
                const [page, floor] = [median(times.page), median(times.floor)];
                console.log(`${engineName.padEnd(10)} ${what.padStart(6)} ${page.toFixed(0).padStart(9)} ${floor.toFixed(0).padStart(6)}`
                    + `   ${(page / floor).toFixed(2)}   (page ${times.page.map((t) => t.toFixed(0)).join(', ')}; F ${times.floor.map((t) => t.toFixed(0)).join(', ')})`);
            }
            await tab.close();
        } finally {
            await engine.close();
        }
    }
} finally {
    rmSync(scratch, { recursive: true, force: true });
}
