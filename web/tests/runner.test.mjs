// The npm package's runner on the programs' own host: the path the C
// library asks for each name, the name the runner takes it back to (on
// Linux and on Windows, with node's win32 paths on any system), the
// program's start under it, and the cases that every host keeps, each run
// by the runner and by the native program in the same folder.
//   KELVOR_WASM=build/wasi/kelvor.wasm KELVOR_NATIVE=build/kelvor node --test web/tests/runner.test.mjs
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const built = dirname(resolve(process.env.KELVOR_WASM));
const { askedFor, systemFiles, systemNames } = await import(pathToFileURL(join(built, 'system-files.mjs')).href);
const { errno, filetype, runOnHost, wasiHost } = await import(pathToFileURL(join(built, 'wasi-host.js')).href);
const module = new WebAssembly.Module(readFileSync(process.env.KELVOR_WASM));
const sample = readFileSync(new URL('../../examples/PEOPLE.DBF', import.meta.url));
const golden = readFileSync(new URL('../../tests/golden/PEOPLE.txt', import.meta.url), 'utf8');
const runner = join(built, 'kelvor.mjs');

// What the program asks the host to open for `name` with PWD `pwd`: its
// back end records the path and opens nothing.
function askedByTheProgram(name, pwd) {
    const asked = [];
    const folder = { type: filetype.directory, size: 0, names: () => [], close: () => {} };
    const files = {
        root: folder,
        open: (from, path) => (asked.push(path), errno.noent),
        stat: () => ({ type: filetype.directory, size: 0 }),
    };
    runOnHost(module, wasiHost(['kelvor', name], [`PWD=${pwd}`], files, { read: () => 0, write: () => errno.success }));
    return asked;
}

test('the path the runner takes a name back from is the one the C library asks for', () => {
    const names = ['P.DBF', './P.DBF', './/P.DBF', './/server/share/P.DBF', '../P.DBF', '/abs/P.DBF', '//abs/P.DBF',
        '.', './', '', 'a/./b/', 'C:\\x\\P.DBF', '././P.DBF', '.P', 'T.DBF/.'];
    for (const pwd of ['/tables/x', '/']) {
        for (const name of names) {
            assert.deepEqual(askedByTheProgram(name, pwd), [askedFor(name, pwd)], `${pwd} ${name}`);
        }
    }
});

test('each path the program asks for is the name it was given, its folder or a name in it, or none', () => {
    const cases = [
        // On Linux: the arguments as given, relative names from the working folder, absolute ones from the root.
        ['linux', '/home/u', ['b/up/rel.dbf', '/data/T.DBF', 'T.DBF/.', './/x'], [
            ['home/u/b/up/rel.dbf', 'b/up/rel.dbf'], ['home/u/b/up/', 'b/up/'], ['home/u/b/up/rel.cpg', 'b/up/rel.cpg'],
            ['data/T.DBF', '/data/T.DBF'], ['data/', '/data/'], ['data/T.DBT', '/data/T.DBT'],
            ['home/u/T.DBF/.', 'T.DBF/.'], ['home/u//x', './/x'], ['home/u', '.'],
            // Names from a list: from the path alone.
            ['home/u/list/A.DBF', 'list/A.DBF'], ['home/u//B.DBF', './/B.DBF'], ['srv/C.DBF', '/srv/C.DBF']]],
        // A removed working folder: the kernel's own name for it.
        ['linux', null, ['PEOPLE.DBF', '/tmp/x/PEOPLE.DBF'], [
            ['proc/self/cwd/PEOPLE.DBF', 'PEOPLE.DBF'], ['tmp/x/PEOPLE.DBF', '/tmp/x/PEOPLE.DBF'], ['proc/self/cwd', '.']]],
        ['linux', '/', ['T.DBF', '/x/T.DBF'], [['T.DBF', 'T.DBF'], ['x/T.DBF', '/x/T.DBF'], ['y/U.DBF', 'y/U.DBF']]],
        // On Windows: each argument as typed, which Windows resolves; a
        // name from a list that lost its slashes at the front is refused.
        ['win32', 'C:\\tables', ['.//PEOPLE.DBF', './/server/share/P.DBF', '//server/share/P.DBF', 'D:\\x.dbf', 'C:P.DBF'], [
            ['tables//PEOPLE.DBF', './/PEOPLE.DBF'], ['tables//server/share/P.DBF', './/server/share/P.DBF'],
            ['tables//server/share/', './/server/share/'], ['tables//server/share/P.cpg', './/server/share/P.cpg'],
            ['server/share/P.DBF', '//server/share/P.DBF'], ['server/share/P.DBT', '//server/share/P.DBT'],
            ['tables/D:\\x.dbf', 'D:\\x.dbf'], ['tables/C:P.DBF', 'C:P.DBF'], ['tables', '.'],
            ['tables/list\\A.DBF', 'list\\A.DBF'], ['other/B.DBF', null]]],
        ['win32', '\\\\server\\share\\gis', ['P.DBF'], [['gis/P.DBF', 'P.DBF'], ['gis', '.']]],
        // Two arguments that ask one path and name two files name neither.
        ['win32', 'C:\\', ['/x/P.DBF', '//x/P.DBF'], [['x/P.DBF', null]]],
    ];
    for (const [platform, folder, args, expected] of cases) {
        const names = systemNames(platform, folder, args);
        for (const [path, name] of expected) {
            assert.equal(names.nameOf(path), name, `${platform} ${folder} ${path}`);
        }
    }
});

