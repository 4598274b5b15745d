// How the runner gives the program a Windows host's files. WASI names a
// file by a path from a folder it was handed, with / between the names;
// Windows names it from a drive's root or a share, with \ or /, relative to
// the working folder or to a drive. The runner hands the program the root
// of the working folder's drive as its /, and that folder, under it, as its
// PWD; where the program opens a path, the name the user typed is resolved
// as Windows resolves it and opened from the root it lies under. The
// program's arguments are not changed: its path line shows a name as typed.
import { win32 } from 'node:path';

// A name such as D:x, relative to the working folder of another drive,
// which only cmd.exe keeps: it is taken from that drive's root.
function withoutDriveRelative(name, root) {
    const drive = /^([A-Za-z]:)(?![\\/])/.exec(name);
    if (drive && drive[1].toUpperCase() !== root.slice(0, 2).toUpperCase()) {
        return `${drive[1]}\\${name.slice(2)}`;
    }
    return name;
}

function forwardSlashes(path) {
    return path.replaceAll('\\', '/');
}

// The folders handed to the program, each under the name it has there, and
// its PWD: the working folder's root and every other root that an argument
// names and that `exists` (a drive, a share).
export function windowsHost(workingFolder, args, exists) {
    const root = win32.parse(workingFolder).root;
    const roots = [root];
    for (const argument of args) {
        const other = win32.parse(win32.resolve(workingFolder, withoutDriveRelative(argument, root))).root;
        const known = roots.some((seen) => seen.toUpperCase() === other.toUpperCase());
        if (!known && exists(other)) {
            roots.push(other);
        }
    }
    const pwd = `/${forwardSlashes(workingFolder.slice(root.length)).replace(/\/$/, '')}`;
    // The first folder handed over is the program's descriptor 3, and so on;
    // the others' names are never a prefix of a path the program opens, which
    // is always under its /.
    const preopens = { '/': root };
    for (const other of roots.slice(1)) {
        preopens[other] = other;
    }
    return { preopens, pwd, resolve: (path) => resolveOpened(path, workingFolder, pwd, roots) };
}

// What the program opens, `path` from its /, as the descriptor of a root
// and the path under it; null where a root is not handed over.
function resolveOpened(path, workingFolder, pwd, roots) {
    const fromWorkingFolder = pwd === '/' ? '' : `${pwd.slice(1)}/`;
    const relative = path.startsWith(fromWorkingFolder);
    const name = relative ? path.slice(fromWorkingFolder.length) : path;
    const base = relative ? workingFolder : roots[0];
    const resolved = win32.resolve(base, withoutDriveRelative(name, roots[0]));
    const root = win32.parse(resolved).root;
    const index = roots.findIndex((handed) => handed.toUpperCase() === root.toUpperCase());
    if (index < 0) {
        return null;
    }
    return { descriptor: 3 + index, path: forwardSlashes(resolved.slice(root.length)) || '.' };
}

// The WASI imports with every path the program opens or asks about taken
// as resolveOpened takes it. The resolved path is never longer than the one
// the program gave (it loses a prefix, dots and doubled separators): it is
// put in the program's memory in that one's place for the call, and the
// program's bytes are put back after it, since they may be its argument.
export function windowsImports(wasiImport, host, memory) {
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    const noEntry = 44;
    const translated = (call) => (descriptor, flags, pathAddress, pathLength, ...rest) => {
        if (descriptor !== 3) {
            return call(descriptor, flags, pathAddress, pathLength, ...rest);
        }
        const bytes = new Uint8Array(memory().buffer, pathAddress, pathLength);
        const opened = host.resolve(decoder.decode(bytes));
        if (opened === null) {
            return noEntry;
        }
        const path = encoder.encode(opened.path);
        if (path.length > pathLength) {
            return call(descriptor, flags, pathAddress, pathLength, ...rest);
        }
        const given = bytes.slice();
        bytes.set(path);
        try {
            return call(opened.descriptor, flags, pathAddress, path.length, ...rest);
        } finally {
            bytes.set(given);
        }
    };
    return {
        ...wasiImport,
        path_open: translated(wasiImport.path_open),
        path_filestat_get: translated(wasiImport.path_filestat_get),
    };
}
