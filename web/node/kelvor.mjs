#!/usr/bin/env node
// Runs the WASI program of this file's name beside it (kelvor.wasm for
// kelvor.mjs) under node's own WASI: the host's root folder is the program's
// /, PWD names the working directory, the arguments are this runner's, and
// the program's exit status is the runner's.
import { readFile } from 'node:fs/promises';
import process from 'node:process';

// Standard error is the program's: node's notice that WASI is experimental
// is left out of it, and any other warning still shown.
process.removeAllListeners('warning');
process.on('warning', (warning) => {
    if (warning.name !== 'ExperimentalWarning') {
        console.error(`${warning.name}: ${warning.message}`);
    }
});
const { WASI } = await import('node:wasi');

const program = new URL(import.meta.url.replace(/\.mjs$/, '.wasm'));
const wasi = new WASI({
    version: 'preview1',
    args: ['kelvor', ...process.argv.slice(2)],
    env: { PWD: process.cwd() },
    preopens: { '/': '/' },
    returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
