// The check of a WASI module's layout after its link (cmake/wasi_layout.mjs)
// on modules made here, byte by byte, in hexadecimal.
//   node --test tests/wasi_layout.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { checkLayout } from '../cmake/wasi_layout.mjs';

// The header; a memory of 5 pages; the stack pointer, a mutable i32 that
// starts at 262144 (LEB128 80 80 10); two data segments, at 262144 and at
// 263136 (E0 87 10).
const header = '0061736d01000000';
const memory = '0503010005';
const stackPointer = '0608017f01418080100b';
const data = '0b120200418080100b02abcd0041e087100b0100';

const cases = [
    // name, the module, the stack stated: the line it passes with, or why it fails
    ['the stack first, then the data', header + memory + stackPointer + data, 262144,
        { passes: 'module: a stack of 262144 bytes, then 2 data segments above it' }],
    // The second segment at 4096 (80 20).
    ['data below the top of the stack', `${header}${memory}${stackPointer}0b110200418080100b02abcd004180200b0100`, 262144,
        { fails: /^module: data segment 2 at 4096 lies below the top of the stack \(262144\): an overflow/ }],
    // The second segment passive (flags 1), placed by no address of its own:
    // 65 bytes, whose count (41) reads as the constant's opcode where the
    // flags are not looked at.
    ['a passive segment', `${header}${memory}${stackPointer}0b4d0200418080100b02abcd0141${'00'.repeat(65)}`, 262144,
        { fails: /^module: data segment 2 is not placed at a constant address$/ }],
    // The second segment with a memory index (flags 2), a form the check
    // does not read: of memory 65, whose index (41) reads as the constant's
    // opcode where the flags are not looked at.
    ['a segment of a memory named by its index', `${header}${memory}${stackPointer}0b130200418080100b02abcd024141e087100b0100`,
        262144, { fails: /^module: data segment 2 is not placed at a constant address$/ }],
    ['a stack of another size', header + memory + stackPointer + data, 65536,
        { fails: /^module: the stack's top is at 262144, not at the 65536 bytes stated/ }],
    ['a first global that is no stack pointer', `${header}${memory}0608017f00418080100b${data}`, 262144,
        { fails: /^module: its first global is no stack pointer/ }],
    ['no stack pointer', header + memory + data, 262144, { fails: /^module has no stack pointer$/ }],
    ['a module cut inside its data', (header + memory + stackPointer + data).slice(0, -8), 262144,
        { fails: /^module ends inside a section$/ }],
    ['no module', '7f454c4601010100', 262144, { fails: /^module is no WebAssembly module of version 1$/ }],
];

test('each module passes or fails for its own reason', () => {
    for (const [name, hex, stack, expected] of cases) {
        const check = () => checkLayout(Buffer.from(hex, 'hex'), stack, 'module');
        if (expected.passes) {
            assert.equal(check(), expected.passes, name);
        } else {
            assert.throws(check, { message: expected.fails }, name);
        }
    }
});

test('run by the build, it says what it found, or fails with its message', () => {
    const scratch = mkdtempSync(join(tmpdir(), 'kelvor-wasi-layout-'));
    try {
        const script = fileURLToPath(new URL('../cmake/wasi_layout.mjs', import.meta.url));
        writeFileSync(join(scratch, 'kelvor.wasm'), Buffer.from(header + memory + stackPointer + data, 'hex'));
        const good = spawnSync(process.execPath, [script, join(scratch, 'kelvor.wasm'), '262144'], { encoding: 'utf8' });
        assert.deepEqual([good.status, good.stdout, good.stderr],
            [0, 'kelvor.wasm: a stack of 262144 bytes, then 2 data segments above it\n', '']);
        const bad = spawnSync(process.execPath, [script, join(scratch, 'kelvor.wasm'), '65536'], { encoding: 'utf8' });
        assert.equal(bad.status, 1);
        assert.equal(bad.stdout, '');
        assert.match(bad.stderr, /^wasi_layout: kelvor\.wasm: the stack's top is at 262144, not at the 65536 bytes stated/);
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
});
