// The layout of a WASI module after its link: the stack first, of the size
// stated, and every data segment above it, so that a stack that overflows
// traps below address 0 instead of overwriting the C library's data. The
// stack pointer is the module's first global (wasm-ld's __stack_pointer), a
// mutable i32 that starts at the top of the stack.
//   node wasi_layout.mjs kelvor.wasm 262144
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { fileURLToPath } from 'node:url';

const sectionGlobal = 6;
const sectionData = 11;
const typeI32 = 0x7f;
const opcodeI32Const = 0x41;

// The bytes of a module, read in order: its bytes, unsigned and signed
// LEB128 numbers.
function reader(bytes, name) {
    let at = 0;
    const byte = () => {
        if (at >= bytes.length) {
            throw new Error(`${name} ends inside a section`);
        }
        return bytes[at++];
    };
    const number = (signed) => {
        let value = 0n;
        let shift = 0n;
        let next;
        do {
            next = byte();
            value |= BigInt(next & 0x7f) << shift;
            shift += 7n;
        } while (next & 0x80);
        if (signed && next & 0x40) {
            value -= 1n << shift;
        }
        return Number(value);
    };
    return {
        byte,
        unsigned: () => number(false),
        signed: () => number(true),
        get at() {
            return at;
        },
        set at(position) {
            at = position;
        },
        get done() {
            return at >= bytes.length;
        },
    };
}

// The line that says what `bytes`, the module called `name`, holds; throws
// where it is not laid out as above for a stack of `stackBytes`.
export function checkLayout(bytes, stackBytes, name) {
    const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
    if (bytes.length < header.length || header.some((value, i) => bytes[i] !== value)) {
        throw new Error(`${name} is no WebAssembly module of version 1`);
    }
    const read = reader(bytes, name);
    read.at = header.length;
    let stackTop = null;
    let segments = 0;
    while (!read.done) {
        const id = read.byte();
        const length = read.unsigned();
        const next = read.at + length;
        if (id === sectionGlobal) {
            const count = read.unsigned();
            if (count < 1 || read.byte() !== typeI32 || read.byte() !== 1 || read.byte() !== opcodeI32Const) {
                throw new Error(`${name}: its first global is no stack pointer (a mutable i32 that starts at a constant)`);
            }
            stackTop = read.signed();
        } else if (id === sectionData) {
            const count = read.unsigned();
            for (let segment = 1; segment <= count; ++segment) {
                // Flags 0: an active segment of memory 0, at a constant.
                if (read.unsigned() !== 0 || read.byte() !== opcodeI32Const) {
                    throw new Error(`${name}: data segment ${segment} is not placed at a constant address`);
                }
                const address = read.signed();
                read.byte(); // the constant's end, 0B
                const size = read.unsigned();
                read.at += size;
                if (stackTop === null) {
                    throw new Error(`${name} has no stack pointer`);
                }
                if (address < stackTop) {
                    throw new Error(`${name}: data segment ${segment} at ${address} lies below the top of the stack `
                        + `(${stackTop}): an overflow of the stack would overwrite it`);
                }
                ++segments;
            }
        }
        read.at = next;
    }
    if (stackTop === null) {
        throw new Error(`${name} has no stack pointer`);
    }
    if (stackTop !== stackBytes) {
        throw new Error(`${name}: the stack's top is at ${stackTop}, not at the ${stackBytes} bytes stated: `
            + 'the stack comes first and is of that size');
    }
    return `${name}: a stack of ${stackTop} bytes, then ${segments} data segments above it`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [module, stackBytes] = process.argv.slice(2);
    try {
        console.log(checkLayout(readFileSync(module), Number(stackBytes), basename(module)));
    } catch (error) {
        console.error(`wasi_layout: ${error.message}`);
        process.exit(1);
    }
}
