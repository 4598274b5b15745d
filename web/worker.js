// The programs' host in the page: kelvor and kelvor-notes, one module that
// runs each by its name, on tables that the page hands over, through the
// programs' one host (wasi-host.js) over the page's back end: a root folder
// that holds the files handed over at their paths and the folders above
// them. A file comes as its size and its first bytes, which the page has
// read, and perhaps a few pieces further on: where a program reads bytes not
// held, the run ends with NeedBytes, and the page reads them and runs it
// again (the programs change nothing, so a run is the same every time). The
// worker itself reads no file: in WebKit, a worker of a page opened from
// disk may not. Standard output and standard error are kept as the bytes the
// program wrote.
import { errorAnswer, isProgramMessage, needAnswer, resultAnswer } from './protocol.js';
import { errno, filetype, runOnHost, wasiHost } from './wasi-host.js';

// The run needs the bytes of the file at `path` from `start` up to `end`.
export class NeedBytes {
    constructor(path, start, end) {
        this.path = path;
        this.start = start;
        this.end = end;
    }
}

// The program wrote more than the worker holds of its output: the run ends
// there.
class OutputCut {}
// The most of the program's output held, on each stream: a file that is no
// table may make a listing of millions of lines.
export const mostHeld = 16 * 1024 * 1024;

// A path as the root folder holds it: no empty or "." names; ".." taken
// from the text, as wasi-libc takes it.
function normalised(path) {
    const names = [];
    for (const name of path.split('/')) {
        if (name === '..') {
            names.pop();
        } else if (name !== '' && name !== '.') {
            names.push(name);
        }
    }
    return names.join('/');
}

// The bytes of `file` from `start` to `end`, from those held of it: its
// first bytes, or a piece further on.
function bytesOf(file, start, end) {
    if (end <= file.bytes.length) {
        return file.bytes.subarray(start, end);
    }
    const piece = file.pieces?.find(({ at, bytes }) => at <= start && end <= at + bytes.length);
    if (piece === undefined) {
        throw new NeedBytes(file.path, start, end);
    }
    return piece.bytes.subarray(start - piece.at, end - piece.at);
}

// The page's back end of the host over `tables`, each { path, size, bytes,
// pieces, unreadable }: its first bytes, and pieces further on ({ at,
// bytes }), if any, and whether the browser could not read it; or { path,
// folder: true }, a folder.
export function pickedFiles(tables) {
    const files = new Map(tables.filter(({ folder }) => !folder).map((table) => [normalised(table.path), table]));
    // Each folder's names, in the order the files were handed over.
    const folders = new Map([['', []]]);
    const inFolder = (path) => {
        const end = path.lastIndexOf('/');
        const folder = end < 0 ? '' : path.slice(0, end);
        if (!folders.has(folder)) {
            folders.set(folder, []);
            inFolder(folder);
        }
        folders.get(folder).push(path.slice(end + 1));
    };
    for (const path of files.keys()) {
        inFolder(path);
    }
    for (const { path } of tables.filter(({ folder }) => folder)) {
        if (!folders.has(normalised(path))) {
            folders.set(normalised(path), []);
            inFolder(normalised(path));
        }
    }
    const folderEntry = (path) => ({
        type: filetype.directory,
        size: 0,
        path,
        names: () => folders.get(path).map((name) => ({
            name, type: files.has(normalised(`${path}/${name}`)) ? filetype.regularFile : filetype.directory,
        })),
        close: () => {},
    });
    const fileEntry = (table) => ({
        type: filetype.regularFile,
        size: table.size,
        // The read of `into.length` bytes at `at`, to the file's end at the most.
        read: (into, at) => {
            const end = Math.min(at + into.length, table.size);
            const read = at < end ? bytesOf(table, at, end) : new Uint8Array(0);
            into.set(read);
            return read.length;
        },
        close: () => {},
    });
    const lookUp = (folder, path) => {
        const full = normalised(`${folder.path}/${path}`);
        if (files.has(full)) {
            return fileEntry(files.get(full));
        }
        return folders.has(full) ? folderEntry(full) : errno.noent;
    };
    // A file that the browser could not read opens as one that the user may
    // not read.
    const open = (folder, path) => {
        const full = normalised(`${folder.path}/${path}`);
        return files.get(full)?.unreadable ? errno.access : lookUp(folder, path);
    };
    return { root: folderEntry(''), open, stat: lookUp };
}

