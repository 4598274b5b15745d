#!/usr/bin/env node
// Runs the WASI program of this file's name beside it (kelvor.wasm for
// kelvor.mjs) under node's own WASI: the host's root folder is the program's
// / (on Windows, the working folder's drive: see windows.mjs), PWD names the
// working directory, the arguments are this runner's, and the program's exit
// status is the runner's.
import { existsSync, fstatSync, openSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { windowsHost, windowsImports } from './windows.mjs';

// The global process, not node:process: importing that module puts a pipe
// on standard output into non-blocking mode.

// Standard error is the program's: node's notice that WASI is experimental
// is left out of it, and any other warning still shown.
process.removeAllListeners('warning');
process.on('warning', (warning) => {
    if (warning.name !== 'ExperimentalWarning') {
        console.error(`${warning.name}: ${warning.message}`);
    }
});
const { WASI } = await import('node:wasi');

// A pipe in non-blocking mode fails a write when it is full (EAGAIN)
// instead of waiting for a reader that lags behind, and node may put its
// standard output into that mode: the program writes to a pipe through a
// descriptor of its own, opened again, which waits. (On a system without
// /proc, it writes to the runner's.)
function blockingStandardOutput() {
    try {
        return fstatSync(1).isFIFO() ? openSync('/proc/self/fd/1', 'w') : 1;
    } catch {
        return 1;
    }
}

// A reader that leaves early ends the program as it ends a native one, by
// SIGPIPE and quietly: node ignores the signal, and takes it back to its
// default once a listener of its own has come and gone. The wait gives the
// signal the moment it needs to arrive; the program never sees the write
// fail.
const brokenPipe = 64; // WASI's EPIPE
function endedByABrokenPipe(fdWrite) {
    return (descriptor, ...rest) => {
        const result = fdWrite(descriptor, ...rest);
        if (result === brokenPipe && !onWindows) {
            const listener = () => {};
            process.on('SIGPIPE', listener);
            process.off('SIGPIPE', listener);
            process.kill(process.pid, 'SIGPIPE');
            Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1000);
        }
        return result;
    };
}

const program = new URL(import.meta.url.replace(/\.mjs$/, '.wasm'));
const args = process.argv.slice(2);
const onWindows = process.platform === 'win32';
// The working folder. Where it was removed after the shell entered it, node
// cannot name it, but /proc/self/cwd is still it: a relative name opens
// nothing there, as with the native program, and an absolute one lists.
// Windows keeps a process's working folder from being removed.
function workingFolder() {
    try {
        return process.cwd();
    } catch {
        return '/proc/self/cwd';
    }
}

const host = onWindows ? windowsHost(process.cwd(), args, existsSync) : { preopens: { '/': '/' }, pwd: workingFolder() };
const wasi = new WASI({
    stdout: blockingStandardOutput(),
    version: 'preview1',
    args: ['kelvor', ...args],
    env: { PWD: host.pwd },
    preopens: host.preopens,
    returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(program));
let memory = null;
const imports = onWindows ? windowsImports(wasi.wasiImport, host, () => memory) : wasi.wasiImport;
const instance = await WebAssembly.instantiate(module,
    { wasi_snapshot_preview1: { ...imports, fd_write: endedByABrokenPipe(imports.fd_write) } });
memory = instance.exports.memory;
process.exitCode = wasi.start(instance);
