// The page's document: each picked or dropped table (picks.js says which
// files are tables) is run in the worker, by kelvor and by kelvor-notes, in
// the order given, shown as it ends (the listing's bytes decoded from code
// page 437, offered for download unchanged, with the notes on the table) or
// as an error in words; the pickers, the drop, the links and the sample.
import { shown } from './decoding.js';
import { droppedTables, folderTables, pickedTables } from './picks.js';
import { runFile, workerRuns } from './runs.js';

const meanings = { 0: 'listed', 1: 'not listed: the message says why', 255: 'listed, but the file could not be closed' };
// Said after a listing that the worker cut, as every host says it.
const cutWords = 'The listing is cut here: the program wrote more than the 16 MiB that is held of it, and was stopped.';
// How many tables are read and sent before the one shown has ended: a
// file's read waits on the browser, and enough in flight keep the page busy
// (10,000 tables: 16 ahead, 7.4 s; 64, 5.7 s; 128, 6.0 s).
const runsAhead = 64;

const element = (id) => document.getElementById(id);
const picker = element('table');
const folderPicker = element('folder');
const dropZone = element('drop');
const results = element('results');
const status = element('status');
const summary = element('summary');
const download = element('download');
const downloadAll = element('download-all');
const progress = element('progress');
const progressBar = element('progress-bar');
const progressText = element('progress-text');
const notListed = element('not-listed');
const notListedList = notListed.querySelector('ul');
const base64 = (id) => Uint8Array.from(atob(element(id).textContent.trim()), (c) => c.charCodeAt(0));

// The page's workers, each from its script element as it is when one
// starts: as many as the runs keep busy, up to four.
const workersAtMost = Math.max(1, Math.min(4, navigator.hardwareConcurrency ?? 1));
const { ask, stop: stopWorker } = workerRuns(() => {
    const source = URL.createObjectURL(new Blob([element('kelvor-worker').textContent], { type: 'text/javascript' }));
    const worker = new Worker(source);
    URL.revokeObjectURL(source);
    return worker;
}, () => base64('kelvor-module'), workersAtMost);
let lastId = 0;

// The runs on `table` in `batch`: its listing and its notes, with the files
// beside it in its folder.
const runTable = ({ path, file, beside = [] }, batch) =>
    runFile(ask, ++lastId, path, file, { beside, isStopped: () => batch.stopped });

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

// The results in blocks of this many tables: where a block is off the
// screen, the browser lays out none of it, so that each table shown costs
// the same however many came before it (laid out one by one, 10,000 tables
// took a minute where 1,000 took under one second). The sections of a block
// are written as one piece of HTML, at most `writtenAfter` ms after the
// first of them came.
const tablesABlock = 100;
const writtenAfter = 50;

const escaped = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
const tag = (name, text, attributes = '') => `<${name}${attributes}>${escaped(text)}</${name}>`;

// The section of the table at `path`, the `index`th of its batch, as HTML.
function sectionOf(path, answer, index) {
    const { result, error } = answer;
    const badge = result?.cut ? ' — cut: more listing than the page holds'
        : result ? ` — status ${result.status}: ${meanings[result.status] ?? 'not a status of Kelvor'}` : ' — not run';
    const parts = [`<h2>${escaped(path)}${tag('span', badge, ' class="badge"')}</h2>`];
    if (error) {
        parts.push(tag('p', `${path} could not be listed: ${error}.`, ' class="error" role="alert"'));
    } else {
        parts.push(tag('pre', shown(result.output, path), ' class="listing"'));
        if (result.cut) {
            parts.push(tag('p', cutWords, ' class="error"'));
        }
        if (result.errors.length > 0) {
            parts.push(tag('pre', shown(result.errors, path), ' class="errors"'));
        }
        // What the bytes say, apart from the listing and from its downloads.
        if (answer.notesError) {
            parts.push(tag('p', `No notes on ${path}: ${answer.notesError}.`, ' class="error"'));
        }
        if (answer.notes.length > 0) {
            const items = answer.notes.map(({ name, text }) => tag('li', text, ` data-note="${escaped(name)}"`));
            parts.push(`<ul class="notes" aria-label="What the bytes say">${items.join('')}</ul>`);
        }
    }
    return `<section id="table-${index}">${parts.join('')}</section>`;
}

// The sections of `batch` as they come, and the list of its tables that
// were not listed, each a link to its section: written a block at a time,
// and `written(count, last)` told each time, with the last written.
function sectionWriter(batch, written) {
    let pending = [];
    let block = null;
    let timer = null;
    const write = () => {
        clearTimeout(timer);
        timer = null;
        if (pending.length === 0 || current !== batch) {
            pending = [];
            return;
        }
        if (block === null || block.childElementCount >= tablesABlock) {
            block = add(results, 'div', '', 'block');
        }
        const taken = pending.slice(0, tablesABlock - block.childElementCount);
        pending = pending.slice(taken.length);
        block.insertAdjacentHTML('beforeend', taken.map(({ section }) => section).join(''));
        const failures = taken.filter(({ failure }) => failure !== null).map(({ failure }) => failure);
        if (failures.length > 0) {
            notListed.hidden = false;
            notListedList.insertAdjacentHTML('beforeend', failures.join(''));
        }
        written(taken);
        if (pending.length > 0) {
            write();
        }
    };
    return {
        add(path, answer, index, failed) {
            const failure = failed ? `<li><a href="#table-${index}">${escaped(path)}</a></li>` : null;
            pending.push({ path, answer, section: sectionOf(path, answer, index), failure });
            if (pending.length >= tablesABlock) {
                write();
            } else {
                timer ??= setTimeout(write, writtenAfter);
            }
        },
        write,
    };
}

