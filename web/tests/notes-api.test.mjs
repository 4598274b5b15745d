// The npm package's API, `import { notes } from 'kelvor'`, where the package
// is installed (KELVOR_INSTALLED: the folder whose node_modules holds it):
// over the notes' cases (laid out by tests/notes/run_cases --lay-out in
// KELVOR_CASES), its records are those of the package's own kelvor-notes, in
// order; a table not read is a record; a path that is none is refused; its
// types are in the package.
//   KELVOR_INSTALLED=… KELVOR_CASES=… node --test notes-api.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const installed = process.env.KELVOR_INSTALLED;
const casesFolder = process.env.KELVOR_CASES;
const packageFolder = join(installed, 'node_modules', 'kelvor');
// Imported as a user's module imports it: by its name, from where it is installed.
const resolved = createRequire(join(installed, 'index.js')).resolve('kelvor');
const { notes, KelvorError } = await import(pathToFileURL(resolved).href);

const cases = JSON.parse(readFileSync(new URL('../../tests/notes/cases.json', import.meta.url), 'utf8')).cases;
const paths = cases.map((each, number) => join(casesFolder, `case${number}`, each.path ?? each.table));

const collected = async (iterable) => {
    const records = [];
    for await (const record of iterable) {
        records.push(record);
    }
    return records;
};

test("the records are the package's kelvor-notes's for every case, in order, in runs of a few hundred", async () => {
    const run = spawnSync(process.execPath, [join(packageFolder, 'kelvor-notes.mjs'), '--json', '--', ...paths],
        { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
    assert.equal(run.status, 1, run.stderr);
    const expected = run.stdout.split('\n').slice(0, -1).map((line) => JSON.parse(line));
    assert.equal(expected.length, paths.length);
    // Four times over, past one run's paths; from an async iterable, and file: URLs among them.
    const given = async function* given() {
        for (let round = 0; round < 4; ++round) {
            for (const [number, path] of paths.entries()) {
                yield number % 5 === 2 ? pathToFileURL(path) : path;
            }
        }
    };
    const records = await collected(notes(given()));
    assert.equal(records.length, 4 * paths.length);
    for (let round = 0; round < 4; ++round) {
        assert.deepEqual(records.slice(round * paths.length, (round + 1) * paths.length), expected);
    }
});

test('a table not read is a record and the run goes on; a path that is none is refused', async () => {
    const records = await collected(notes([join(casesFolder, 'NO SUCH.DBF'), paths[0]]));
    assert.deepEqual(records.map(({ status }) => status), [1, 0]);
    assert.equal(records[0].message, 'The file cannot be opened: there is no such file, it is a folder, or it may not be read.');
    await assert.rejects(collected(notes(['A\0B.DBF'])), TypeError);
    await assert.rejects(collected(notes([7])), TypeError);
    assert.equal(typeof KelvorError, 'function');
});

test('its types are in the package and name the API', () => {
    const manifest = JSON.parse(readFileSync(join(packageFolder, 'package.json'), 'utf8'));
    assert.equal(manifest.exports['.'].types, './index.d.ts');
    const types = readFileSync(join(packageFolder, 'index.d.ts'), 'utf8');
    assert.match(types, /export function notes\(paths: Iterable<string \| URL> \| AsyncIterable<string \| URL>\): AsyncGenerator<NotesRecord, void, undefined>;/);
    assert.ok(existsSync(join(packageFolder, 'kelvor-notes.wasm')));
});
