// The programs' one host: the WASI imports (preview 1) that kelvor and
// kelvor-notes ask for and nothing more, for the page's worker and for the
// npm package's runner alike. What a path names is its back end's to say:
// the page's files picked or dropped (worker.js), or the system's own files,
// opened as the system opens them (node/system-files.mjs). The host keeps
// what is the same for both: the arguments and the environment, the
// descriptors and their positions, folders' entries as the programs list
// them, the refusal of any open that could change a file, and the end of a
// run.
//
// A back end `files` gives:
//   files.root                          the entry of the programs' /
//   files.open(folder, path, directory) the entry at `path` from the entry
//                                       `folder`, or a WASI error number;
//                                       `directory` says that the open asks
//                                       for a folder
//   files.stat(folder, path)            { type, size } of it, or an error
// and each entry: { type, size, read(into, at), names(), close() }: `read`
// fills the bytes `into` from the place `at` and yields how many it read;
// `names` yields a folder's entries as { name, type }. `streams` gives
// `write(descriptor, bytes)` for standard output (1) and error (2), which
// yields an error number (0 for none), and `read(into)` for standard input.

export const errno = {
    success: 0, access: 2, badf: 8, inval: 28, io: 29, isdir: 31, loop: 32, nametoolong: 37, noent: 44, notdir: 54,
    perm: 63, pipe: 64,
};
export const filetype = { unknown: 0, blockDevice: 1, characterDevice: 2, directory: 3, regularFile: 4, socketStream: 6, symbolicLink: 7 };
const rootDescriptor = 3;
const rightFdWrite = 1n << 6n;
const openFlagsThatChange = 0b1101; // O_CREAT, O_EXCL, O_TRUNC
const openFlagDirectory = 0b0010;
// A folder's entry as fd_readdir gives it: the next entry's cookie, the
// inode, the name's length and the type, then the name.
const direntBytes = 24;

// The program ended by proc_exit, with `status`.
export class ProcessExit {
    constructor(status) {
        this.status = status;
    }
}

