// The page's document: each picked or dropped table is one run of
// kelvor.wasm in the worker, in the order given, shown as it ends (its
// bytes decoded from code page 437, offered for download unchanged, with
// the notes on them) or as an error in words; the picker, the drop with its
// folder walk, the links and the sample.
import { shown } from './decoding.js';
import { tableNotes } from './notes.js';
import { runFile, workerRuns } from './runs.js';

const meanings = { 0: 'listed', 1: 'not listed: the message says why', 255: 'listed, but the file could not be closed' };
// How many tables are read and sent before the one shown has ended.
const runsAhead = 16;

const element = (id) => document.getElementById(id);
const picker = element('table');
const dropZone = element('drop');
const results = element('results');
const status = element('status');
const summary = element('summary');
const download = element('download');
const downloadAll = element('download-all');
const progress = element('progress');
const progressBar = element('progress-bar');
const progressText = element('progress-text');
const base64 = (id) => Uint8Array.from(atob(element(id).textContent.trim()), (c) => c.charCodeAt(0));

// The page's worker, from its script element as it is when one starts.
const ask = workerRuns(() => {
    const source = URL.createObjectURL(new Blob([element('kelvor-worker').textContent], { type: 'text/javascript' }));
    const worker = new Worker(source);
    URL.revokeObjectURL(source);
    return worker;
}, () => base64('kelvor-module'));
let lastId = 0;

// The files beside a table that its notes name ({ name, text }): the text of
// a .cpg is read, of the others only the name is needed.
function besideTexts(beside) {
    return Promise.all(beside.map(async ({ name, file, entry }) => (/\.cpg$/i.test(name)
        ? { name, text: await (file ?? await fileOf(entry)).slice(0, 256).text() } : { name })));
}

// One run of the program on `table`, with the notes on the bytes it read.
async function runTable({ path, file, beside = [] }) {
    const answer = await runFile(ask, ++lastId, path, file);
    const notes = answer.result
        ? tableNotes({ bytes: answer.bytes, size: answer.size, name: file.name, beside: await besideTexts(beside) }) : [];
    return { ...answer, notes };
}

function add(parent, tag, text, className) {
    const child = parent.appendChild(document.createElement(tag));
    child.textContent = text;
    if (className) {
        child.className = className;
    }
    return child;
}

function replaceLink(link, blob, name) {
    if (link.href) {
        URL.revokeObjectURL(link.href);
    }
    link.hidden = blob === null;
    if (blob === null) {
        link.removeAttribute('href');
        return;
    }
    link.href = URL.createObjectURL(blob);
    if (name) {
        link.download = name;
    }
}

function show(path, answer) {
    const section = add(results, 'section', '');
    const heading = add(section, 'h2', path);
    const { result, error } = answer;
    add(heading, 'span', result ? ` — status ${result.status}: ${meanings[result.status] ?? 'not a status of Kelvor'}` : ' — not run', 'badge');
    if (error) {
        add(section, 'p', `${path} could not be listed: ${error}.`, 'error').setAttribute('role', 'alert');
        return;
    }
    add(section, 'pre', shown(result.output, path), 'listing');
    if (result.errors.length > 0) {
        add(section, 'pre', shown(result.errors, path), 'errors');
    }
    // What the bytes say, apart from the listing and from its downloads.
    if (answer.notes.length > 0) {
        const list = add(section, 'ul', '', 'notes');
        list.setAttribute('aria-label', 'What the bytes say');
        for (const { name, text } of answer.notes) {
            add(list, 'li', text).dataset.note = name;
        }
    }
}

function describe(counts, total, ended) {
    const parts = [[counts[0], 'listed'], [counts[1], 'not listed'], [counts[255], 'listed but not closed'], [counts.error, 'not run']]
        .filter(([count]) => count > 0).map(([count, what]) => `${count} ${what}`);
    const tables = `${total} table${total === 1 ? '' : 's'}`;
    return `${ended < total ? `${ended} of ${tables}` : tables}: ${parts.join(', ')}`;
}

// The run of a pick or a drop; a new one ends the one before.
let current = null;
let runs = 0;

async function listTables(tables) {
    if (current) {
        current.stopped = true;
    }
    const batch = { stopped: false };
    current = batch;
    results.replaceChildren();
    replaceLink(download, null);
    replaceLink(downloadAll, null);
    summary.textContent = '';
    const outputs = [];
    const counts = { 0: 0, 1: 0, 255: 0, error: 0 };
    progress.hidden = tables.length < 2;
    progressBar.max = tables.length;
    // The next tables are read and sent while one is shown: reads cost the
    // most, and the worker takes its runs in turn.
    const started = tables.slice(0, runsAhead).map(runTable);
    let ended = 0;
    let lastAnswer = null;
    for (const [index, { path }] of tables.entries()) {
        if (batch.stopped) {
            break;
        }
        progressBar.value = ended;
        progressText.textContent = `${ended} of ${tables.length}`;
        const answer = await started[index];
        if (current !== batch) {
            return;
        }
        if (index + runsAhead < tables.length) {
            started.push(runTable(tables[index + runsAhead]));
        }
        show(path, answer);
        outputs.push(answer.result?.output ?? new Uint8Array(0));
        const key = answer.result ? answer.result.status : 'error';
        counts[key] = (counts[key] ?? 0) + 1;
        ++ended;
        // The links, once the last has come (a link made for each table
        // costs more than its run), before the status says so.
        if (ended === tables.length) {
            offerLinks(path, answer, outputs);
        }
        summary.textContent = describe(counts, tables.length, ended);
        status.textContent = answer.result ? String(answer.result.status) : 'error';
        status.dataset.run = String(++runs);
        lastAnswer = { path, answer };
    }
    if (ended < tables.length && ended > 0) {
        offerLinks(lastAnswer.path, lastAnswer.answer, outputs);
    }
    progress.hidden = true;
    current = null;
}

