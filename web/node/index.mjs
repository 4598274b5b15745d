// The package's API: notes(paths), the records of kelvor-notes --json, one a
// path in the order given, as an async iterator. The program runs in this
// process under node's WASI (kelvor-notes.wasm, compiled once), over the
// paths a few hundred at a time, each run's output in a file of its own
// that is read when the run ends; the folders it may open are those the
// runner gives it (see kelvor.mjs and windows.mjs).
import { closeSync, existsSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { windowsHost, windowsImports } from './windows.mjs';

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
async function runOver(paths, scratch) {
    const { WASI } = await import('node:wasi');
    const onWindows = process.platform === 'win32';
    const args = ['--json', '--', ...paths];
    const host = onWindows ? windowsHost(process.cwd(), args, existsSync) : { preopens: { '/': '/' }, pwd: process.cwd() };
    const output = openSync(join(scratch, 'output'), 'w+');
    const errors = openSync(join(scratch, 'errors'), 'w+');
    let status;
    try {
        const wasi = new WASI({ version: 'preview1', args: ['kelvor-notes', ...args], env: { PWD: host.pwd },
            preopens: host.preopens, stdout: output, stderr: errors, returnOnExit: true });
        let memory = null;
        const imports = onWindows ? windowsImports(wasi.wasiImport, host, () => memory) : wasi.wasiImport;
        const instance = await WebAssembly.instantiate(await programModule(), { wasi_snapshot_preview1: imports });
        memory = instance.exports.memory;
        status = wasi.start(instance);
    } finally {
        closeSync(output);
        closeSync(errors);
    }
    const said = readFileSync(join(scratch, 'errors'), 'utf8').trim();
    if ((status !== 0 && status !== 1) || said !== '') {
        throw new KelvorError(said || `kelvor-notes ended with status ${status}`);
    }
    const lines = readFileSync(join(scratch, 'output'), 'utf8').split('\n').slice(0, -1);
    return lines.map((line) => JSON.parse(line));
}

// Yields the record of each of `paths` (an iterable or an async iterable of
// paths: strings or file: URLs) in turn, as kelvor-notes --json writes it. A
// table that cannot be read is a record with status 1 and the program's
// message, and the run goes on; a run that cannot be made throws KelvorError.
export async function* notes(paths) {
    const scratch = mkdtempSync(join(tmpdir(), 'kelvor-notes-'));
    try {
        let batch = [];
        for await (const given of paths) {
            batch.push(pathOf(given));
            if (batch.length === pathsARun) {
                yield* await runOver(batch, scratch);
                batch = [];
            }
        }
        if (batch.length > 0) {
            yield* await runOver(batch, scratch);
        }
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
}
