// The notes under each listing in the page, in one engine (KELVOR_ENGINE):
// each case of tests/notes/cases.json, its table picked with the files
// beside it, gives exactly its notes, and the files beside a table are not
// listed as tables of their own.
//   KELVOR_PAGE=kelvor.html KELVOR_ENGINE=firefox node --test page-notes.test.mjs
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { pagePath, ran, results, usePage } from './support.mjs';
import { caseFiles } from './table.mjs';

const top = fileURLToPath(new URL('../..', import.meta.url));
const cases = JSON.parse(readFileSync(join(top, 'tests/notes/cases.json'), 'utf8')).cases;
const scratch = mkdtempSync(join(tmpdir(), 'kelvor-notes-'));
after(() => rmSync(scratch, { recursive: true, force: true }));
const context = usePage();

test('each case, picked with the files beside it, gives exactly its notes', { timeout: 120000 }, async () => {
    const tab = await context.engine.open(pathToFileURL(pagePath).href);
    for (const [number, testCase] of cases.entries()) {
        const folder = join(scratch, String(number));
        mkdirSync(folder);
        const files = Object.values(caseFiles(testCase, top)).flat().map(({ name, bytes }) => {
            writeFileSync(join(folder, name), bytes);
            return join(folder, name);
        });
        await tab.setFiles('input#table', files);
        await ran(tab, number + 1);
        const shown = await results(tab);
        assert.deepEqual(shown.tables.map(({ heading }) => heading.split(' — ')[0]), [testCase.table], 'the one table listed');
        assert.deepEqual(shown.tables[0].notes, testCase.notes, testCase.table);
    }
    await tab.close();
});