// a#download: the last table's listing, where it was run; a#download-all:
// every listing, one after another.
function offerLinks(path, answer, outputs) {
    replaceLink(download, answer.result ? new Blob([answer.result.output]) : null, `${path.split('/').pop()}.txt`);
    replaceLink(downloadAll, new Blob(outputs));
}

// The file input names what is shown: the files of a drop or the sample
// are set on it too.
function pickerHolds(files) {
    try {
        const transfer = new DataTransfer();
        files.forEach((file) => transfer.items.add(file));
        picker.files = transfer.files;
    } catch {
        // An engine that cannot set them: the input keeps what it had.
    }
}

// What goes with a table and is no table itself: its memo file, its code
// page, the other files of a shapefile. Its notes look for them.
const companions = /\.(dbt|fpt|smt|cpg|shp|shx|prj)$/i;
const stemOf = (name) => name.replace(/\.[^.]*$/, '').toLowerCase();

// The tables among `files` ({ name, file } or { name, entry }), each with
// `path` and what beside it has its stem; a companion of a table is no table
// of its own. `pathOf` gives a file's path.
function tablesAmong(files, isTable, pathOf) {
    const byStem = new Map();
    for (const each of files) {
        const stem = stemOf(each.name);
        byStem.has(stem) ? byStem.get(stem).push(each) : byStem.set(stem, [each]);
    }
    return files.filter((each) => isTable(each) && !(companions.test(each.name) &&
            byStem.get(stemOf(each.name)).some((other) => /\.dbf$/i.test(other.name))))
        .map((each) => ({ path: pathOf(each), file: each.file, entry: each.entry,
            beside: byStem.get(stemOf(each.name)).filter((other) => other !== each) }));
}

const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));

// The tables of a drop: the files as given; for a folder, its tables (.dbf
// in any case) in path order, each by its path within the folder, with the
// files beside it in its own folder.
async function droppedTables(transfer) {
    // What the drop holds is there only while its event is: taken at once.
    const items = [...(transfer.items ?? [])].filter((item) => item.kind === 'file')
        .map((item) => ({ entry: item.webkitGetAsEntry?.(), file: item.getAsFile() }));
    const files = [...transfer.files];
    const given = (list) => tablesAmong(list.map((file) => ({ name: file.name, file })), () => true, ({ name }) => name);
    if (items.length === 0 || items.some(({ entry }) => !entry)) {
        return given(files);
    }
    // The files dropped alone are tables, or companions of one, among
    // themselves; every table in the order the drop gives them.
    const loose = new Map(given(items.filter(({ entry }) => !entry.isDirectory).map(({ file }) => file))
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
            for (const table of tablesAmong(here, ({ name }) => /\.dbf$/i.test(name),
                ({ entry: child }) => child.fullPath.slice(entry.fullPath.length + 1))) {
                found.push({ ...table, file: await fileOf(table.entry) });
            }
        };
        await walk(entry);
        tables.push(...found.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0)));
    }
    return tables;
}

const listFiles = (files) => listTables(tablesAmong(files.map((file) => ({ name: file.name, file })), () => true,
    ({ name }) => name));

// Picking the same files again lists them again: the input is emptied as
// it opens, and given back what it held should the pick be cancelled.
let held = [];
picker.addEventListener('click', () => {
    held = [...picker.files];
    picker.value = '';
});
picker.addEventListener('cancel', () => pickerHolds(held));
picker.addEventListener('change', () => {
    if (picker.files.length > 0) {
        listFiles([...picker.files]);
    }
});

// A drop anywhere on the page is a drop on the zone, and never leaves it.
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
});
document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) {
        dropZone.classList.remove('over');
    }
});
document.addEventListener('drop', async (event) => {
    event.preventDefault();
    dropZone.classList.remove('over');
    const tables = await droppedTables(event.dataTransfer);
    if (tables.length === 0) {
        summary.textContent = 'The drop held no table: a folder is searched for files whose names end in .dbf.';
        return;
    }
    pickerHolds(tables.map(({ file }) => file));
    listTables(tables);
});

// The drop zone is also a button: Enter or Space opens the file picker.
dropZone.addEventListener('click', () => picker.click());
dropZone.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        picker.click();
    }
});

// The sample, PEOPLE.DBF: its header and field descriptors are in the page,
// and the program reads nothing else, so it lists as the whole file does.
element('sample').addEventListener('click', () => {
    const start = base64('kelvor-sample');
    const size = Number(element('kelvor-sample').dataset.size);
    const file = new File([start, new Uint8Array(size - start.length)], 'PEOPLE.DBF');
    pickerHolds([file]);
    listFiles([file]);
});
element('stop').addEventListener('click', () => {
    if (current) {
        current.stopped = true;
    }
});
