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

import { firstRead, readAsked } from '../runs.js';
import { wasiHost } from '../wasi-host.js';
import { NeedBytes, pickedFiles, runProgram } from '../worker.js';
import { Table } from './table.mjs';

const module = new WebAssembly.Module(readFileSync(process.env.KELVOR_WASM));
const contract = new WebAssembly.Module(readFileSync(process.env.KELVOR_CONTRACT_WASM));
const sample = readFileSync(new URL('../../examples/PEOPLE.DBF', import.meta.url));
const golden = readFileSync(new URL('../../tests/golden/PEOPLE.txt', import.meta.url));

// Runs `program` on `args` over `files` ({ path, file }) as the page does:
// each table's first bytes, then, for each NeedBytes, what the run asks, as
// the page reads it. Yields the result and the runs made.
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
            assert.equal(await readAsked(tables[index], files[index].file, thrown), null);
        }
    }
}

const text = (bytes) => Buffer.from(bytes).toString('latin1');

// The host as the page's worker makes it for a run of `args` over `tables`.
const pageHost = (args, tables) => wasiHost(args, ['PWD=/'], pickedFiles(tables), { read: () => 0, write: () => 0 });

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

// The calls a WASI host must answer, made on the worker's imports directly,
// on a memory of their own: what the program and the contract happen to
// call, and what a host of tables to be read must refuse or keep apart.
test('the worker refuses to open for writing, keeps two open files apart, fills every buffer of a read, ' +
    'takes .. by the text and gives a file\'s whole size', () => {
    const errno = { success: 0, access: 2, noent: 44 };
    const first = Uint8Array.from({ length: 64 }, (_, i) => i);
    const second = Uint8Array.from({ length: 64 }, (_, i) => 200 - i);
    // Of SECOND.DBF, 1 MiB, the host holds the first 64 bytes alone.
    const host = pageHost(['kelvor'], [{ path: 'FIRST.DBF', size: 64, bytes: first },
        { path: 'sub/SECOND.DBF', size: 1024 * 1024, bytes: second }]);
    const memory = new WebAssembly.Memory({ initial: 1 });
    host.attach(memory);
    const view = new DataView(memory.buffer);
    const bytes = new Uint8Array(memory.buffer);
    const { path_open: pathOpen, fd_read: fdRead, fd_filestat_get: fileStat, fd_close: close } = host.imports;
    const rootDescriptor = 3;
    const pathAt = 1024;
    const open = (path, rights = 1n << 1n) => {
        const encoded = new TextEncoder().encode(path);
        bytes.set(encoded, pathAt);
        const result = pathOpen(rootDescriptor, 0, pathAt, encoded.length, 0, rights, 0n, 0, 2048);
        return { result, descriptor: view.getUint32(2048, true) };
    };
    const fdRight = { read: 1n << 1n, write: 1n << 6n };

    assert.equal(open('FIRST.DBF', fdRight.read | fdRight.write).result, errno.access, 'an open for writing');
    const a = open('FIRST.DBF');
    const b = open('sub/x/../SECOND.DBF');
    assert.deepEqual([a.result, b.result], [errno.success, errno.success], '.. taken by the text');
    assert.notEqual(a.descriptor, b.descriptor, 'two files open at once');
    assert.ok(a.descriptor > rootDescriptor && b.descriptor > rootDescriptor);
    assert.equal(open('sub/x/SECOND.DBF').result, errno.noent);

    // A read into two buffers of 8 bytes each fills both, from each file's own place.
    const readInto = (descriptor) => {
        view.setUint32(4096, 5000, true);
        view.setUint32(4100, 8, true);
        view.setUint32(4104, 6000, true);
        view.setUint32(4108, 8, true);
        assert.equal(fdRead(descriptor, 4096, 2, 4200), errno.success);
        return [view.getUint32(4200, true), [...bytes.subarray(5000, 5008), ...bytes.subarray(6000, 6008)]];
    };
    assert.deepEqual(readInto(a.descriptor), [16, [...first.subarray(0, 16)]]);
    assert.deepEqual(readInto(b.descriptor), [16, [...second.subarray(0, 16)]]);
    assert.deepEqual(readInto(a.descriptor), [16, [...first.subarray(16, 32)]]);

    assert.equal(fileStat(b.descriptor, 3000), errno.success);
    assert.equal(view.getBigUint64(3000 + 32, true), 1024n * 1024n, 'the size of the file, not of the bytes held');
    assert.deepEqual([close(a.descriptor), close(b.descriptor)], [errno.success, errno.success]);
});