// The WASI imports for a run of `args` (the program's name first) with the
// environment `environment` (NAME=VALUE texts) over `files` and `streams`.
// They are run on the memory that `attach` is given once the module is
// instantiated.
export function wasiHost(args, environment, files, streams) {
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    const encodedArgs = args.map((text) => encoder.encode(`${text}\0`));
    const encodedEnvironment = environment.map((text) => encoder.encode(`${text}\0`));
    const open = new Map([[rootDescriptor, { entry: files.root, position: 0 }]]);
    let memory = null;

    const view = () => new DataView(memory.buffer);
    const bytes = (pointer, length) => new Uint8Array(memory.buffer, pointer, length);
    const pathAt = (pointer, length) => decoder.decode(bytes(pointer, length));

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
    const typeOf = (descriptor) => (isStandard(descriptor) ? filetype.characterDevice : open.get(descriptor).entry.type);
    const writeFilestat = (pointer, { type, size }) => {
        bytes(pointer, 64).fill(0);
        view().setUint8(pointer + 16, type);
        view().setBigUint64(pointer + 24, 1n, true);
        view().setBigUint64(pointer + 32, BigInt(size ?? 0), true);
    };
    // The open folder `descriptor`, or the error of a path looked up from it.
    const folderAt = (descriptor) => {
        const opened = open.get(descriptor);
        if (opened === undefined) {
            return errno.badf;
        }
        return opened.entry.type === filetype.directory ? opened.entry : errno.notdir;
    };
    // A read into the iovec array `iovs` from the open file `descriptor`:
    // at `offset`, or where none is given at the file's position, which the
    // read moves on.
    const readVectors = (descriptor, iovs, count, pointer, offset) => {
        const opened = open.get(descriptor);
        if (opened === undefined) {
            return errno.badf;
        }
        if (opened.entry.type === filetype.directory) {
            return errno.isdir;
        }
        const start = offset ?? opened.position;
        let delivered = 0;
        for (const [buffer, length] of vectors(iovs, count)) {
            const read = opened.entry.read(bytes(buffer, length), start + delivered);
            if (typeof read !== 'number') {
                return read?.error ?? errno.io;
            }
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
    // The entries of the open folder from the one numbered `cookie`, each a
    // dirent and its name, "." and ".." first, as a system lists a folder.
    const entriesOf = (opened, cookie) => {
        opened.names ??= [{ name: '.', type: filetype.directory }, { name: '..', type: filetype.directory }, ...opened.entry.names()];
        return opened.names.slice(cookie).map(({ name, type }, index) => {
            const encoded = encoder.encode(name);
            const entry = new Uint8Array(direntBytes + encoded.length);
            const at = new DataView(entry.buffer);
            at.setBigUint64(0, BigInt(cookie + index + 1), true);
            at.setBigUint64(8, BigInt(cookie + index + 1), true);
            at.setUint32(16, encoded.length, true);
            at.setUint8(20, type);
            entry.set(encoded, direntBytes);
            return entry;
        });
    };

    const imports = {
        args_sizes_get: sizes(encodedArgs),
        args_get: strings(encodedArgs),
        environ_sizes_get: sizes(encodedEnvironment),
        environ_get: strings(encodedEnvironment),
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
            if (isStandard(descriptor)) {
                writeFilestat(pointer, { type: filetype.characterDevice, size: 0 });
                return errno.success;
            }
            if (!open.has(descriptor)) {
                return errno.badf;
            }
            writeFilestat(pointer, open.get(descriptor).entry);
            return errno.success;
        },
        path_filestat_get(descriptor, flags, pathPointer, pathLength, pointer) {
            const folder = folderAt(descriptor);
            if (typeof folder === 'number') {
                return folder;
            }
            const found = files.stat(folder, pathAt(pathPointer, pathLength));
            if (typeof found === 'number') {
                return found;
            }
            writeFilestat(pointer, found);
            return errno.success;
        },
        path_open(descriptor, dirflags, pathPointer, pathLength, oflags, rightsBase, rightsInheriting, fdflags, pointer) {
            const folder = folderAt(descriptor);
            if (typeof folder === 'number') {
                return folder;
            }
            // The tables are there to be read, never changed.
            if ((oflags & openFlagsThatChange) !== 0 || (rightsBase & rightFdWrite) !== 0n) {
                return errno.access;
            }
            const directory = (oflags & openFlagDirectory) !== 0;
            const entry = files.open(folder, pathAt(pathPointer, pathLength), directory);
            if (typeof entry === 'number') {
                return entry;
            }
            if (directory && entry.type !== filetype.directory) {
                entry.close();
                return errno.notdir;
            }
            const next = Math.max(...open.keys()) + 1;
            open.set(next, { entry, position: 0 });
            view().setUint32(pointer, next, true);
            return errno.success;
        },
        fd_read(descriptor, iovs, count, pointer) {
            if (descriptor === 0) {
                let delivered = 0;
                for (const [buffer, length] of vectors(iovs, count)) {
                    const read = streams.read(bytes(buffer, length));
                    delivered += read;
                    if (read < length) {
                        break;
                    }
                }
                view().setUint32(pointer, delivered, true);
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
            if (opened.entry.type !== filetype.directory) {
                return errno.notdir;
            }
            // As many entries as the buffer holds, the last cut if need be:
            // a program given a full buffer asks again from that entry.
            let used = 0;
            for (const entry of entriesOf(opened, Number(cookie))) {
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
                const failed = streams.write(descriptor, bytes(buffer, length));
                if (failed !== errno.success) {
                    return failed;
                }
                written += length;
            }
            view().setUint32(pointer, written, true);
            return errno.success;
        },
        fd_close(descriptor) {
            const opened = open.get(descriptor);
            if (opened === undefined || descriptor === rootDescriptor) {
                return errno.badf;
            }
            open.delete(descriptor);
            opened.entry.close();
            return errno.success;
        },
        proc_exit(status) {
            throw new ProcessExit(status);
        },
    };
    return {
        imports,
        attach: (given) => {
            memory = given;
        },
        // Every file the run left open, closed: a run that ends by an error
        // of the host's own leaves no descriptor of the system's behind.
        closeAll: () => {
            for (const [descriptor, { entry }] of open) {
                if (descriptor !== rootDescriptor) {
                    entry.close();
                }
            }
            open.clear();
        },
    };
}

// The instance of each module that runs are made on, where the module
// exports its stack pointer: made once, its memory and stack pointer as
// they were before its first run kept, and set back before each run, which
// costs a run a copy of its memory where a new instance cost WebKit 1.5 ms.
// Its imports are those of the run's host.
const reused = new WeakMap();

function instanceFor(module, host) {
    if (!WebAssembly.Module.exports(module).some(({ name }) => name === '__stack_pointer')) {
        return new WebAssembly.Instance(module, { wasi_snapshot_preview1: host.imports });
    }
    let held = reused.get(module);
    if (held === undefined) {
        const names = WebAssembly.Module.imports(module).filter(({ kind }) => kind === 'function').map(({ name }) => name);
        const calls = Object.fromEntries(names.map((name) => [name, (...args) => held.imports[name](...args)]));
        held = { imports: host.imports };
        const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: calls });
        const { memory, __stack_pointer: stackPointer } = instance.exports;
        Object.assign(held, { instance, memory, stackPointer, start: stackPointer.value, bytes: new Uint8Array(memory.buffer).slice() });
        reused.set(module, held);
        return instance;
    }
    held.imports = host.imports;
    const memory = new Uint8Array(held.memory.buffer);
    memory.set(held.bytes);
    memory.fill(0, held.bytes.length);
    held.stackPointer.value = held.start;
    return held.instance;
}

// Runs the WASI program `module` (compiled) with the imports of `host`:
// yields its exit status. Any other error of the run is thrown, once the
// files it opened are closed.
export function runOnHost(module, host) {
    const instance = instanceFor(module, host);
    host.attach(instance.exports.memory);
    try {
        instance.exports._start();
        return 0;
    } catch (thrown) {
        if (thrown instanceof ProcessExit) {
            return thrown.status;
        }
        throw thrown;
    } finally {
        host.closeAll();
    }
}
