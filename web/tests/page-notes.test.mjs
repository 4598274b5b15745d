// The notes under each listing in the page, in one engine (KELVOR_ENGINE):
// each case of tests/notes/cases.json, its table picked with the files
// beside it, gives exactly the notes kelvor-notes gives it, and the files
// beside a table are not listed as tables of their own.
//   KELVOR_PAGE=kelvor.html KELVOR_ENGINE=firefox node --test page-notes.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { pagePath, ran, results, usePage } from './support.mjs';

const top = fileURLToPath(new URL('../..', import.meta.url));
const cases = JSON.parse(readFileSync(join(top, 'tests/notes/cases.json'), 'utf8')).cases;
const scratch = mkdtempSync(join(tmpdir(), 'kelvor-notes-'));
after(() => rmSync(scratch, { recursive: true, force: true }));
const laid = spawnSync('/usr/bin/python3', [join(top, 'tests/notes/run_cases'), '--lay-out', scratch], { encoding: 'utf8' });
assert.equal(laid.status, 0, laid.stderr);
const context = usePage();

// What a case's table is picked with: itself, and the files of its folder
// whose names are its stem, a dot and more (its stem all before its last dot, or the
// whole name where that dot comes first), as kelvor-notes looks for them. A
// case whose file, or a file beside it, is a folder or is missing cannot be
// picked.
function picked(testCase, number) {
    const path = join(scratch, `case${number}`, testCase.path ?? testCase.table);
    const folder = dirname(path);
    const dot = testCase.table.lastIndexOf('.');
    const stem = `${(dot > 0 ? testCase.table.slice(0, dot) : testCase.table).toLowerCase()}.`;
    const names = readdirSync(folder).filter((name) => name === testCase.table || name.toLowerCase().startsWith(stem));
    if (testCase.missing || names.some((name) => statSync(join(folder, name)).isDirectory())) {
        return null;
    }
    return names.map((name) => join(folder, name));
}

// The notes a case's table is shown with: those of its text form, each
// "NAME: words", where it was read; none where its listing says why not.
const notesOf = (testCase) => ((testCase.status ?? 0) !== 0 ? []
    : testCase.text.slice(1).map((line) => [line.slice(0, line.indexOf(': ')), line.slice(line.indexOf(': ') + 2)]));

test('each case, picked with the files beside it, gives exactly its notes', { timeout: 300000 }, async () => {
    const tab = await context.engine.open(pathToFileURL(pagePath).href);
    let runs = 0;
    for (const [number, testCase] of cases.entries()) {
        const files = picked(testCase, number);
        if (files === null) {
            continue;
        }
        await tab.setFiles('input#table', files);
        await ran(tab, ++runs);
        const shown = await results(tab);
        assert.deepEqual(shown.tables.map(({ heading }) => heading.split(' — ')[0]), [testCase.table], 'the one table listed');
        assert.deepEqual(shown.tables[0].notes, notesOf(testCase), testCase.table);
    }
    // All but the missing file and the three whose table or companion is a folder.
    assert.equal(runs, cases.length - 4, `${runs} of ${cases.length} cases picked`);
    await tab.close();
});
