// Which picked, dropped or folder-picked files are tables, and what stands
// beside each (web/picks.js), with stand-ins for the browser's files and a
// drop's entries.
//   node --test web/tests/picks.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { droppedTables, folderTables, pickedTables } from '../picks.js';

const file = (name, relativePath = name) => ({ name, webkitRelativePath: relativePath });
// Each table as [path, the names beside it].
const shown = (tables) => tables.map(({ path, beside }) => [path, beside.map(({ name }) => name)]);

test('of files picked, each is a table but a companion of a table picked with it', () => {
    const picked = ['ROADS.DBF', 'roads.dbt', 'Roads.cpg', 'ROADS.shp', 'LONE.cpg', 'A.B.DBF', 'A.B.cpg', 'A.cpg', '.DBF', '.DBF.cpg']
        .map((name) => file(name));
    assert.deepEqual(shown(pickedTables(picked)), [
        ['ROADS.DBF', ['roads.dbt', 'Roads.cpg', 'ROADS.shp']],
        // A companion with no table of its stem is tried as a table.
        ['LONE.cpg', []],
        ['A.B.DBF', ['A.B.cpg']],
        ['A.cpg', []],
        // The stem of .DBF is the whole name, as kelvor-notes takes it.
        ['.DBF', ['.DBF.cpg']],
    ]);
});

test('of a folder picked, its .dbf files in path order, each with the files beside it in its own folder', () => {
    const files = ['top/sub/T.DBF', 'top/sub/T.cpg', 'top/a.dbf', 'top/x.txt', 'top/T.cpg', 'top/sub/other/T.DBF', 'top/sub/other/T.FPT']
        .map((path) => file(path.split('/').pop(), path));
    assert.deepEqual(shown(folderTables(files)), [
        ['a.dbf', []],
        ['sub/T.DBF', ['T.cpg']],
        ['sub/other/T.DBF', ['T.FPT']],
    ]);
});

// A drop's entries: a folder lists its children in batches, as the
// browser's reader gives them, and a file's entry gives its File.
function folderEntry(fullPath, children) {
    return {
        isDirectory: true, fullPath, name: fullPath.split('/').pop(),
        createReader() {
            const batches = [children.slice(0, 2), children.slice(2), []];
            return { readEntries: (resolve) => resolve(batches.shift()) };
        },
    };
}
function fileEntry(fullPath) {
    const name = fullPath.split('/').pop();
    return { isDirectory: false, fullPath, name, file: (resolve) => resolve(file(name)) };
}
const item = (entry, given = entry.isDirectory ? null : file(entry.name)) =>
    ({ kind: 'file', webkitGetAsEntry: () => entry, getAsFile: () => given, given });

test('of a drop, the files dropped alone and the tables of each folder, in the order given', async () => {
    const folder = folderEntry('/maps', [fileEntry('/maps/B.DBF'), fileEntry('/maps/A.DBF'), fileEntry('/maps/A.cpg'),
        folderEntry('/maps/old', [fileEntry('/maps/old/A.DBF'), fileEntry('/maps/old/notes.txt')]), fileEntry('/maps/README')]);
    const items = [item(fileEntry('/LOOSE.DBF')), item(fileEntry('/LOOSE.DBT')), item(folder), item(fileEntry('/OTHER.cpg'))];
    const transfer = { items, files: items.map(({ given }) => given).filter(Boolean) };
    const tables = await droppedTables(transfer);
    assert.deepEqual(shown(tables), [
        ['LOOSE.DBF', ['LOOSE.DBT']],
        ['A.DBF', ['A.cpg']],
        ['B.DBF', []],
        ['old/A.DBF', []],
        ['OTHER.cpg', []],
    ]);
    // Each table of a folder with its File.
    assert.deepEqual(tables.map(({ file: given }) => given?.name), ['LOOSE.DBF', 'A.DBF', 'B.DBF', 'A.DBF', 'OTHER.cpg']);
    // An engine that gives no entries: the files as picked.
    const plain = { items: [{ kind: 'file', getAsFile: () => file('P.DBF') }], files: [file('P.DBF'), file('P.cpg')] };
    assert.deepEqual(shown(await droppedTables(plain)), [['P.DBF', ['P.cpg']]]);
});
