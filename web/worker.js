// Runs kelvor.wasm on one picked file, with the WASI imports (preview 1)
// that the program asks for and nothing more. The file is the one entry of
// the program's root folder, under its own name, and is read lazily: each
// read takes a slice of it, so a table of 4 GiB costs what its header costs.
// Standard output and standard error are kept as the bytes the program wrote.
'use strict';

const errno = { success: 0, access: 2, badf: 8, inval: 28, noent: 44, notcapable: 76 };
const filetype = { characterDevice: 2, directory: 3, regularFile: 4 };
const rootDescriptor = 3;
const rightFdWrite = 1n << 6n;
const openFlagsThatChange = 0b1101; // O_CREAT, O_EXCL, O_TRUNC

// Each slice of the file costs about a millisecond, whatever its size, so
// reads are served from a window of the file read ahead.
const readAhead = 16 * 1024;

// Up to `length` bytes of the open file at its position.
function readAt(opened, length) {
    const { file, position } = opened;
    const end = Math.min(position + length, file.size);
    let window = opened.window;
    if (window === undefined || position < window.start || end > window.start + window.bytes.length) {
        const windowEnd = Math.min(position + Math.max(length, readAhead), file.size);
        window = { start: position, bytes: new Uint8Array(new FileReaderSync().readAsArrayBuffer(file.slice(position, windowEnd))) };
        opened.window = window;
    }
    return window.bytes.subarray(position - window.start, end - window.start);
}

class ProcessExit {
    constructor(status) {
        this.status = status;
    }
}

function runKelvor(module, file) {
    const encoder = new TextEncoder();
    const args = ['kelvor', file.name].map((text) => encoder.encode(`${text}\0`));
    const environment = [encoder.encode('PWD=/\0')];
    const output = { 1: [], 2: [] };
    const open = new Map([[rootDescriptor, { directory: true }]]);
    let memory = null;

    const view = () => new DataView(memory.buffer);
    const bytes = (pointer, length) => new Uint8Array(memory.buffer, pointer, length);
    const text = (pointer, length) => new TextDecoder().decode(bytes(pointer, length));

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
    // The bytes of the iovec array at `iovs`, one [pointer, length] each.
    const vectors = (iovs, count) =>
        Array.from({ length: count }, (_, i) => [view().getUint32(iovs + 8 * i, true), view().getUint32(iovs + 8 * i + 4, true)]);
    const typeOf = (descriptor) =>
        descriptor <= 2 ? filetype.characterDevice : open.get(descriptor).directory ? filetype.directory : filetype.regularFile;
    const writeFilestat = (pointer, type, size) => {
        bytes(pointer, 64).fill(0);
        view().setUint8(pointer + 16, type);
        view().setBigUint64(pointer + 24, 1n, true);
        view().setBigUint64(pointer + 32, BigInt(size), true);
    };
    const isStandard = (descriptor) => descriptor >= 0 && descriptor <= 2;

    const imports = {
        args_sizes_get: sizes(args),
        args_get: strings(args),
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
            view().setUint8(pointer, typeOf(descriptor));
            view().setBigUint64(pointer + 8, 0xffffffffffffffffn, true);
            view().setBigUint64(pointer + 16, 0xffffffffffffffffn, true);
            return errno.success;
        },
        fd_filestat_get(descriptor, pointer) {
            if (!isStandard(descriptor) && !open.has(descriptor)) {
                return errno.badf;
            }
            writeFilestat(pointer, typeOf(descriptor), open.get(descriptor)?.file?.size ?? 0);
            return errno.success;
        },
        path_filestat_get(descriptor, flags, pathPointer, pathLength, pointer) {
            const path = text(pathPointer, pathLength);
            if (descriptor !== rootDescriptor) {
                return errno.badf;
            }
            if (path === '' || path === '.') {
                writeFilestat(pointer, filetype.directory, 0);
            } else if (path === file.name) {
                writeFilestat(pointer, filetype.regularFile, file.size);
            } else {
                return errno.noent;
            }
            return errno.success;
        },
        path_open(descriptor, dirflags, pathPointer, pathLength, oflags, rightsBase, rightsInheriting, fdflags, pointer) {
            const path = text(pathPointer, pathLength);
            if (descriptor !== rootDescriptor) {
                return errno.badf;
            }
            // The table is there to be read, never changed.
            if ((oflags & openFlagsThatChange) !== 0 || (rightsBase & rightFdWrite) !== 0n) {
                return errno.access;
            }
            let opened;
            if (path === '' || path === '.') {
                opened = { directory: true };
            } else if (path === file.name) {
                opened = { file, position: 0 };
            } else {
                return errno.noent;
            }
            const next = Math.max(...open.keys()) + 1;
            open.set(next, opened);
            view().setUint32(pointer, next, true);
            return errno.success;
        },
        fd_read(descriptor, iovs, count, pointer) {
            const opened = open.get(descriptor);
            if (descriptor === 0) {
                view().setUint32(pointer, 0, true);
                return errno.success;
            }
            if (opened === undefined || opened.directory) {
                return errno.badf;
            }
            let delivered = 0;
            for (const [buffer, length] of vectors(iovs, count)) {
                const piece = readAt(opened, length);
                bytes(buffer, piece.length).set(piece);
                opened.position += piece.length;
                delivered += piece.length;
                if (piece.length < length) {
                    break;
                }
            }
            view().setUint32(pointer, delivered, true);
            return errno.success;
        },
        fd_write(descriptor, iovs, count, pointer) {
            if (descriptor !== 1 && descriptor !== 2) {
                return errno.badf;
            }
            let written = 0;
            for (const [buffer, length] of vectors(iovs, count)) {
                output[descriptor].push(bytes(buffer, length).slice());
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

    const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: imports });
    memory = instance.exports.memory;
    let status = 0;
    try {
        instance.exports._start();
    } catch (thrown) {
        if (!(thrown instanceof ProcessExit)) {
            throw thrown;
        }
        status = thrown.status;
    }
    const joined = (pieces) => {
        const all = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
        pieces.reduce((at, piece) => (all.set(piece, at), at + piece.length), 0);
        return all;
    };
    return { output: joined(output[1]), errors: joined(output[2]), status };
}

// The page sends the program's bytes once, then a file for each listing.
let compiled = null;
self.onmessage = async ({ data }) => {
    if (data.module) {
        compiled = WebAssembly.compile(data.module);
        return;
    }
    const result = runKelvor(await compiled, data.file);
    self.postMessage(result, [result.output.buffer, result.errors.buffer]);
};
