// The npm package's runner: how it maps a Windows host's names (with
// node's win32 paths, here on any system), and the program's start under it.
//   KELVOR_WASM=build/wasi/kelvor.wasm node --test web/tests/runner.test.mjs
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, copyFileSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { WASI } from 'node:wasi';
import { windowsHost, windowsImports } from '../node/windows.mjs';

const existing = new Set(['C:\\', 'D:\\', '\\\\server\\share\\']);
const exists = (root) => existing.has(root);

test('the working folder\'s drive is the program\'s /, the folder its PWD', () => {
    const cases = [
        ['C:\\tables', { '/': 'C:\\' }, '/tables'],
        ['C:\\tables\\2024\\', { '/': 'C:\\' }, '/tables/2024'],
        ['C:\\', { '/': 'C:\\' }, '/'],
        ['\\\\server\\share\\gis', { '/': '\\\\server\\share\\' }, '/gis'],
    ];
    for (const [folder, preopens, pwd] of cases) {
        const host = windowsHost(folder, [], exists);
        assert.deepEqual(host.preopens, preopens, folder);
        assert.equal(host.pwd, pwd, folder);
    }
});

test('a name opens as Windows resolves it, from the root it lies under', () => {
    // What the program asks to open is its PWD (without the /) and the name.
    const host = windowsHost('C:\\tables', ['D:\\x.dbf', '\\\\server\\share\\y.dbf', 'E:\\z.dbf'], exists);
    assert.deepEqual(host.preopens, { '/': 'C:\\', 'D:\\': 'D:\\', '\\\\server\\share\\': '\\\\server\\share\\' });
    const cases = [
        ['tables/PEOPLE.DBF', 3, 'tables/PEOPLE.DBF'],
        ['tables/sub\\PEOPLE.DBF', 3, 'tables/sub/PEOPLE.DBF'],
        ['tables/..\\other\\.\\P.DBF', 3, 'other/P.DBF'],
        ['tables/sub\\\\P.DBF', 3, 'tables/sub/P.DBF'],
        ['tables/C:\\data\\P.DBF', 3, 'data/P.DBF'],
        ['tables/c:\\data\\P.DBF', 3, 'data/P.DBF'],
        ['tables/C:P.DBF', 3, 'tables/P.DBF'],
        ['tables/\\data\\P.DBF', 3, 'data/P.DBF'],
        // An absolute name: from the drive's root.
        ['data/P.DBF', 3, 'data/P.DBF'],
        ['tables/D:\\x.dbf', 4, 'x.dbf'],
        ['tables/d:x.dbf', 4, 'x.dbf'],
        ['tables/\\\\server\\share\\y.dbf', 5, 'y.dbf'],
        ['tables', 3, 'tables'],
    ];
    for (const [path, descriptor, opened] of cases) {
        assert.deepEqual(host.resolve(path), { descriptor, path: opened }, path);
    }
    // A root that is not there, or not named by an argument, is not handed over.
    assert.equal(host.resolve('tables/E:\\z.dbf'), null);
    assert.equal(host.resolve('tables/F:\\z.dbf'), null);
});

test('an argument opens as kelvor.exe opens it, from its own text, whatever the C library made of it', () => {
    const host = windowsHost('C:\\tables', [], exists);
    // The argument, and the file kelvor.exe opens: under which root, by what path.
    const cases = [
        ['PEOPLE.DBF', 3, 'tables/PEOPLE.DBF'],
        ['//server/share/P.DBF', 5, 'P.DBF'],
        ['\\\\server\\share\\P.DBF', 5, 'P.DBF'],
        ['\\\\?\\C:\\tables\\P.DBF', 3, 'tables/P.DBF'],
        ['//?/C:/tables/P.DBF', 3, 'tables/P.DBF'],
        ['\\\\.\\C:\\tables\\P.DBF', 3, 'tables/P.DBF'],
        ['\\\\?\\UNC\\server\\share\\P.DBF', 5, 'P.DBF'],
        ['D:\\x.dbf', 4, 'x.dbf'],
        // A share that is not there; a name that ends in a separator.
        ['//tables/sub/T.DBF', null],
        ['\\\\other\\share\\T.DBF', null],
        ['sub\\T.DBF\\', null],
        ['sub/T.DBF/', null],
    ];
    for (const [argument, descriptor, path] of cases) {
        const given = windowsHost('C:\\tables', ['D:\\x.dbf', '\\\\server\\share\\y.dbf', argument], exists);
        // What the program asks: the C library puts a relative name after
        // the working folder and takes the slashes off an absolute one.
        const asked = argument.startsWith('/') ? argument.replace(/^\/+/, '') : `tables/${argument}`;
        assert.deepEqual(given.resolve(asked), descriptor === null ? null : { descriptor, path }, argument);
    }
    // A path that is no argument is the program's own.
    assert.deepEqual(host.resolve('server/share/P.DBF'), { descriptor: 3, path: 'server/share/P.DBF' });
});

