// The programs' host in the page: kelvor and kelvor-notes, one module that
// runs each by its name, run on tables that the page hands over, with the WASI imports (preview 1) that
// the programs ask for and nothing more. The programs' root folder holds the
// files handed over at their paths and the folders above them. A file comes
// as its size and its first bytes, which the page has read, and perhaps a
// few pieces further on: where a program reads bytes not held, the run ends
// with NeedBytes, and the page reads them and runs it again (the programs
// change nothing, so a run is the same every time). The worker itself reads
// no file: in WebKit, a worker of a page opened from disk may not. Standard
// output and standard error are kept as the bytes the program wrote.
import { errorAnswer, isProgramMessage, needAnswer, resultAnswer } from './protocol.js';

const errno = { success: 0, access: 2, badf: 8, inval: 28, isdir: 31, noent: 44, notdir: 54, notcapable: 76 };
const filetype = { characterDevice: 2, directory: 3, regularFile: 4 };
const rootDescriptor = 3;
const rightFdWrite = 1n << 6n;
const openFlagsThatChange = 0b1101; // O_CREAT, O_EXCL, O_TRUNC
const openFlagDirectory = 0b0010;
// A folder's entry as fd_readdir gives it: the next entry's cookie, the
// inode, the name's length and the type, then the name.
const direntBytes = 24;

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

class ProcessExit {
    constructor(status) {
        this.status = status;
    }
}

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

