// Table files byte by byte, for the page's tests: a 32-byte header, 32-byte
// field descriptors, a terminator, and any raw bytes.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export class Table {
    #bytes = [];

    header({ version = 0x03, year = 91, month = 7, day = 15, records = 875, headerLength = 0x00a1, recordLength = 53,
        flags = 0, codePage = 0 }) {
        const block = new Array(32).fill(0);
        block.splice(0, 4, version, year, month, day);
        block.splice(4, 4, ...littleEndian(records, 4));
        block.splice(8, 4, ...littleEndian(headerLength, 2), ...littleEndian(recordLength, 2));
        block.splice(28, 2, flags, codePage);
        this.#bytes.push(...block);
        return this;
    }

    // A descriptor: the name's bytes (each character one byte, or UTF-8
    // where it is above 0xFF), the type byte, the width word (or width and
    // decimal places).
    field(name, type, width, decimals) {
        const block = new Array(32).fill(0);
        const nameBytes = /[^\x00-\xff]/.test(name)
            ? [...new TextEncoder().encode(name)]
            : [...name].map((character) => character.charCodeAt(0));
        block.splice(0, Math.min(nameBytes.length, 11), ...nameBytes.slice(0, 11));
        block[11] = type.charCodeAt(0);
        block.splice(16, 2, ...(decimals === undefined ? littleEndian(width, 2) : [width, decimals]));
        this.#bytes.push(...block);
        return this;
    }

    fields(count) {
        for (let i = 1; i <= count; ++i) {
            this.field(`F${i}`, 'C', i % 300);
        }
        return this;
    }

    terminator() {
        this.#bytes.push(0x0d);
        return this;
    }

    raw(bytes) {
        this.#bytes.push(...bytes);
        return this;
    }

    bytes() {
        return Uint8Array.from(this.#bytes);
    }
}

function littleEndian(value, length) {
    return Array.from({ length }, (_, i) => Math.floor(value / 256 ** i) % 256);
}

// The files of one case of the notes (tests/notes/cases.json, whose head
// says how a case makes them): { table: { name, bytes }, beside: [{ name, bytes }] }.
export function caseFiles(testCase, top) {
    const made = (what) => (typeof what === 'string' ? new TextEncoder().encode(what) : readFileSync(join(top, what.from)));
    const beside = Object.entries(testCase.beside ?? {}).map(([name, what]) => ({ name, bytes: made(what) }));
    if (testCase.from) {
        return { table: { name: testCase.table, bytes: made(testCase) }, beside };
    }
    if (!testCase.header) {
        return { table: { name: testCase.table, bytes: new Uint8Array(testCase.size) }, beside };
    }
    const { fields } = testCase;
    const header = { version: 3, records: 3, headerLength: 32 + 32 * fields.length + 1,
        recordLength: fields.reduce((sum, [, , width]) => sum + width, 1), flags: 0, codePage: 0, ...testCase.header };
    const table = new Table().header({ ...header, year: 124, month: 12, day: 24 });
    for (const [name, type, width, decimals] of fields) {
        table.field(name, type, width, decimals);
    }
    if (testCase.terminator !== false) {
        table.terminator();
    }
    const start = table.bytes();
    const bytes = new Uint8Array(testCase.size ?? header.headerLength + header.records * header.recordLength + 1);
    bytes.set(start.subarray(0, bytes.length));
    return { table: { name: testCase.table, bytes }, beside };
}
