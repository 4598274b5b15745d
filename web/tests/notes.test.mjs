// The page's notes beside a listing (notes.js), in node: each case of
// tests/notes/cases.json, which the QGIS plugin's tests read too, gives
// exactly its notes, from the bytes the page holds of the table (its first
// 16 KiB at the most, as the page reads them), its size and the files beside it.
//   node --test notes.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { tableNotes } from '../notes.js';
import { caseFiles } from './table.mjs';

const top = fileURLToPath(new URL('../..', import.meta.url));
const cases = JSON.parse(readFileSync(new URL('../../tests/notes/cases.json', import.meta.url), 'utf8')).cases;

test('each case gives exactly its notes', () => {
    for (const testCase of cases) {
        const { table, beside } = caseFiles(testCase, top);
        const notes = tableNotes({ bytes: table.bytes.subarray(0, 16 * 1024), size: table.bytes.length, name: table.name,
            beside: beside.map(({ name, bytes }) => ({ name, text: new TextDecoder().decode(bytes) })) });
        assert.deepEqual(notes.map(({ name, text }) => [name, text]), testCase.notes, testCase.table);
    }
});