// What a batch came to: how many tables were listed, not listed, and so on,
// and where it was stopped, how far it got.
function describe(counts, total, ended, stopped) {
    const parts = [[counts[0], 'listed'], [counts[1], 'not listed'], [counts[255], 'listed but not closed'],
        [counts.cut, 'cut'], [counts.error, 'not run']]
        .filter(([count]) => count > 0).map(([count, what]) => `${count} ${what}`);
    const tables = `${total} table${total === 1 ? '' : 's'}`;
    const done = parts.length > 0 ? `: ${parts.join(', ')}` : '';
    if (stopped) {
        return `Stopped after ${ended} of ${tables}${done}.`;
    }
    return `${ended < total ? `${ended} of ${tables}` : tables}${done}`;
}

// The batch of a pick or a drop; a new one ends the one before, and so does
// Stop: the worker is ended with the runs it holds, and the next batch has a
// new one.
let current = null;
let runs = 0;

function stopBatch() {
    if (current) {
        current.stopped = true;
        stopWorker();
    }
}

// A new batch: the one before ended, the results cleared, `words` in the
// line above them, and Stop offered.
function beginBatch(words) {
    stopBatch();
    const batch = { stopped: false };
    current = batch;
    results.replaceChildren();
    notListed.hidden = true;
    notListedList.replaceChildren();
    replaceLink(download, null);
    replaceLink(downloadAll, null);
    summary.textContent = words;
    progress.hidden = false;
    progressBar.removeAttribute('value');
    progressText.textContent = '';
    return batch;
}

function endBatch(batch, words) {
    if (current === batch) {
        current = null;
        progress.hidden = true;
        if (words !== undefined) {
            summary.textContent = words;
        }
    }
}

const keyOf = (answer) => (answer.result ? (answer.result.cut ? 'cut' : answer.result.status) : 'error');

async function listTables(tables, batch = beginBatch('')) {
    const outputs = [];
    const files = [];
    const counts = { 0: 0, 1: 0, 255: 0, cut: 0, error: 0 };
    progressBar.max = tables.length;
    // The next tables are read and sent while one is shown: reads cost the
    // most, and the worker takes its runs in turn.
    const started = tables.slice(0, runsAhead).map((table) => runTable(table, batch));
    let ended = 0;
    let shownCount = 0;
    let lastAnswer = null;
    // The line above the results and the status say what is shown.
    const sections = sectionWriter(batch, (taken) => {
        for (const { answer } of taken) {
            counts[keyOf(answer)] = (counts[keyOf(answer)] ?? 0) + 1;
        }
        shownCount += taken.length;
        // The links, once the last has come (a link made for each table
        // costs more than its run), before the status says so.
        if (shownCount === tables.length) {
            offerLinks(taken.at(-1).path, taken.at(-1).answer, outputs);
        }
        summary.textContent = describe(counts, tables.length, shownCount, false);
        status.textContent = String(keyOf(taken.at(-1).answer));
        runs += taken.length;
        status.dataset.run = String(runs);
    });
    for (const [index, { path, file }] of tables.entries()) {
        progressBar.value = ended;
        progressText.textContent = `${ended} of ${tables.length}`;
        const answer = await started[index];
        if (current !== batch || answer.stopped) {
            break;
        }
        if (index + runsAhead < tables.length) {
            started.push(runTable(tables[index + runsAhead], batch));
        }
        const key = keyOf(answer);
        outputs.push(answer.result?.output ?? new Uint8Array(0));
        files.push(file);
        sections.add(path, answer, index, key === 1 || key === 'error');
        ++ended;
        lastAnswer = { path, answer };
        if (ended === tables.length) {
            sections.write();
        }
    }
    sections.write();
    if (batch.stopped && current === batch) {
        // What was shown stays offered, and the input names it.
        if (ended > 0) {
            offerLinks(lastAnswer.path, lastAnswer.answer, outputs);
        }
        pickerHolds(files);
        endBatch(batch, describe(counts, tables.length, ended, true));
        return;
    }
    endBatch(batch);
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

const listFiles = (files) => listTables(pickedTables(files));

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
    // The batch begins before the folders are walked, which may take long;
    // a pick or a drop that comes meanwhile is the one shown.
    const batch = beginBatch('Reading what was dropped…');
    let tables;
    try {
        tables = await droppedTables(event.dataTransfer);
    } catch (error) {
        endBatch(batch, `The drop could not be read (${error?.name ?? 'no reason given'}): a folder may have changed or gone since it was dropped.`);
        return;
    }
    if (current !== batch) {
        return;
    }
    if (tables.length === 0) {
        endBatch(batch, 'The drop held no table: a folder is searched for files whose names end in .dbf.');
        return;
    }
    pickerHolds(tables.map(({ file }) => file));
    listTables(tables, batch);
});

// A folder picked: its tables, as a dropped folder's, each by its path
// within it.
folderPicker.addEventListener('change', () => {
    const tables = folderTables([...folderPicker.files]);
    folderPicker.value = '';
    if (tables.length === 0) {
        endBatch(beginBatch(''), 'The folder held no table: it is searched for files whose names end in .dbf.');
        return;
    }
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
element('stop').addEventListener('click', stopBatch);
