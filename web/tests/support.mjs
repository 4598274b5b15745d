// What the page's tests share: the engine under test (KELVOR_ENGINE), the
// page opened from disk and from a server on 127.0.0.1, the native
// program's own listing of a file, and the page's results as it holds them.
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { basename, dirname } from 'node:path';
import { after, before } from 'node:test';
import { pathToFileURL } from 'node:url';

import { launch, waitFor } from './engines.mjs';

export const pagePath = process.env.KELVOR_PAGE;
export const engineName = process.env.KELVOR_ENGINE ?? 'chromium';

// What the native program writes for `name`, run in `folder`.
export function nativeIn(folder, name) {
    const run = spawnSync(process.env.KELVOR_NATIVE, [name], { cwd: folder });
    return { output: [...run.stdout], errors: [...run.stderr], status: run.status };
}

// What the native program writes for `path`, run in the file's folder on its name.
export const native = (path) => nativeIn(dirname(path), basename(path));

// The page's places: from disk and from a server on 127.0.0.1.
export const placeNames = ['from disk', 'from 127.0.0.1'];

// The engine, and the page's address in each place, for the tests of one file.
export function usePage() {
    const context = { engine: null, urls: {} };
    let server;
    before(async () => {
        context.engine = await launch(engineName);
        server = createServer((request, response) => {
            response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
            response.end(readFileSync(pagePath));
        });
        await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
        const [disk, loopback] = placeNames;
        context.urls = {
            [disk]: pathToFileURL(pagePath).href,
            [loopback]: `http://127.0.0.1:${server.address().port}/kelvor.html`,
        };
    });
    after(async () => {
        await context.engine?.close();
        server?.close();
    });
    return context;
}

// Waits for the page's run count to reach `run`.
export function ran(tab, run) {
    return waitFor(tab, (wanted) => document.getElementById('status').dataset.run === String(wanted), run,
        { what: `run ${run}` });
}

// What the page ended with: the status, the run count, the summary, the
// bytes behind each download link (null where it is hidden), and each
// table's heading, error, listing and notes ([name, words]) as shown.
export async function results(tab) {
    const shown = await tab.run(async () => {
        const bytesOf = async (id) => {
            const link = document.getElementById(id);
            if (link.hidden) {
                return null;
            }
            const bytes = await window.kelvorBytesBehind(link.href);
            if (bytes === null) {
                throw new Error(`a#${id} is offered, but its address is no object URL that the page made`);
            }
            return bytes;
        };
        const text = (section, selector) => section.querySelector(selector)?.textContent ?? null;
        return {
            status: document.getElementById('status').textContent,
            run: Number(document.getElementById('status').dataset.run),
            summary: document.getElementById('summary').textContent,
            download: await bytesOf('download'),
            downloadName: document.getElementById('download').getAttribute('download'),
            downloadAllName: document.getElementById('download-all').getAttribute('download'),
            downloadAll: await bytesOf('download-all'),
            tables: [...document.querySelectorAll('#results section')].map((section) => ({
                heading: text(section, 'h2'),
                notes: [...section.querySelectorAll('ul.notes > li')].map((li) => [li.dataset.note, li.textContent]),
                error: text(section, '.error'),
                listing: text(section, 'pre.listing'),
                errors: text(section, 'pre.errors'),
            })),
            picked: [...document.getElementById('table').files].map((file) => file.name),
        };
    });
    const bytes = (base64) => (base64 === null ? null : [...Buffer.from(base64, 'base64')]);
    return { ...shown, download: bytes(shown.download), downloadAll: bytes(shown.downloadAll) };
}
