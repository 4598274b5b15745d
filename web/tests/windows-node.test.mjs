// The npm package under the Windows build of node, in Wine: names as a
// Windows user types them (relative, with backslashes, from a drive's root,
// on another drive) open as kelvor.exe opens them, each run by both in the
// same folder, and the path line shows each as typed. Wine gives node pipes
// that it cannot use as standard output and error, so each run writes to
// files.
//   KELVOR_PACKAGE=<folder with kelvor.mjs, system-files.mjs, wasi-host.js, kelvor.wasm>
//   KELVOR_WINDOWS_PROGRAM=<kelvor.exe> KELVOR_WINDOWS_NODE=<node.exe> KELVOR_SCRATCH=<folder>
//   node --test windows-node.test.mjs
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { closeSync, copyFileSync, mkdirSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';

const scratch = process.env.KELVOR_SCRATCH;
const windowsNode = process.env.KELVOR_WINDOWS_NODE;
const golden = readFileSync(new URL('../../tests/golden/PEOPLE.txt', import.meta.url), 'latin1');
// The case of the names of Windows that every host keeps (tests/hosts/cases.json).
const windowsNames = JSON.parse(readFileSync(new URL('../../tests/hosts/cases.json', import.meta.url), 'utf8'))
    .cases.find(({ hosts }) => hosts.includes('npm-windows'));
const sample = new URL('../../examples/PEOPLE.DBF', import.meta.url);
const prefix = join(scratch, 'prefix');
const environment = {
    ...process.env,
    WINEPREFIX: prefix, HOME: join(scratch, 'home'), WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml,winemenubuilder.exe=', LC_ALL: 'C.UTF-8',
};
const tables = join(prefix, 'drive_c', 'tables');
const runner = 'C:\\kelvor\\kelvor.mjs';

function wine(args, options = {}) {
    return execFileSync('wine', args, { env: environment, stdio: ['ignore', 'pipe', 'pipe'], ...options });
}

before(() => {
    rmSync(scratch, { recursive: true, force: true });
    mkdirSync(join(scratch, 'home'), { recursive: true });
    mkdirSync(prefix);
    // The server stays up from the first run to the last (and a minute past
    // the last, should after() never come), as in the Windows program's
    // tests: one that ends whenever no run is on for a moment may be ending
    // just as the next run connects.
    execFileSync('wineserver', ['-p60'], { env: environment, stdio: 'ignore' });
    execFileSync('wineboot', ['-i'], { env: environment, stdio: 'ignore' });
    // Node 22 starts only where Windows reports 8.1 or later.
    wine(['reg', 'add', 'HKCU\\Software\\Wine', '/v', 'Version', '/d', 'win10', '/f']);
    const installed = join(prefix, 'drive_c', 'kelvor');
    mkdirSync(installed);
    for (const file of ['kelvor.mjs', 'system-files.mjs', 'wasi-host.js', 'kelvor.wasm']) {
        copyFileSync(join(process.env.KELVOR_PACKAGE, file), join(installed, file));
    }
    copyFileSync(process.env.KELVOR_WINDOWS_PROGRAM, join(installed, 'kelvor.exe'));
    // The case's files, from C:\ (a decoy in the drive's root for each name
    // that a runner could take from there).
    for (const [name, content] of Object.entries(windowsNames.files)) {
        mkdirSync(dirname(join(prefix, 'drive_c', name)), { recursive: true });
        writeFileSync(join(prefix, 'drive_c', name), content === 'sample' ? readFileSync(sample) : content, 'latin1');
    }
    // Wine's Z: is the host's root: a second drive.
    mkdirSync(join(scratch, 'other'));
    copyFileSync(sample, join(scratch, 'other', 'PEOPLE.DBF'));
});

after(() => {
    spawnSync('wineserver', ['-k'], { env: environment });
});

// Runs node.exe in C:\tables on `args`, its standard output and error each
// to a file: what the Windows node writes to a pipe from Wine is lost, and a
// pipe would show no error at all.
function once(args, program = windowsNode) {
    const files = { output: join(scratch, 'output'), errors: join(scratch, 'errors') };
    const output = openSync(files.output, 'w');
    const errors = openSync(files.errors, 'w');
    const run = spawnSync('wine', [program, ...args], { cwd: tables, env: environment, stdio: ['ignore', output, errors] });
    closeSync(output);
    closeSync(errors);
    return { status: run.status, output: readFileSync(files.output, 'latin1'), errors: readFileSync(files.errors, 'utf8') };
}

// Twice in loaded suites a run ended with status 1 and wrote nothing (its
// standard error then went to a pipe, and was lost), which no case here
// expects and which never came again in hundreds of runs alone or under
// load: such a run is tried once more, and what it gave is written to the
// test's log. A runner that writes nothing writes nothing again, and fails.
function node(args, program = windowsNode) {
    const first = once(args, program);
    if (first.status === 0 || first.output !== '') {
        return first;
    }
    console.error(`${args.join(' ')}: status ${first.status}, no output, errors ${JSON.stringify(first.errors)}; run again`);
    return once(args, program);
}

const listed = (name) => node([runner, name]);
// What kelvor.exe makes of `name` in the same folder, its lines ended as
// the one program's bytes end them on every system.
const native = (name) => {
    const run = node([name], join(prefix, 'drive_c', 'kelvor', 'kelvor.exe'));
    return { ...run, output: run.output.replaceAll('\r\n', '\n') };
};

const typed = (name) => golden.replace('PEOPLE.DBF', name);
const otherDrive = `Z:${join(scratch, 'other', 'PEOPLE.DBF').replaceAll('/', '\\')}`;

test('the node under test is a Windows one', () => {
    assert.deepEqual(node(['-p', 'process.platform']), { status: 0, output: 'win32\n', errors: '' });
});

const listedNames = ['PEOPLE.DBF', 'people.dbf', 'sub\\PEOPLE.DBF', 'sub/PEOPLE.DBF', '.\\sub\\..\\PEOPLE.DBF',
    'C:\\tables\\PEOPLE.DBF', 'c:\\tables\\sub\\PEOPLE.DBF', '\\tables\\PEOPLE.DBF', 'C:PEOPLE.DBF', otherDrive,
    ...windowsNames.listed];
const namesNotOpened = ['MISSING.DBF', 'sub\\MISSING.DBF', 'Q:\\PEOPLE.DBF', ...windowsNames['not opened']];

test('names as a Windows user types them list, each shown as typed', () => {
    for (const name of listedNames) {
        assert.deepEqual(listed(name), { status: 0, output: typed(name), errors: '' }, name);
    }
});

test('a name that is not there is not opened', () => {
    for (const name of namesNotOpened) {
        assert.deepEqual(listed(name), { status: 1, output: `Kelvor v3.03 QVL Error Opening ${name}!\n`, errors: '' }, name);
    }
});

test('each name of the case opens as kelvor.exe opens it, in the same folder', () => {
    for (const name of [...listedNames, ...namesNotOpened, ...windowsNames.either]) {
        assert.deepEqual(listed(name), native(name), name);
    }
});
