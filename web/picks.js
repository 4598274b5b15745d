// Which of the files picked, dropped or in a picked folder are tables, and
// what stands beside each: its memo file, its code page, the other files of
// a shapefile, which its notes look for. Each table is { path, file, entry,
// beside }, `beside` the files of its folder with its stem ({ name, file }
// or { name, entry }).
import { fileOf } from './runs.js';

// What goes with a table and is no table itself.
const companions = /\.(dbt|fpt|smt|cpg|shp|shx|prj)$/i;
const isDbf = ({ name }) => /\.dbf$/i.test(name);
// A name's stem, as kelvor-notes takes it: all before its last dot, or the
// whole name where that dot is its first character.
const stemOf = (name) => (name.lastIndexOf('.') > 0 ? name.slice(0, name.lastIndexOf('.')) : name).toLowerCase();

// The tables among `files` ({ name, file } or { name, entry }) of one
// folder, each with `path` and what beside it has its stem; a companion of a
// table is no table of its own. `pathOf` gives a file's path.
export function tablesAmong(files, isTable, pathOf) {
    const byStem = new Map();
    for (const each of files) {
        const stem = stemOf(each.name);
        byStem.has(stem) ? byStem.get(stem).push(each) : byStem.set(stem, [each]);
    }
    return files.filter((each) => isTable(each) && !(companions.test(each.name) && byStem.get(stemOf(each.name)).some(isDbf)))
        .map((each) => ({ path: pathOf(each), file: each.file, entry: each.entry,
            beside: byStem.get(stemOf(each.name)).filter((other) => other !== each) }));
}

// Tables in the order of their paths, as a folder's are listed.
const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

// The tables of files picked (File objects): each file is one, save a
// companion of a table picked with it.
export const pickedTables = (files) => tablesAmong(files.map((file) => ({ name: file.name, file })), () => true, ({ name }) => name);

// The tables of a picked folder (its files, each with webkitRelativePath):
// the .dbf files in any case, in path order, each by its path within the
// folder, with the files beside it in its own folder.
export function folderTables(files) {
    const within = (file) => file.webkitRelativePath.split('/').slice(1).join('/');
    const byFolder = new Map();
    for (const file of files) {
        const folder = within(file).split('/').slice(0, -1).join('/');
        byFolder.has(folder) ? byFolder.get(folder).push(file) : byFolder.set(folder, [file]);
    }
    return [...byFolder.values()].flatMap((here) => tablesAmong(here.map((file) => ({ name: file.name, file })), isDbf,
        ({ file }) => within(file))).sort(byPath);
}

// The tables of a drop: the files as given; for a folder, its tables (.dbf
// in any case) in path order, each by its path within the folder, with the
// files beside it in its own folder.
export async function droppedTables(transfer) {
    // What the drop holds is there only while its event is: taken at once.
    const items = [...(transfer.items ?? [])].filter((item) => item.kind === 'file')
        .map((item) => ({ entry: item.webkitGetAsEntry?.(), file: item.getAsFile() }));
    const files = [...transfer.files];
    if (items.length === 0 || items.some(({ entry }) => !entry)) {
        return pickedTables(files);
    }
    // The files dropped alone are tables, or companions of one, among
    // themselves; every table in the order the drop gives them.
    const loose = new Map(pickedTables(items.filter(({ entry }) => !entry.isDirectory).map(({ file }) => file))
        .map((table) => [table.file, table]));
    const tables = [];
    for (const { entry, file } of items) {
        if (!entry.isDirectory) {
            if (loose.has(file)) {
                tables.push(loose.get(file));
            }
            continue;
        }
        const found = [];
        const walk = async (folder) => {
            const reader = folder.createReader();
            const children = [];
            for (let batch; (batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject))).length > 0;) {
                children.push(...batch);
            }
            for (const child of children.filter(({ isDirectory }) => isDirectory)) {
                await walk(child);
            }
            const here = children.filter(({ isDirectory }) => !isDirectory).map((child) => ({ name: child.name, entry: child }));
            for (const table of tablesAmong(here, isDbf, ({ entry: child }) => child.fullPath.slice(entry.fullPath.length + 1))) {
                found.push({ ...table, file: await fileOf(table.entry) });
            }
        };
        await walk(entry);
        tables.push(...found.sort(byPath));
    }
    return tables;
}
