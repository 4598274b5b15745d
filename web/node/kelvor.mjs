#!/usr/bin/env node
// Runs the WASI program of this file's name beside it (kelvor.wasm for
// kelvor.mjs) on the programs' own host over the system's files (see
// system-files.mjs): the arguments are this runner's, its standard streams
// the program's, and the program's exit status the runner's.
import { closeSync, fstatSync, openSync, readFileSync, readSync, writeSync } from 'node:fs';
import { basename } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runOnSystem } from './system-files.mjs';
import { errno } from './wasi-host.js';

// The global process, not node:process: importing that module puts a pipe
// on standard output into non-blocking mode.
const onWindows = process.platform === 'win32';

// A pipe in non-blocking mode fails a write when it is full (EAGAIN)
// instead of waiting for a reader that lags behind, and the runner's parent
// may have left its standard output in that mode: the program writes to a
// pipe through a descriptor of its own, opened again, which waits. (On a
// system without /proc, it writes to the runner's, and waits itself.)
function blockingStandardOutput() {
    try {
        return fstatSync(1).isFIFO() ? openSync('/proc/self/fd/1', 'w') : 1;
    } catch {
        return 1;
    }
}

const waitFor = (milliseconds) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, milliseconds);

// A reader that leaves early ends the program as it ends a native one, by
// SIGPIPE and quietly: node ignores the signal, and takes it back to its
// default once a listener of its own has come and gone. The wait gives the
// signal the moment it needs to arrive; the program never sees the write
// fail.
function endByABrokenPipe() {
    if (!onWindows) {
        const listener = () => {};
        process.on('SIGPIPE', listener);
        process.off('SIGPIPE', listener);
        process.kill(process.pid, 'SIGPIPE');
        waitFor(1000);
    }
    return errno.pipe;
}

const output = { 1: blockingStandardOutput(), 2: 2 };
const streams = {
    write(descriptor, bytes) {
        for (let at = 0; at < bytes.length;) {
            try {
                at += writeSync(output[descriptor], bytes, at, bytes.length - at);
            } catch (error) {
                if (error.code === 'EPIPE') {
                    return endByABrokenPipe();
                }
                if (error.code !== 'EAGAIN') {
                    return errno.io;
                }
                waitFor(1);
            }
        }
        return errno.success;
    },
    read(into) {
        for (;;) {
            try {
                return readSync(0, into, 0, into.length, null);
            } catch (error) {
                if (error.code !== 'EAGAIN') {
                    return 0;
                }
                waitFor(1);
            }
        }
    },
};

const program = fileURLToPath(import.meta.url).replace(/\.mjs$/, '.wasm');
const module = new WebAssembly.Module(readFileSync(program));
process.exitCode = runOnSystem(module, basename(program, '.wasm'), process.argv.slice(2), streams);
if (output[1] !== 1) {
    closeSync(output[1]);
}
