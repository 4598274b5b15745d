// kelvor-notes as the page runs it, for the notes' cases
// (tests/notes/run_cases): the page's module on the page's own WASI host in
// node, over the files of each path's folder, each read as the page reads
// it (its first 16 KiB, then what the run asks). Its output, errors and
// status are the program's.
//   node notes-through-the-page.mjs kelvor-page.wasm [--json] PATH...
import { closeSync, openSync, readFileSync, readSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { firstRead, readAsked } from '../runs.js';
import { NeedBytes, runProgram } from '../worker.js';

const [modulePath, ...args] = process.argv.slice(2);
const module = new WebAssembly.Module(readFileSync(modulePath));

// A file on disk as the page holds a picked one: its size, and any of its
// bytes on demand. (Node's own blob of a file wraps sizes at 4 GiB.)
function fileAt(path) {
    const { size } = statSync(path);
    const slice = (start, end) => ({
        arrayBuffer: async () => {
            const bytes = new Uint8Array(Math.max(0, Math.min(end, size) - start));
            const descriptor = openSync(path, 'r');
            try {
                for (let at = 0; at < bytes.length;) {
                    const count = readSync(descriptor, bytes, at, bytes.length - at, start + at);
                    if (count === 0) {
                        break;
                    }
                    at += count;
                }
            } finally {
                closeSync(descriptor);
            }
            return bytes.buffer;
        },
    });
    return { size, slice };
}

// The paths among the arguments, as kelvor-notes takes them.
const ending = args.indexOf('--');
const paths = ending < 0 ? args.filter((arg) => !arg.startsWith('-')) : args.slice(ending + 1);

// Each path's folder handed over whole, its folders too.
const files = new Map();
const tables = [];
for (const folder of new Set(paths.map((path) => dirname(path)))) {
    for (const name of readdirSync(folder)) {
        const path = folder === '.' ? name : join(folder, name);
        if (files.has(path)) {
            continue;
        }
        if (statSync(path).isDirectory()) {
            files.set(path, null);
            tables.push({ path, folder: true });
            continue;
        }
        const file = fileAt(path);
        files.set(path, file);
        tables.push({ path, size: file.size, bytes: new Uint8Array(await file.slice(0, firstRead).arrayBuffer()) });
    }
}

for (;;) {
    try {
        const { output, errors, status } = runProgram(module, ['kelvor-notes', ...args], tables);
        process.stdout.write(output);
        process.stderr.write(errors);
        process.exitCode = status;
        break;
    } catch (thrown) {
        if (!(thrown instanceof NeedBytes)) {
            throw thrown;
        }
        const held = tables.find(({ path }) => path === thrown.path);
        const why = await readAsked(held, files.get(held.path), thrown);
        if (why !== null) {
            process.stderr.write(`${thrown.path}: ${why}\n`);
            process.exitCode = 3;
            break;
        }
    }
}
