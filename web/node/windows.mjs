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

// A name in the Win32 namespaces, \\?\C:\… or \\.\C:\… (either slash), as
// the plain name it stands for: kelvor.exe opens it as that file.
function withoutNamespace(name) {
    const namespaced = /^[\\/]{2}[?.][\\/](UNC[\\/])?/i.exec(name);
    if (!namespaced) {
        return name;
    }
    return (namespaced[1] ? '\\\\' : '') + name.slice(namespaced[0].length);
}

// The path that the program asks to open for `argument`, from its /: its
// C library puts a relative name after the working directory (PWD, without
// its /) and takes the slashes off the front of an absolute one, and changes
// nothing else.
function askedFor(argument, pwd) {
    if (argument.startsWith('/')) {
        return argument.replace(/^\/+/, '');
    }
    const folder = pwd.slice(1);
    if (argument === '.') {
        return folder;
    }
    return folder === '' ? argument : `${folder}/${argument}`;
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
        const other = win32.parse(win32.resolve(workingFolder, withoutDriveRelative(withoutNamespace(argument), root))).root;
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
    // A path that the program asks for one of its arguments is that
    // argument, resolved from its own text as kelvor.exe's open takes it; any
    // other path is taken as the program's own.
    const asked = new Map(args.map((argument) => [askedFor(argument, pwd), argument]));
    const resolve = (path) => (asked.has(path) ? resolveArgument(asked.get(path), workingFolder, roots)
        : resolveOpened(path, workingFolder, pwd, roots));
    return { preopens, pwd, resolve };
}

// The file that kelvor.exe opens for `argument`, as the descriptor of a root
// and the path under it; null where it opens none: a name that ends in a
// separator (the open of a file takes none), or one whose root is not there.
function resolveArgument(argument, workingFolder, roots) {
    const name = withoutNamespace(argument);
    if (/[\\/]$/.test(name)) {
        return null;
    }
    return opened(win32.resolve(workingFolder, withoutDriveRelative(name, roots[0])), roots);
}

// What the program opens, `path` from its /, as the descriptor of a root
// and the path under it; null where a root is not handed over.
function resolveOpened(path, workingFolder, pwd, roots) {
    const fromWorkingFolder = pwd === '/' ? '' : `${pwd.slice(1)}/`;
    const relative = path.startsWith(fromWorkingFolder);
    const name = relative ? path.slice(fromWorkingFolder.length) : path;
    const base = relative ? workingFolder : roots[0];
    return opened(win32.resolve(base, withoutDriveRelative(name, roots[0])), roots);
}

// The Windows path `resolved` as the descriptor of its root and the path
// under it; null where its root is not handed over.
function opened(resolved, roots) {
    const root = win32.parse(resolved).root;
    const index = roots.findIndex((handed) => handed.toUpperCase() === root.toUpperCase());
    if (index < 0) {
        return null;
    }
    return { descriptor: 3 + index, path: forwardSlashes(resolved.slice(root.length)) || '.' };
}

// The WASI imports with every path the program opens or asks about taken
// as the host resolves it. The resolved path is put in the program's memory
// in the place of the one the program gave, for the call, and the program's
// bytes are put back after it, since they may be its argument. It is never
// longer (it loses a prefix, dots and doubled separators); were it so, the
// open fails, as it does for a name that opens nothing, and never goes on
// with the path as the program gave it.
export function windowsImports(wasiImport, host, memory) {
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    const noEntry = 44;
    const translated = (call) => (descriptor, flags, pathAddress, pathLength, ...rest) => {
        if (descriptor !== 3) {
            return call(descriptor, flags, pathAddress, pathLength, ...rest);
        }
        const bytes = new Uint8Array(memory().buffer, pathAddress, pathLength);
        const target = host.resolve(decoder.decode(bytes));
        if (target === null) {
            return noEntry;
        }
        const path = encoder.encode(target.path);
        if (path.length > pathLength) {
            return noEntry;
        }
        const given = bytes.slice();
        bytes.set(path);
        try {
            return call(target.descriptor, flags, pathAddress, path.length, ...rest);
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
