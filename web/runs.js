// The runs of the programs in the page's workers: a table read as a stream,
// its first bytes sent, and what its runs ask beyond them; the workers made
// as the runs come and again should one die, each run waiting for its own
// id.
import { errorAnswer, programMessage, runMessage, stoppedAnswer } from './protocol.js';

// What the page reads of a table at first, and the most it holds at once.
export const firstRead = 16 * 1024;
export const mostRead = 64 * 1024 * 1024;

// The runs in the workers that `startWorker()` makes, at most `most` of
// them, each given the programs' module `program()`: `ask(message)` yields
// the answer to that message, from the worker that holds the fewest (a new
// one where each holds some and there may be more); `stop()` ends every
// worker and with it every run it holds, each answered as stopped, so that
// stopping ends the programs' work and not only its showing. A worker that
// dies answers each run waiting on it with an error. The next run starts a
// new worker.
export function workerRuns(startWorker, program, most = 1) {
    const workers = [];
    const end = (held, answerOf) => {
        for (const [id, answer] of held.waiting) {
            answer(answerOf(id));
        }
        held.waiting.clear();
        held.worker.terminate();
        workers.splice(workers.indexOf(held), 1);
    };
    const start = () => {
        const held = { worker: startWorker(), waiting: new Map() };
        held.worker.postMessage(programMessage(program()));
        held.worker.onmessage = ({ data }) => {
            held.waiting.get(data.id)?.(data);
            held.waiting.delete(data.id);
        };
        held.worker.onerror = (event) => {
            event.preventDefault();
            end(held, (id) => errorAnswer(id, `the page's worker stopped (${event.message || 'no reason given'})`));
        };
        workers.push(held);
        return held;
    };
    const ask = (message) => {
        const least = workers.reduce((best, each) => (best === null || each.waiting.size < best.waiting.size ? each : best), null);
        const held = least === null || (least.waiting.size > 0 && workers.length < most) ? start() : least;
        return new Promise((resolve) => {
            held.waiting.set(message.id, resolve);
            held.worker.postMessage(message);
        });
    };
    const stop = () => {
        for (const held of [...workers]) {
            end(held, stoppedAnswer);
        }
    };
    return { ask, stop };
}

// The first bytes of `file`, at least `firstRead` of them where it has as
// many, and its size. Read as a stream, whose first pieces come without the
// file's size: asking for the size costs a small table as much as its run,
// so it is asked only of a file larger than those pieces.
export async function readStart(file) {
    const reader = file.stream().getReader();
    const pieces = [];
    let length = 0;
    for (;;) {
        const { value, done } = await reader.read();
        if (!done) {
            pieces.push(value);
            length += value.length;
        }
        if (done || length >= firstRead) {
            const bytes = new Uint8Array(length);
            pieces.reduce((at, piece) => (bytes.set(piece, at), at + piece.length), 0);
            if (!done) {
                reader.cancel();
            }
            return { bytes, size: done ? length : file.size };
        }
    }
}

// The File of a FileSystemFileEntry (of a dropped folder).
export const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));

// The runs made on a table at `path`: its listing, and its notes as JSON.
const runsOn = (path) => [['kelvor', path], ['kelvor-notes', '--json', '--', path]];

// What the notes' run came to: the notes of the table's record, or a
// sentence of why there are none.
function notesOf(result) {
    try {
        const record = JSON.parse(new TextDecoder().decode(result.output));
        return { notes: record.notes ?? [] };
    } catch {
        return { notes: [], notesError: `the notes' program ended with status ${result.status} and no record` };
    }
}

// The bytes of `file` that a run asks for, { start, end }, added to what
// `held` holds of it: where they follow on from its first bytes, those read
// on, at least twice as far as before, up to the most the page holds; else
// a piece of its own. Yields a sentence where they cannot be held.
export async function readAsked(held, file, { start, end }) {
    if (start <= held.bytes.length) {
        const upTo = Math.min(held.size, Math.max(end, 2 * held.bytes.length));
        if (upTo > mostRead) {
            return `the program reads on past the first ${mostRead / 1024 ** 2} MiB, more than the page holds at once`;
        }
        held.bytes = new Uint8Array(await file.slice(0, upTo).arrayBuffer());
        return held.bytes.length === upTo ? null : 'it is shorter than when it was picked';
    }
    const bytes = new Uint8Array(await file.slice(start, end).arrayBuffer());
    held.pieces = [...(held.pieces ?? []), { at: start, bytes }];
    return bytes.length === end - start ? null : 'it is shorter than when it was picked';
}

// The runs on `file` at `path`, through `ask`, with the files `beside` it
// ({ name, file } or { name, entry }) in its folder: the table's first
// bytes, and the sizes of the files beside it, then whatever the runs ask,
// read as they ask. A file beside it that the browser cannot read is handed
// over as such, and the notes say so. Yields the answer, { result, notes }
// (the listing's result and the notes, or `notesError` in place of them),
// { error } or { stopped }, with the bytes read of the table and its size;
// where `isStopped()` comes true it asks no more.
export async function runFile(ask, id, path, file, { beside = [], isStopped = () => false } = {}) {
    const unreadable = (error) => `the browser could not read it (${error.name}): a file changed since it was picked, or a folder, cannot be read`;
    let table;
    try {
        table = { path, ...(await readStart(file)) };
    } catch (error) {
        return errorAnswer(id, unreadable(error));
    }
    const folder = path.slice(0, path.lastIndexOf('/') + 1);
    const others = await Promise.all(beside.map(async ({ name, file: given, entry }) => {
        const besideFile = given ?? await fileOf(entry).catch(() => null);
        const held = { path: `${folder}${name}`, size: besideFile?.size ?? 0, bytes: new Uint8Array(0), unreadable: besideFile === null };
        return { held, file: besideFile };
    }));
    const files = new Map([[path, file], ...others.map(({ held, file: besideFile }) => [held.path, besideFile])]);
    const tables = [table, ...others.map(({ held }) => held)];
    const results = [];
    const answered = (answer) => ({ ...answer, bytes: table.bytes, size: table.size });
    for (;;) {
        if (isStopped()) {
            return stoppedAnswer(id);
        }
        const runs = runsOn(path).slice(results.length);
        const answer = await ask(runMessage(id, runs, tables));
        if (answer.error || answer.stopped) {
            return answered(answer);
        }
        results.push(...answer.results);
        if (answer.need) {
            const held = tables.find((each) => each.path === answer.need.path);
            let why;
            try {
                why = await readAsked(held, files.get(held.path), answer.need);
            } catch (error) {
                if (held === table || held.unreadable) {
                    why = unreadable(error);
                } else {
                    // The run is made again with the file as one that
                    // cannot be read.
                    held.unreadable = true;
                    continue;
                }
            }
            if (why !== null && results.length === 0) {
                return answered(errorAnswer(id, why));
            }
            if (why !== null) {
                return answered({ id, result: results[0], notes: [], notesError: why });
            }
            continue;
        }
        return answered({ id, result: results[0], ...notesOf(results[1]) });
    }
}