// The WASI imports for a run of `args` (the program's name first) over
// `tables`, each { path, size, bytes, pieces }: its first bytes, and pieces
// further on ({ at, bytes }), if any; or { path, folder: true }, a folder. They are run on the memory that
// `attach` is given once the module is instantiated; `written(descriptor)`
// is what the program wrote to standard output (1) or standard error (2).
export function wasiHost(args, tables) {
    const encoder = new TextEncoder();
    const encodedArgs = args.map((text) => encoder.encode(`${text}\0`));
    const environment = [encoder.encode('PWD=/\0')];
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
    const output = { 1: [], 2: [] };
    const held = { 1: 0, 2: 0 };
    const open = new Map([[rootDescriptor, { folder: '' }]]);
    let memory = null;

    const view = () => new DataView(memory.buffer);
    const bytes = (pointer, length) => new Uint8Array(memory.buffer, pointer, length);
    const pathAt = (pointer, length) => normalised(new TextDecoder().decode(bytes(pointer, length)));

    const sizes = (list) => (countPointer, sizePointer) => {
        view().setUint32(countPointer, list.length, true);
        view().setUint32(sizePointer, list.reduce((sum, item) => sum + item.length, 0), true);
        return errno.success;
    };
    const strings = (list) => (pointers, buffer) => {
        for (const [index, item] of list.entries()) {
            view().setUint32(pointers + 4 * index, buffer, true);
            bytes(buffer, item.length).set(item);
            buffer += item.length;
        }
        return errno.success;
    };
    // The iovec array at `iovs`, one [pointer, length] each.
    const vectors = (iovs, count) =>
        Array.from({ length: count }, (_, i) => [view().getUint32(iovs + 8 * i, true), view().getUint32(iovs + 8 * i + 4, true)]);
    const isStandard = (descriptor) => descriptor >= 0 && descriptor <= 2;
    const typeOf = (entry) => (entry === undefined ? filetype.characterDevice : entry.table ? filetype.regularFile : filetype.directory);
    const writeFilestat = (pointer, entry) => {
        bytes(pointer, 64).fill(0);
        view().setUint8(pointer + 16, typeOf(entry));
        view().setBigUint64(pointer + 24, 1n, true);
        view().setBigUint64(pointer + 32, BigInt(entry?.table?.size ?? 0), true);
    };
    // The entry at `path` below the open folder `descriptor`.
    const lookUp = (descriptor, pathPointer, pathLength) => {
        const folder = open.get(descriptor);
        if (folder === undefined || folder.table) {
            return { error: errno.badf };
        }
        const path = normalised(`${folder.folder}/${pathAt(pathPointer, pathLength)}`);
        if (files.has(path)) {
            return { entry: { table: files.get(path), position: 0 } };
        }
        return folders.has(path) ? { entry: { folder: path } } : { error: errno.noent };
    };
    // The read of `length` bytes at `start` of the open table, to its end at
    // the most.
    const readTable = (table, start, length, buffer) => {
        const end = Math.min(start + length, table.size);
        const read = start < end ? bytesOf(table, start, end) : new Uint8Array(0);
        bytes(buffer, read.length).set(read);
        return read.length;
    };
    // A read into the iovec array `iovs` from the open table `descriptor`:
    // at `offset`, or where none is given at the file's position, which the
    // read moves on.
    const readVectors = (descriptor, iovs, count, pointer, offset) => {
        const opened = open.get(descriptor);
        if (opened === undefined) {
            return errno.badf;
        }
        if (!opened.table) {
            return errno.isdir;
        }
        const start = offset ?? opened.position;
        let delivered = 0;
        for (const [buffer, length] of vectors(iovs, count)) {
            const read = readTable(opened.table, start + delivered, length, buffer);
            delivered += read;
            if (read < length) {
                break;
            }
        }
        if (offset === undefined) {
            opened.position += delivered;
        }
        view().setUint32(pointer, delivered, true);
        return errno.success;
    };
    // The entries of `folder` from the one numbered `cookie`, each a dirent
    // and its name, "." and ".." first, as a system lists a folder.
    const entriesOf = (folder, cookie) => {
        const names = ['.', '..', ...folders.get(folder)];
        return names.slice(cookie).map((name, index) => {
            const encoded = encoder.encode(name);
            const entry = new Uint8Array(direntBytes + encoded.length);
            const at = new DataView(entry.buffer);
            const path = normalised(`${folder}/${name}`);
            at.setBigUint64(0, BigInt(cookie + index + 1), true);
            at.setBigUint64(8, BigInt(cookie + index + 1), true);
            at.setUint32(16, encoded.length, true);
            at.setUint8(20, files.has(path) ? filetype.regularFile : filetype.directory);
            entry.set(encoded, direntBytes);
            return entry;
        });
    };

    const imports = {
        args_sizes_get: sizes(encodedArgs),
        args_get: strings(encodedArgs),
        environ_sizes_get: sizes(environment),
        environ_get: strings(environment),
        fd_prestat_get(descriptor, pointer) {
            if (descriptor !== rootDescriptor) {
                return errno.badf;
            }
            view().setUint8(pointer, 0);
            view().setUint32(pointer + 4, 1, true);
            return errno.success;
        },
        fd_prestat_dir_name(descriptor, pointer, length) {
            if (descriptor !== rootDescriptor || length < 1) {
                return errno.badf;
            }
            bytes(pointer, 1).set(encoder.encode('/'));
            return errno.success;
        },
        fd_fdstat_get(descriptor, pointer) {
            if (!isStandard(descriptor) && !open.has(descriptor)) {
                return errno.badf;
            }
            bytes(pointer, 24).fill(0);
            view().setUint8(pointer, typeOf(open.get(descriptor)));
            view().setBigUint64(pointer + 8, 0xffffffffffffffffn, true);
            view().setBigUint64(pointer + 16, 0xffffffffffffffffn, true);
            return errno.success;
        },
        fd_filestat_get(descriptor, pointer) {
            if (!isStandard(descriptor) && !open.has(descriptor)) {
                return errno.badf;
            }
            writeFilestat(pointer, open.get(descriptor));
            return errno.success;
        },
        path_filestat_get(descriptor, flags, pathPointer, pathLength, pointer) {
            const found = lookUp(descriptor, pathPointer, pathLength);
            if (found.error) {
                return found.error;
            }
            writeFilestat(pointer, found.entry);
            return errno.success;
        },
        path_open(descriptor, dirflags, pathPointer, pathLength, oflags, rightsBase, rightsInheriting, fdflags, pointer) {
            // The tables are there to be read, never changed.
            if ((oflags & openFlagsThatChange) !== 0 || (rightsBase & rightFdWrite) !== 0n) {
                return open.has(descriptor) ? errno.access : errno.badf;
            }
            const found = lookUp(descriptor, pathPointer, pathLength);
            if (found.error) {
                return found.error;
            }
            if ((oflags & openFlagDirectory) !== 0 && found.entry.table) {
                return errno.notdir;
            }
            const next = Math.max(...open.keys()) + 1;
            open.set(next, found.entry);
            view().setUint32(pointer, next, true);
            return errno.success;
        },
        fd_read(descriptor, iovs, count, pointer) {
            if (descriptor === 0) {
                view().setUint32(pointer, 0, true);
                return errno.success;
            }
            return readVectors(descriptor, iovs, count, pointer);
        },
        fd_pread(descriptor, iovs, count, offset, pointer) {
            return readVectors(descriptor, iovs, count, pointer, Number(offset));
        },
        fd_readdir(descriptor, buffer, length, cookie, pointer) {
            const opened = open.get(descriptor);
            if (opened === undefined) {
                return errno.badf;
            }
            if (opened.table) {
                return errno.notdir;
            }
            // As many entries as the buffer holds, the last cut if need be:
            // a program given a full buffer asks again from that entry.
            let used = 0;
            for (const entry of entriesOf(opened.folder, Number(cookie))) {
                const kept = Math.min(entry.length, length - used);
                bytes(buffer + used, kept).set(entry.subarray(0, kept));
                used += kept;
                if (used === length) {
                    break;
                }
            }
            view().setUint32(pointer, used, true);
            return errno.success;
        },
        fd_write(descriptor, iovs, count, pointer) {
            if (descriptor !== 1 && descriptor !== 2) {
                return errno.badf;
            }
            let written = 0;
            for (const [buffer, length] of vectors(iovs, count)) {
                const kept = Math.min(length, mostHeld - held[descriptor]);
                output[descriptor].push(bytes(buffer, kept).slice());
                held[descriptor] += kept;
                if (kept < length) {
                    throw new OutputCut();
                }
                written += length;
            }
            view().setUint32(pointer, written, true);
            return errno.success;
        },
        fd_close(descriptor) {
            return open.delete(descriptor) ? errno.success : errno.badf;
        },
        proc_exit(status) {
            throw new ProcessExit(status);
        },
    };
    const joined = (pieces) => {
        const all = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
        pieces.reduce((at, piece) => (all.set(piece, at), at + piece.length), 0);
        return all;
    };
    return {
        imports,
        attach: (given) => {
            memory = given;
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
    const host = wasiHost(args, tables);
    const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: host.imports });
    host.attach(instance.exports.memory);
    let status = 0;
    try {
        instance.exports._start();
    } catch (thrown) {
        if (thrown instanceof OutputCut) {
            const output = host.written(1);
            return { output: output.slice(0, output.lastIndexOf(0x0a) + 1), errors: host.written(2), status: null, cut: true };
        }
        if (!(thrown instanceof ProcessExit)) {
            throw thrown;
        }
        status = thrown.status;
    }
    return { output: host.written(1), errors: host.written(2), status, cut: false };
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