// What kelvor-notes asks beyond the listing's calls: a folder's names, as
// many as a buffer holds and then on from where it stopped, and a read at a
// place, from the first bytes held or from a piece further on.
test('the worker lists a folder by its cookie, a buffer at a time, and reads at a place from what it holds', () => {
    const errno = { success: 0, notdir: 54 };
    const host = pageHost(['kelvor-notes'], [
        { path: 'data/T.DBF', size: 1000, bytes: Uint8Array.from({ length: 64 }, (_, i) => i), pieces: [{ at: 990, bytes: new Uint8Array(10).fill(7) }] },
        { path: 'data/T.cpg', size: 5, bytes: new TextEncoder().encode('UTF-8') },
        { path: 'data/empty', folder: true },
    ]);
    const memory = new WebAssembly.Memory({ initial: 1 });
    host.attach(memory);
    const view = new DataView(memory.buffer);
    const bytes = new Uint8Array(memory.buffer);
    const { path_open: pathOpen, fd_readdir: readFolder, fd_pread: readAt, fd_read: read } = host.imports;
    const open = (path, oflags = 0) => {
        const encoded = new TextEncoder().encode(path);
        bytes.set(encoded, 1024);
        const result = pathOpen(3, 0, 1024, encoded.length, oflags, 1n << 1n, 0n, 0, 2048);
        return { result, descriptor: view.getUint32(2048, true) };
    };
    const directory = 0b0010;
    assert.equal(open('data/T.DBF', directory).result, errno.notdir, 'a file opened as a folder');
    const folder = open('data', directory);
    assert.equal(folder.result, errno.success);

    // Each entry: the next cookie (8 bytes), the inode (8), the name's length (4), the type (1, then 3 unused), the name.
    const entries = (buffer, used) => {
        const found = [];
        for (let at = buffer; at + 24 <= buffer + used;) {
            const length = view.getUint32(at + 16, true);
            found.push({ next: Number(view.getBigUint64(at, true)), type: view.getUint8(at + 20),
                name: new TextDecoder().decode(bytes.subarray(at + 24, Math.min(at + 24 + length, buffer + used))) });
            at += 24 + length;
        }
        return found;
    };
    const list = (cookie, length) => {
        bytes.fill(0, 8192, 8192 + 512);
        assert.equal(readFolder(folder.descriptor, 8192, length, BigInt(cookie), 4000), errno.success);
        const used = view.getUint32(4000, true);
        return { used, found: entries(8192, used) };
    };
    const whole = list(0, 512);
    assert.deepEqual(whole.found.map(({ name, type, next }) => [name, type, next]),
        [['.', 3, 1], ['..', 3, 2], ['T.DBF', 4, 3], ['T.cpg', 4, 4], ['empty', 3, 5]]);
    assert.equal(whole.used, 5 * 24 + 1 + 2 + 5 + 5 + 5);
    // A buffer of 60 bytes: two entries whole (51 bytes), the third cut at
    // the end of the buffer, which the program then asks for again.
    const first = list(0, 60);
    assert.equal(first.used, 60);
    assert.deepEqual(first.found.map(({ name }) => name), ['.', '..']);
    assert.deepEqual([...bytes.subarray(8192 + 51, 8192 + 60)], [3, 0, 0, 0, 0, 0, 0, 0, 3]);
    assert.deepEqual(list(2, 512).found.map(({ name }) => name), ['T.DBF', 'T.cpg', 'empty']);
    assert.deepEqual(list(5, 512), { used: 0, found: [] });

    const table = open('data/T.DBF');
    const readPlace = (offset, length) => {
        view.setUint32(4096, 5000, true);
        view.setUint32(4100, length, true);
        assert.equal(readAt(table.descriptor, 4096, 1, BigInt(offset), 4200), errno.success);
        return [...bytes.subarray(5000, 5000 + view.getUint32(4200, true))];
    };
    assert.deepEqual(readPlace(60, 4), [60, 61, 62, 63], 'from the first bytes');
    assert.deepEqual(readPlace(998, 8), [7, 7], 'from a piece, to the end of the file');
    assert.throws(() => readPlace(500, 4), (thrown) => thrown instanceof NeedBytes && thrown.path === 'data/T.DBF'
        && thrown.start === 500 && thrown.end === 504);
    // Reads at a place leave the file's position where it was.
    view.setUint32(4096, 5000, true);
    view.setUint32(4100, 3, true);
    assert.equal(read(table.descriptor, 4096, 1, 4200), errno.success);
    assert.deepEqual([...bytes.subarray(5000, 5000 + view.getUint32(4200, true))], [0, 1, 2]);
});
