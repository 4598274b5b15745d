// The page's worker, web/worker.js, held to the contract that every other
// system's calls keep: the contract program built for WASI runs on the
// worker's own imports in node, through a host that hands them a File's
// bytes as the page does (the first 16 KiB, then as far as a run asks);
// and kelvor.wasm lists through them as the native program does.
//   KELVOR_WASM=kelvor.wasm KELVOR_CONTRACT_WASM=…contract.wasm KELVOR_NATIVE=kelvor node --test worker.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { File } from 'node:buffer';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { NeedBytes, runProgram } from '../worker.js';
import { Table } from './table.mjs';

const module = new WebAssembly.Module(readFileSync(process.env.KELVOR_WASM));
const contract = new WebAssembly.Module(readFileSync(process.env.KELVOR_CONTRACT_WASM));
const sample = readFileSync(new URL('../../examples/PEOPLE.DBF', import.meta.url));
const golden = readFileSync(new URL('../../tests/golden/PEOPLE.txt', import.meta.url));
const firstRead = 16 * 1024;

// Runs `program` on `args` over `files` ({ path, file }) as the page does:
// each table's first bytes, then, for each NeedBytes, as far as the run asks
// (at least twice as far as before). Yields the result and the runs made.
async function runOnFiles(program, args, files) {
    const tables = await Promise.all(files.map(async ({ path, file }) => ({
        path, size: file.size, bytes: new Uint8Array(await file.slice(0, firstRead).arrayBuffer()),
    })));
    for (let runs = 1; ; ++runs) {
        try {
            return { ...runProgram(program, args, tables), runs };
        } catch (thrown) {
            if (!(thrown instanceof NeedBytes)) {
                throw thrown;
            }
            const index = tables.findIndex((each) => each.path === thrown.path);
            const table = tables[index];
            const end = Math.min(table.size, Math.max(thrown.end, 2 * table.bytes.length));
            table.bytes = new Uint8Array(await files[index].file.slice(0, end).arrayBuffer());
        }
    }
}

const text = (bytes) => Buffer.from(bytes).toString('latin1');

test('the system call contract holds on the worker\'s imports, in the root folder and below it', async () => {
    for (const folder of ['', 'data/2024/']) {
        const run = await runOnFiles(contract, ['contract', `${folder}PEOPLE.DBF`, folder === '' ? '.' : folder.slice(0, -1),
            `${folder}MISSING.DBF`, '-'], [{ path: `${folder}PEOPLE.DBF`, file: new File([sample], 'PEOPLE.DBF') }]);
        assert.deepEqual({ output: text(run.output), errors: text(run.errors), status: run.status },
            { output: 'contract\n', errors: '', status: 0 }, folder);
        // The contract reads the whole file, 46,601 bytes: 16 KiB, then 32
        // and 64 asked for.
        assert.equal(run.runs, 3);
    }
});

test('kelvor lists through the worker\'s imports as the native program does', async () => {
    const scratch = mkdtempSync(join(tmpdir(), 'kelvor-worker-'));
    try {
        const tables = {
            'PEOPLE.DBF': sample,
            '4000.DBF': new Table().header({}).fields(4000).terminator().bytes(),
            'EMPTY.DBF': new Uint8Array(0),
            'PART.DBF': new Table().header({}).field('ONE', 'C', 1).raw([0x50, 0x41]).bytes(),
        };
        for (const [name, bytes] of Object.entries(tables)) {
            writeFileSync(join(scratch, name), bytes);
            const native = spawnSync(process.env.KELVOR_NATIVE, [name], { cwd: scratch });
            const run = await runOnFiles(module, ['kelvor', name], [{ path: name, file: new File([bytes], name) }]);
            assert.deepEqual({ output: text(run.output), errors: text(run.errors), status: run.status },
                { output: text(native.stdout), errors: text(native.stderr), status: native.status }, name);
        }
        // A table in a folder, by its path; the sample's listing is the golden one.
        const run = await runOnFiles(module, ['kelvor', 'shapes/PEOPLE.DBF'],
            [{ path: 'shapes/PEOPLE.DBF', file: new File([sample], 'PEOPLE.DBF') }]);
        assert.equal(text(run.output), text(golden).replace('PEOPLE.DBF', 'shapes/PEOPLE.DBF'));
        assert.equal(run.runs, 1);
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
});

test('a table of 4 GiB is listed from its first bytes alone, and a read past them asks for more', () => {
    const header = new Table().header({ records: 0xffffffff }).field('NAME', 'C', 20).terminator().bytes();
    // The walk reads a whole descriptor's 32 bytes, the terminator's too.
    const huge = { path: 'HUGE.DBF', size: 4 * 1024 ** 3, bytes: Uint8Array.from([...header, ...new Array(31).fill(0)]) };
    const run = runProgram(module, ['kelvor', 'HUGE.DBF'], [huge]);
    assert.equal(run.status, 0);
    assert.match(text(run.output), /^Structure for database : HUGE\.DBF\nNumber of data records : 4294967295\n/);
    // Without its terminator, the walk reads on: the run asks for the next
    // descriptor's 32 bytes.
    const open = { path: 'OPEN.DBF', size: 4 * 1024 ** 3, bytes: header.subarray(0, 64) };
    assert.throws(() => runProgram(module, ['kelvor', 'OPEN.DBF'], [open]), (thrown) =>
        thrown instanceof NeedBytes && thrown.path === 'OPEN.DBF' && thrown.end === 96);
});

test('a name that is no table handed over is not there', async () => {
    const run = await runOnFiles(module, ['kelvor', 'OTHER.DBF'], [{ path: 'PEOPLE.DBF', file: new File([sample], 'PEOPLE.DBF') }]);
    assert.deepEqual({ output: text(run.output), status: run.status },
        { output: 'Kelvor v3.03 QVL Error Opening OTHER.DBF!\n', status: 1 });
});