test('a name that ends in a separator opens no file on Windows, as kelvor.exe opens none', () => {
    const scratch = mkdtempSync(join(tmpdir(), 'kelvor-names-'));
    const working = process.cwd();
    try {
        writeFileSync(join(scratch, 'P.DBF'), sample);
        process.chdir(scratch);
        const names = { nameOf: (path) => path };
        for (const [platform, name, opened] of [['linux', 'P.DBF', true], ['win32', 'P.DBF', true], ['win32', 'P.DBF/', false],
            ['win32', 'P.DBF\\', false]]) {
            const entry = systemFiles(names, platform).open({}, name, false);
            assert.equal(typeof entry !== 'number', opened, `${platform} ${name}`);
            if (typeof entry !== 'number') {
                assert.equal(entry.type, filetype.regularFile);
                entry.close();
            }
        }
    } finally {
        process.chdir(working);
        rmSync(scratch, { recursive: true, force: true });
    }
});

// The program changes to the folder PWD names only where it is absolute: a
// relative PWD is taken as no folder, and a relative name from the root.
test('a PWD that is not absolute changes no folder', () => {
    const folder = mkdtempSync(join(tmpdir(), 'kelvor-runner-'));
    try {
        mkdirSync(join(folder, 'sub'));
        writeFileSync(join(folder, 'sub', 'PEOPLE.DBF'), sample);
        const absolute = join(folder, 'sub');
        const run = (pwd) => {
            const output = [];
            const names = systemNames('linux', absolute, ['PEOPLE.DBF']);
            const streams = { read: () => 0, write: (descriptor, bytes) => (output.push(Buffer.from(bytes)), errno.success) };
            const status = runOnHost(module, wasiHost(['kelvor', 'PEOPLE.DBF'], [`PWD=${pwd}`], systemFiles(names), streams));
            return { status, output: Buffer.concat(output).toString('utf8') };
        };
        const working = process.cwd();
        process.chdir(absolute);
        try {
            assert.deepEqual(run(absolute), { status: 0, output: golden });
            // The same folder named from the root without its /: wasi-libc
            // would change to it.
            assert.deepEqual(run(relative('/', absolute)), { status: 1, output: 'Kelvor v3.03 QVL Error Opening PEOPLE.DBF!\n' });
        } finally {
            process.chdir(working);
        }
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});

// Makes the case's files below `folder`.
function makeFiles(folder, files) {
    for (const [name, content] of Object.entries(files)) {
        mkdirSync(dirname(join(folder, name)), { recursive: true });
        if (content === 'sample') {
            writeFileSync(join(folder, name), sample);
        } else if (typeof content === 'string') {
            writeFileSync(join(folder, name), content, 'latin1');
        } else {
            symlinkSync(content.link, join(folder, name));
        }
    }
}

// Runs `command` on `name` in `folder`.
function runIn(folder, command, name) {
    const ran = spawnSync(command[0], [...command.slice(1), name], { cwd: folder, encoding: 'utf8' });
    return { status: ran.status, stdout: ran.stdout, stderr: ran.stderr };
}

// Runs `command` on `name` in a folder that was removed after the shell
// entered it and made again with `files` in it, so that a runner that took
// the name for the working folder (PWD, as a user's shell sets it) would
// open a file in the place of none.
function runInRemoved(folder, command, name, files) {
    const working = join(folder, 'removed');
    mkdirSync(working);
    const staged = join(folder, 'staged');
    makeFiles(staged, files);
    const ran = spawnSync('/bin/sh', ['-c', 'cd "$1" && rmdir "$1" && mkdir "$1" && cp -R "$2"/. "$1" && shift 2 && exec "$@"',
        'sh', working, staged, ...command, name], { encoding: 'utf8', env: { ...process.env, PWD: working } });
    rmSync(working, { recursive: true, force: true });
    rmSync(staged, { recursive: true, force: true });
    return { status: ran.status, stdout: ran.stdout, stderr: ran.stderr };
}

// The cases that every host keeps (tests/hosts/cases.json) that apply to
// the runner, each run as a user runs it, from the scratch folder, by the
// runner and by the native program: the same bytes, and the case's outcome.
test('each host case that applies to the runner, as the native program runs it', async () => {
    const hosts = JSON.parse(readFileSync(new URL('../../tests/hosts/cases.json', import.meta.url), 'utf8'));
    for (const testCase of hosts.cases.filter(({ hosts: applies }) => applies.includes('npm'))) {
        const folder = mkdtempSync(join(tmpdir(), 'kelvor-host-case-'));
        try {
            if (testCase.reader === 'closed') {
                makeFiles(folder, testCase.files);
                // The reader closes its end before the program writes.
                const child = spawn(process.execPath, [runner, testCase.table], { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
                child.stdout.destroy();
                let errors = '';
                child.stderr.on('data', (piece) => { errors += piece; });
                const [status, signal] = await new Promise((resolve) => child.on('close', (...ended) => resolve(ended)));
                assert.deepEqual({ status, signal, errors }, { status: null, signal: 'SIGPIPE', errors: '' }, testCase.name);
                continue;
            }
            const removed = testCase['working folder'] === 'removed';
            const table = testCase.table.replaceAll('@FROM_THE_ROOT@', relative('/', join(folder, 'removed')));
            const run = (command) => {
                if (removed) {
                    return runInRemoved(folder, command, table, testCase.files);
                }
                return runIn(folder, command, table);
            };
            if (!removed) {
                makeFiles(folder, testCase.files);
            }
            const expected = testCase.outcome === 'listed'
                ? { status: 0, stdout: golden.replace('database : PEOPLE.DBF', `database : ${table}`), stderr: '' }
                : { status: 1, stdout: `${testCase.words.replaceAll('@FROM_THE_ROOT@', relative('/', join(folder, 'removed')))}\n`, stderr: '' };
            assert.deepEqual(run([process.env.KELVOR_NATIVE]), expected, `${testCase.name}: the native program`);
            assert.deepEqual(run([process.execPath, runner]), expected, testCase.name);
        } finally {
            rmSync(folder, { recursive: true, force: true });
        }
    }
});

// A working folder removed after the shell entered it: the native program
// lists an absolute name there and opens no relative one, and so does the
// runner, with nothing on standard error.
test('in a working folder that was removed, an absolute name lists and a relative one opens nothing', () => {
    const folder = mkdtempSync(join(tmpdir(), 'kelvor-removed-'));
    try {
        const files = { 'PEOPLE.DBF': 'sample' };
        const absolute = join(folder, 'removed', 'PEOPLE.DBF');
        for (const command of [[process.env.KELVOR_NATIVE], [process.execPath, runner]]) {
            assert.deepEqual(runInRemoved(folder, command, absolute, files),
                { status: 0, stdout: golden.replace('PEOPLE.DBF', absolute), stderr: '' }, command.join(' '));
            assert.deepEqual(runInRemoved(folder, command, 'PEOPLE.DBF', files),
                { status: 1, stdout: 'Kelvor v3.03 QVL Error Opening PEOPLE.DBF!\n', stderr: '' }, command.join(' '));
        }
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});