// The host's standard streams in the page: no input, and the output kept,
// at most `mostHeld` bytes of each stream.
function heldStreams() {
    const output = { 1: [], 2: [] };
    const held = { 1: 0, 2: 0 };
    const joined = (pieces) => {
        const all = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
        pieces.reduce((at, piece) => (all.set(piece, at), at + piece.length), 0);
        return all;
    };
    return {
        read: () => 0,
        write: (descriptor, bytes) => {
            const kept = Math.min(bytes.length, mostHeld - held[descriptor]);
            output[descriptor].push(bytes.slice(0, kept));
            held[descriptor] += kept;
            if (kept < bytes.length) {
                throw new OutputCut();
            }
            return errno.success;
        },
        written: (descriptor) => joined(output[descriptor]),
    };
}

// Runs the WASI program `module` on `args` (the program's name first) over
// `tables`, each { path, size, bytes }: yields { output, errors, status,
// cut }, or throws NeedBytes. Where the program writes more than `mostHeld`,
// its run ends, its output is what it wrote to the end of the last whole line
// held, its status null and `cut` true.
export function runProgram(module, args, tables) {
    const streams = heldStreams();
    try {
        const status = runOnHost(module, wasiHost(args, ['PWD=/'], pickedFiles(tables), streams));
        return { output: streams.written(1), errors: streams.written(2), status, cut: false };
    } catch (thrown) {
        if (!(thrown instanceof OutputCut)) {
            throw thrown;
        }
        const output = streams.written(1);
        return { output: output.slice(0, output.lastIndexOf(0x0a) + 1), errors: streams.written(2), status: null, cut: true };
    }
}

// The programs' module from its bytes, as the page holds them: compressed
// (gzip), or not. Taken apart as a stream of its own: WebKit refuses a
// worker of a page opened from disk the reading of a Blob.
async function compile(bytes) {
    if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) {
        return WebAssembly.compile(bytes);
    }
    const compressed = new ReadableStream({
        start(controller) {
            controller.enqueue(bytes);
            controller.close();
        },
    });
    return WebAssembly.compile(await new Response(compressed.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
}

// The answers to the page's messages, each given to `post`: the programs'
// module comes once; then each message's runs are made in turn over its
// tables, and answered under its id with their results, the bytes that one
// of them needs (with the results of those before it), or an error (the
// module did not compile, or a program did not run to its end).
export function workerAnswers(post) {
    let compiled = null;
    return async (message) => {
        if (isProgramMessage(message)) {
            compiled = compile(message.module).then((module) => ({ module }),
                (error) => ({ error: `the program could not be started: ${error.message}` }));
            return;
        }
        const { id, runs, tables } = message;
        const { module, error } = await compiled;
        if (error) {
            post(errorAnswer(id, error));
            return;
        }
        const results = [];
        const transfers = () => results.flatMap(({ output, errors }) => [output.buffer, errors.buffer]);
        try {
            for (const args of runs) {
                results.push(runProgram(module, args, tables));
            }
            post(resultAnswer(id, results), transfers());
        } catch (thrown) {
            if (thrown instanceof NeedBytes) {
                post(needAnswer(id, { path: thrown.path, start: thrown.start, end: thrown.end }, results), transfers());
            } else {
                post(errorAnswer(id, `the program stopped: ${thrown.message ?? thrown}`));
            }
        }
    };
}

if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
    const answer = workerAnswers((message, transfer) => self.postMessage(message, transfer));
    self.onmessage = ({ data }) => answer(data);
}
