// The runner's back end of the programs' host (wasi-host.js): the system's
// own files, each opened by node's fs as the system opens it, from the
// runner's working folder. A program asks for a path from its / (wasi-libc
// puts a relative name after the working directory it is given, PWD, and
// takes the slashes off the front of an absolute one); the runner takes it
// back to the name the program was given. Each argument opens as given, and
// so do its folder (its text to its last /, as the program takes it) and the
// names in that folder, as the system lists it; the links in them are the
// kernel's, and on Windows each name is Windows'. A name the program read
// from a list (--files-from) is taken back from the path alone: a relative
// one from the working folder, an absolute one from the system's root, save
// on Windows, where its slashes at the front may have been two (a share) or
// one (the drive's root), and it is refused rather than guessed.
import { closeSync, fstatSync, openSync, readSync, readdirSync, statSync } from 'node:fs';
import { win32 } from 'node:path';

import { errno, filetype, runOnHost, wasiHost } from './wasi-host.js';

const errorOf = (error) => ({
    ENOENT: errno.noent, ENOTDIR: errno.notdir, EACCES: errno.access, EPERM: errno.perm, EISDIR: errno.isdir,
    ELOOP: errno.loop, ENAMETOOLONG: errno.nametoolong, EINVAL: errno.inval, EBADF: errno.badf,
}[error.code] ?? errno.io);

// The WASI type of a file, from its fs.Stats or its folder's fs.Dirent.
function typeOf(stats) {
    if (stats.isFile()) {
        return filetype.regularFile;
    }
    if (stats.isDirectory()) {
        return filetype.directory;
    }
    if (stats.isCharacterDevice()) {
        return filetype.characterDevice;
    }
    return stats.isBlockDevice() ? filetype.blockDevice : filetype.unknown;
}

// The path wasi-libc asks the host for when the program opens `name`, with
// `pwd` its working directory: its chdir keeps PWD as given, a relative name
// goes after it (less one ./ at its front, and "", "." and "./" are the
// working directory itself), and the slashes at the front go.
export function askedFor(name, pwd) {
    const fromTheRoot = (path) => path.replace(/^\/+/, '') || '.';
    if (name.startsWith('/')) {
        return fromTheRoot(name);
    }
    if (name === '' || name === '.' || name === './') {
        return fromTheRoot(pwd);
    }
    return fromTheRoot(`${pwd}/${name.startsWith('./') ? name.slice(2) : name}`);
}

// The names the program is given in the working folder `workingFolder`
// (null where it was removed and cannot be named) on `platform`, with
// `args`: { pwd, nameOf(path) }, where nameOf gives the name the system is
// to open for a path the program asks for, or null where none can be said.
export function systemNames(platform, workingFolder, args) {
    const onWindows = platform === 'win32';
    let pwd;
    if (onWindows) {
        const root = win32.parse(workingFolder).root;
        pwd = `/${workingFolder.slice(root.length).replaceAll('\\', '/')}`.replace(/(.)\/$/, '$1');
    } else {
        // A removed working folder is still the kernel's: /proc/self/cwd.
        pwd = workingFolder ?? '/proc/self/cwd';
    }
    const folder = askedFor('.', pwd);
    // Each argument, and its folder, by the path the program asks for it;
    // two that ask the same path and name different files name none.
    const given = new Map();
    const folders = new Map();
    const note = (map, asked, name) => map.set(asked, map.has(asked) && map.get(asked) !== name ? null : name);
    for (const argument of args) {
        note(given, askedFor(argument, pwd), argument);
        const prefix = argument.slice(0, argument.lastIndexOf('/') + 1);
        if (prefix !== '') {
            note(folders, askedFor(prefix, pwd), prefix);
        }
    }
    const fromPath = (path) => {
        if (path === folder) {
            return '.';
        }
        // With / as the working folder, every path is from it.
        const fromTheWorkingFolder = folder === '.';
        if (fromTheWorkingFolder || path.startsWith(`${folder}/`)) {
            const rest = path.slice(fromTheWorkingFolder ? 0 : folder.length + 1);
            return rest.startsWith('/') ? `./${rest}` : rest;
        }
        return onWindows ? null : `/${path}`;
    };
    const nameOf = (path) => {
        if (given.has(path)) {
            return given.get(path);
        }
        if (folders.has(path)) {
            return folders.get(path);
        }
        const end = path.lastIndexOf('/');
        const prefix = path.slice(0, end + 1);
        if (end >= 0 && folders.has(prefix)) {
            const folderName = folders.get(prefix);
            return folderName === null ? null : folderName + path.slice(end + 1);
        }
        return fromPath(path);
    };
    return { pwd, nameOf };
}

// A name that the open of a file on Windows refuses, which node's own
// resolving would otherwise take: one that ends in a separator.
const endsInASeparator = (name) => /[\\/]$/.test(name);

// The back end over the system's files, with `names` from systemNames.
export function systemFiles(names, platform = process.platform) {
    const onWindows = platform === 'win32';
    const folderEntry = (name) => ({
        type: filetype.directory,
        size: 0,
        name,
        names: () => readdirSync(name, { withFileTypes: true }).map((entry) => ({ name: entry.name, type: typeOf(entry) })),
        close: () => {},
    });
    const fileEntry = (descriptor, stats) => {
        const regular = stats.isFile();
        return {
            type: typeOf(stats),
            size: regular ? stats.size : 0,
            // A regular file is read at the place asked; a device or a pipe
            // where it is.
            read: (into, at) => {
                try {
                    return readSync(descriptor, into, 0, into.length, regular ? at : null);
                } catch (error) {
                    return { error: errorOf(error) };
                }
            },
            close: () => closeSync(descriptor),
        };
    };
    // The system's name for `path` asked from the open folder `folder`.
    const systemName = (folder, path) => {
        if (folder.name === undefined) {
            return names.nameOf(path);
        }
        return `${folder.name.replace(/\/$/, '')}/${path}`;
    };
    return {
        root: { type: filetype.directory, size: 0, names: () => [], close: () => {} },
        open(folder, path, directory) {
            const name = systemName(folder, path);
            if (name === null || (onWindows && !directory && endsInASeparator(name))) {
                return errno.noent;
            }
            try {
                if (directory) {
                    return statSync(name).isDirectory() ? folderEntry(name) : errno.notdir;
                }
                const descriptor = openSync(name, 'r');
                const stats = fstatSync(descriptor);
                if (stats.isDirectory()) {
                    closeSync(descriptor);
                    return folderEntry(name);
                }
                return fileEntry(descriptor, stats);
            } catch (error) {
                return errorOf(error);
            }
        },
        stat(folder, path) {
            const name = systemName(folder, path);
            if (name === null) {
                return errno.noent;
            }
            try {
                const stats = statSync(name);
                return { type: typeOf(stats), size: stats.isFile() ? stats.size : 0 };
            } catch (error) {
                return errorOf(error);
            }
        },
    };
}

// The runner's working folder, or null where it was removed after the shell
// entered it and node cannot name it.
function workingFolder() {
    try {
        return process.cwd();
    } catch {
        return null;
    }
}

// Runs the WASI program `module` (compiled), named `program`, on `args`
// over the system's files from the working folder, with `streams` as its
// standard input, output and error: yields its exit status.
export function runOnSystem(module, program, args, streams) {
    const names = systemNames(process.platform, workingFolder(), args);
    return runOnHost(module, wasiHost([program, ...args], [`PWD=${names.pwd}`], systemFiles(names), streams));
}