test('the program opens the resolved name, and its own bytes are as they were after the call', () => {
    const memory = new WebAssembly.Memory({ initial: 1 });
    const given = new TextEncoder().encode('tables/sub\\..\\data\\P.DBF');
    new Uint8Array(memory.buffer).set(given, 100);
    const calls = [];
    const wasiImport = {
        path_open: (descriptor, flags, address, length, ...rest) => {
            calls.push([descriptor, new TextDecoder().decode(new Uint8Array(memory.buffer, address, length)), ...rest]);
            return 0;
        },
        path_filestat_get: () => 0,
        fd_read: () => 'untouched',
    };
    const host = windowsHost('C:\\tables', [], exists);
    const imports = windowsImports(wasiImport, host, () => memory);
    assert.equal(imports.path_open(3, 1, 100, given.length, 0, 7n, 8n, 0, 500), 0);
    assert.deepEqual(calls, [[3, 'tables/data/P.DBF', 0, 7n, 8n, 0, 500]]);
    assert.deepEqual(new Uint8Array(memory.buffer, 100, given.length), given);
    assert.equal(imports.fd_read(), 'untouched');
    // Another drive's root not handed over: no such file.
    const other = new TextEncoder().encode('tables/F:\\P.DBF');
    new Uint8Array(memory.buffer).set(other, 200);
    assert.equal(imports.path_open(3, 1, 200, other.length, 0, 0n, 0n, 0, 500), 44);
    // A resolved name longer than the program's: no such file, never the
    // program's own bytes opened as they are.
    const longer = windowsImports(wasiImport, { resolve: () => ({ descriptor: 3, path: 'a/much/longer/path/than/given' }) },
        () => memory);
    calls.length = 0;
    assert.equal(longer.path_open(3, 1, 200, other.length, 0, 0n, 0n, 0, 500), 44);
    assert.deepEqual(calls, []);
});

