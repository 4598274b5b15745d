// The package's API: notes(paths), the records of kelvor-notes --json, one a
// path in the order given, as an async iterator. The program runs in this
// process on the programs' own host over the system's files (see
// system-files.mjs), kelvor-notes.wasm compiled once, over the paths a few
// hundred at a time, each run's output held until the run ends.
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';

import { runOnSystem } from './system-files.mjs';
import { errno } from './wasi-host.js';

// The paths of one run: a run's arguments and its records held at once.
const pathsARun = 512;

// A run of kelvor-notes that could not be made, or that ended otherwise
// than with a record for each path: the program's words, where it said any.
export class KelvorError extends Error {}

let compiled = null;
const programModule = () => (compiled ??= readFile(new URL('./kelvor-notes.wasm', import.meta.url)).then((bytes) => WebAssembly.compile(bytes)));

function pathOf(given) {
    const path = given instanceof URL ? fileURLToPath(given) : given;
    if (typeof path !== 'string') {
        throw new TypeError(`a path is a string or a file: URL, not ${typeof path}`);
    }
    if (path.includes('\0')) {
        throw new TypeError(`a path holds a NUL character, which no file's name can: ${JSON.stringify(path)}`);
    }
    return path;
}

// The records of one run over `paths`.
async function runOver(paths) {
    const written = { 1: [], 2: [] };
    const streams = {
        write: (descriptor, bytes) => {
            written[descriptor].push(Buffer.from(bytes));
            return errno.success;
        },
        read: () => 0,
    };
    const status = runOnSystem(await programModule(), 'kelvor-notes', ['--json', '--', ...paths], streams);
    const said = Buffer.concat(written[2]).toString('utf8').trim();
    if ((status !== 0 && status !== 1) || said !== '') {
        throw new KelvorError(said || `kelvor-notes ended with status ${status}`);
    }
    const lines = Buffer.concat(written[1]).toString('utf8').split('\n').slice(0, -1);
    return lines.map((line) => JSON.parse(line));
}

// Yields the record of each of `paths` (an iterable or an async iterable of
// paths: strings or file: URLs) in turn, as kelvor-notes --json writes it. A
// table that cannot be read is a record with status 1 and the program's
// message, and the run goes on; a run that cannot be made throws KelvorError.
export async function* notes(paths) {
    let batch = [];
    for await (const given of paths) {
        batch.push(pathOf(given));
        if (batch.length === pathsARun) {
            yield* await runOver(batch);
            batch = [];
        }
    }
    if (batch.length > 0) {
        yield* await runOver(batch);
    }
}