// The program changes to the folder PWD names only where it is absolute: a
// relative PWD is taken as no folder, and a relative name from the root.
test('a PWD that is not absolute changes no folder', async () => {
    assert.ok(process.env.KELVOR_WASM, 'KELVOR_WASM names the program');
    const module = await WebAssembly.compile(readFileSync(process.env.KELVOR_WASM));
    const folder = mkdtempSync(join(tmpdir(), 'kelvor-runner-'));
    try {
        mkdirSync(join(folder, 'sub'));
        copyFileSync(new URL('../../examples/PEOPLE.DBF', import.meta.url), join(folder, 'sub', 'PEOPLE.DBF'));
        const run = async (pwd) => {
            const output = join(folder, 'output');
            const descriptor = openSync(output, 'w');
            const wasi = new WASI({
                version: 'preview1', args: ['kelvor', 'PEOPLE.DBF'], env: { PWD: pwd }, preopens: { '/': '/' },
                stdout: descriptor, returnOnExit: true,
            });
            const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
            const status = wasi.start(instance);
            closeSync(descriptor);
            return { status, output: readFileSync(output, 'latin1') };
        };
        const absolute = join(folder, 'sub');
        const golden = readFileSync(new URL('../../tests/golden/PEOPLE.txt', import.meta.url), 'latin1');
        assert.deepEqual(await run(absolute), { status: 0, output: golden });
        // The same folder named from the root without its /: wasi-libc would
        // change to it.
        assert.deepEqual(await run(relative('/', absolute)),
            { status: 1, output: 'Kelvor v3.03 QVL Error Opening PEOPLE.DBF!\n' });
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});

// A working folder removed after the shell entered it: the native program
// lists an absolute name there and opens no relative one, and so does the
// runner, with nothing on standard error.
test('in a working folder that was removed, an absolute name lists and a relative one opens nothing', () => {
    const runner = resolve(process.env.KELVOR_WASM.replace(/\.wasm$/, '.mjs'));
    const sample = fileURLToPath(new URL('../../examples/PEOPLE.DBF', import.meta.url));
    const golden = readFileSync(new URL('../../tests/golden/PEOPLE.txt', import.meta.url), 'utf8');
    const folder = mkdtempSync(join(tmpdir(), 'kelvor-removed-'));
    try {
        const removed = join(folder, 'removed');
        // A new folder of the same name holds the table, so that a runner
        // that takes the name for the working folder (PWD, as a user's shell
        // sets it) would open a file in the place of none.
        const run = (name) => {
            mkdirSync(removed);
            const ran = spawnSync('/bin/sh', ['-c', 'cd "$1" && rmdir "$1" && mkdir "$1" && cp "$2" "$1" && exec "$3" "$4" "$5"',
                'sh', removed, sample, process.execPath, runner, name],
            { encoding: 'utf8', env: { ...process.env, PWD: removed } });
            rmSync(removed, { recursive: true });
            return { status: ran.status, stdout: ran.stdout, stderr: ran.stderr };
        };
        assert.deepEqual(run(sample), { status: 0, stdout: golden.replace('PEOPLE.DBF', sample), stderr: '' });
        assert.deepEqual(run('PEOPLE.DBF'), { status: 1, stdout: 'Kelvor v3.03 QVL Error Opening PEOPLE.DBF!\n', stderr: '' });
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});

// The cases that every host keeps (tests/hosts/cases.json) that apply to
// the runner, each run as a user runs it, from the scratch folder.
test('each host case that applies to the runner', async () => {
    const hosts = JSON.parse(readFileSync(new URL('../../tests/hosts/cases.json', import.meta.url), 'utf8'));
    const runner = resolve(process.env.KELVOR_WASM.replace(/\.wasm$/, '.mjs'));
    const sample = readFileSync(new URL('../../examples/PEOPLE.DBF', import.meta.url));
    const golden = readFileSync(new URL('../../tests/golden/PEOPLE.txt', import.meta.url), 'utf8');
    for (const testCase of hosts.cases.filter(({ hosts: applies }) => applies.includes('npm'))) {
        const folder = mkdtempSync(join(tmpdir(), 'kelvor-host-case-'));
        try {
            for (const [name, content] of Object.entries(testCase.files)) {
                mkdirSync(dirname(join(folder, name)), { recursive: true });
                if (content === 'sample') {
                    writeFileSync(join(folder, name), sample);
                } else if (typeof content === 'string') {
                    writeFileSync(join(folder, name), content, 'latin1');
                } else {
                    symlinkSync(content.link, join(folder, name));
                }
            }
            if (testCase.reader === 'closed') {
                // The reader closes its end before the program writes.
                const child = spawn(process.execPath, [runner, testCase.table], { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
                child.stdout.destroy();
                let errors = '';
                child.stderr.on('data', (piece) => { errors += piece; });
                const [status, signal] = await new Promise((resolve) => child.on('close', (...ended) => resolve(ended)));
                assert.deepEqual({ status, signal, errors }, { status: null, signal: 'SIGPIPE', errors: '' }, testCase.name);
                continue;
            }
            const run = spawnSync(process.execPath, [runner, testCase.table], { cwd: folder, encoding: 'utf8' });
            const expected = testCase.outcome === 'listed'
                ? { status: 0, stdout: golden.replace('database : PEOPLE.DBF', `database : ${testCase.table}`), stderr: '' }
                : { status: 1, stdout: `${testCase.words}\n`, stderr: '' };
            assert.deepEqual({ status: run.status, stdout: run.stdout, stderr: run.stderr }, expected, testCase.name);
        } finally {
            rmSync(folder, { recursive: true, force: true });
        }
    }
});
