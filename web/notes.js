// The notes beside a listing: what the header's and the descriptors' bytes
// say, with the file's size and the names beside it, in plain words. They
// validate nothing: the listing is what the bytes are, the notes what they
// say. The plugin's notes.py says the same in the same words; both are held
// to tests/notes/cases.json.
'use strict';

// Byte 0: the family and version, and whether a memo file goes with it.
const versionNames = {
    0x02: 'a FoxBASE table, without a memo file',
    0x03: 'a dBASE III PLUS table, without a memo file (most programs write this byte)',
    0x04: 'a dBASE 7 table, without a memo file',
    0x05: 'a dBASE 5 table, without a memo file',
    0x30: 'a Visual FoxPro table',
    0x31: 'a Visual FoxPro table with an autoincrement field',
    0x32: 'a Visual FoxPro table with a Varchar or Varbinary field',
    0x43: 'a dBASE IV SQL table, without a memo file',
    0x63: 'a dBASE IV SQL system table, without a memo file',
    0x83: 'a dBASE III PLUS table, with a memo file (.DBT)',
    0x8b: 'a dBASE IV table, with a memo file (.DBT)',
    0x8e: 'a dBASE IV table with an SQL table, without a memo file',
    0xcb: 'a dBASE IV SQL table, with a memo file (.DBT)',
    0xe5: 'a table of the SIX driver of Clipper, with a memo file (.SMT)',
    0xf5: 'a FoxPro 2 table, with a memo file (.FPT)',
    0xfb: 'a FoxBASE table, with a memo file',
};
// Visual FoxPro states its memo file in byte 28 and keeps 263 bytes after the
// terminator for the path of its database container.
const visualFoxPro = new Set([0x30, 0x31, 0x32]);
const visualFoxProRoom = 263;

// Byte 29, the language driver: the code page of the text, and its script.
const languageDrivers = {
    0x01: [437, 'MS-DOS, U.S.'], 0x02: [850, 'MS-DOS, international'], 0x03: [1252, 'Windows ANSI'],
    0x04: [10000, 'Macintosh Roman'], 0x08: [865, 'Danish OEM'], 0x09: [437, 'Dutch OEM'], 0x0a: [850, 'Dutch OEM'],
    0x0b: [437, 'Finnish OEM'], 0x0d: [437, 'French OEM'], 0x0e: [850, 'French OEM'], 0x0f: [437, 'German OEM'],
    0x10: [850, 'German OEM'], 0x11: [437, 'Italian OEM'], 0x12: [850, 'Italian OEM'], 0x13: [932, 'Japanese Shift-JIS'],
    0x14: [850, 'Spanish OEM'], 0x15: [437, 'Swedish OEM'], 0x16: [850, 'Swedish OEM'], 0x17: [865, 'Norwegian OEM'],
    0x18: [437, 'Spanish OEM'], 0x19: [437, 'English OEM, Britain'], 0x1a: [850, 'English OEM, Britain'],
    0x1b: [437, 'English OEM, U.S.'], 0x1c: [863, 'French OEM, Canada'], 0x1d: [850, 'French OEM'],
    0x1f: [852, 'Czech OEM'], 0x22: [852, 'Hungarian OEM'], 0x23: [852, 'Polish OEM'], 0x24: [860, 'Portuguese OEM'],
    0x25: [850, 'Portuguese OEM'], 0x26: [866, 'Russian OEM'], 0x37: [850, 'English OEM, U.S.'],
    0x40: [852, 'Romanian OEM'], 0x4d: [936, 'Chinese GBK'], 0x4e: [949, 'Korean'], 0x4f: [950, 'Chinese Big5'],
    0x50: [874, 'Thai'], 0x57: [1252, 'Windows ANSI'], 0x58: [1252, 'Western European ANSI'],
    0x59: [1252, 'Spanish ANSI'], 0x64: [852, 'MS-DOS, Eastern European'], 0x65: [866, 'MS-DOS, Russian'],
    0x66: [865, 'MS-DOS, Nordic'], 0x67: [861, 'MS-DOS, Icelandic'], 0x68: [895, 'MS-DOS, Kamenicky (Czech)'],
    0x69: [620, 'MS-DOS, Mazovia (Polish)'], 0x6a: [737, 'MS-DOS, Greek'], 0x6b: [857, 'MS-DOS, Turkish'],
    0x6c: [863, 'MS-DOS, French Canadian'], 0x78: [950, 'Windows, Traditional Chinese'], 0x79: [949, 'Windows, Korean'],
    0x7a: [936, 'Windows, Simplified Chinese'], 0x7b: [932, 'Windows, Japanese'], 0x7c: [874, 'Windows, Thai'],
    0x7d: [1255, 'Windows, Hebrew'], 0x7e: [1256, 'Windows, Arabic'], 0x86: [737, 'Greek OEM'],
    0x87: [852, 'Slovenian OEM'], 0x88: [857, 'Turkish OEM'], 0x96: [10007, 'Macintosh, Russian'],
    0x97: [10029, 'Macintosh, Eastern European'], 0x98: [10006, 'Macintosh, Greek'],
    0xc8: [1250, 'Windows, Eastern European'], 0xc9: [1251, 'Windows, Cyrillic'], 0xca: [1254, 'Windows, Turkish'],
    0xcb: [1253, 'Windows, Greek'], 0xcc: [1257, 'Windows, Baltic'],
};

const hex = (byte) => `0x${byte.toString(16).padStart(2, '0').toUpperCase()}`;
const counted = (count, what) => `${count} ${what}${count === 1 ? '' : 's'}`;
const listed = (numbers) => (numbers.length === 1 ? String(numbers[0])
    : `${numbers.slice(0, -1).join(', ')} and ${numbers.at(-1)}`);
const stem = (name) => name.replace(/\.[^.]*$/, '');
const nameBeside = (beside, name) => beside.find((other) => other.name.toLowerCase() === name.toLowerCase());

// The walk as the program makes it: whole 32-byte blocks after the header,
// to one whose first byte is 0x0D or to the end of the file.
function walk(bytes, size) {
    const fields = [];
    let at = 32;
    for (; at + 32 <= Math.min(size, bytes.length) && bytes[at] !== 0x0d; at += 32) {
        const type = bytes[at + 11];
        const width = type === 0x4e ? bytes[at + 16] : bytes[at + 16] + 256 * bytes[at + 17];
        fields.push({ type, width, byteWidth: bytes[at + 16], wordWide: type !== 0x4e && bytes[at + 17] !== 0 });
    }
    return { fields, terminated: at < size && bytes[at] === 0x0d };
}

function versionNote(version, flags) {
    const name = versionNames[version];
    if (name === undefined) {
        return `${hex(version)} is not a version byte of the dBASE family: this may be no table.`;
    }
    if (!visualFoxPro.has(version)) {
        return `${hex(version)}: ${name}.`;
    }
    return `${hex(version)}: ${name}; byte 28 says it has ${(flags & 0x02) !== 0 ? 'a memo file (.FPT)' : 'no memo file'}.`;
}

function codePageNote(driver, table, beside) {
    const known = languageDrivers[driver];
    const stated = driver === 0 ? 'Byte 29 states no code page.'
        : known ? `Byte 29, ${hex(driver)}, states code page ${known[0]} (${known[1]}).`
            : `Byte 29, ${hex(driver)}, is a language driver of no known code page.`;
    const cpg = nameBeside(beside, `${stem(table)}.cpg`);
    if (!cpg) {
        return stated;
    }
    const says = (cpg.text ?? '').split(/\r?\n/)[0].trim();
    return `${stated} The .cpg beside it, ${cpg.name}, ${says === '' ? 'is empty' : `says "${says}"`}.`;
}

function headerLengthNote(headerLength, version, { fields, terminated }) {
    const room = visualFoxPro.has(version) ? visualFoxProRoom : 0;
    const roomFor = (headerLength - 33 - room) % 32 === 0 && headerLength >= 33 + room
        ? (headerLength - 33 - room) / 32 : null;
    if (!terminated) {
        return `No 0x0D terminator: the walk over the descriptors ran to the end of the file, after ` +
            `${counted(fields.length, 'block')}. Bytes 8–9 give a header of ${headerLength} bytes` +
            `${roomFor === null ? '' : `, room for ${counted(roomFor, 'descriptor')}`}.`;
    }
    const taken = 32 + 32 * fields.length + 1;
    const expected = taken + room;
    if (headerLength === expected) {
        return null;
    }
    const more = (difference) => `${counted(Math.abs(difference), 'byte')} ${difference > 0 ? 'more' : 'fewer'}`;
    return `Bytes 8–9 give a header of ${headerLength} bytes, but the ${counted(fields.length, 'descriptor')} ` +
        `the walk found and the terminator take ${taken}` +
        `${room > 0 ? ` (${expected} with the ${room} bytes Visual FoxPro keeps after it)` : ''}: ` +
        `${roomFor === null ? `${more(headerLength - expected)}.`
            : `room for ${counted(roomFor, 'descriptor')}, ${Math.abs(roomFor - fields.length)} ` +
                `${roomFor > fields.length ? 'more' : 'fewer'} than it found.`}`;
}

function recordLengthNote(recordLength, { fields }) {
    const listedLength = fields.reduce((sum, { width }) => sum + width, 1);
    if (listedLength === recordLength) {
        return null;
    }
    const note = `Bytes 10–11 give a record length of ${recordLength}, but the deletion flag and the widths as ` +
        `listed take ${listedLength}.`;
    if (!fields.some(({ wordWide }) => wordWide)) {
        return note;
    }
    const byteLength = fields.reduce((sum, { byteWidth }) => sum + byteWidth, 1);
    return `${note} With the width of each field that is not Numeric read as byte 16 alone, they take ` +
        `${byteLength}, which ${byteLength === recordLength ? 'fits' : 'does not fit either'}.`;
}

function memoNote(version, table, beside, { fields }) {
    const memoTypes = visualFoxPro.has(version) ? 'MGP' : 'MBGP';
    const ordinals = fields.flatMap(({ type }, index) => (memoTypes.includes(String.fromCharCode(type)) ? [index + 1] : []));
    if (ordinals.length === 0) {
        return null;
    }
    const extension = visualFoxPro.has(version) || version === 0xf5 ? 'FPT' : version === 0xe5 ? 'SMT' : 'DBT';
    const memo = `${stem(table)}.${extension}`;
    if (nameBeside(beside, memo)) {
        return null;
    }
    return `${ordinals.length === 1 ? 'Field' : 'Fields'} ${listed(ordinals)} ${ordinals.length === 1 ? 'needs' : 'need'} ` +
        `a memo file, ${memo}, and none is beside the table (in any case of letters).`;
}

function fileSizeNote(size, headerLength, records, recordLength) {
    const taken = headerLength + records * recordLength;
    if (size === taken || size === taken + 1) {
        return null;
    }
    const whole = (bytes) => recordLength > 0 && bytes % recordLength === 0;
    const inRecords = (bytes) => counted(bytes / recordLength, 'record');
    const of = `the header and ${counted(records, 'record')} of ${counted(recordLength, 'byte')}`;
    if (size < taken) {
        const short = taken - size;
        return `The file is ${size} bytes, ${short} fewer than ${of} take (${taken})` +
            `${whole(short) ? `: ${inRecords(short)} short` : ''}.`;
    }
    const extra = size - taken - 1;
    return `The file is ${size} bytes, ${extra} more than ${of} and the end-of-file byte take (${taken + 1})` +
        `${whole(extra) ? `: ${inRecords(extra)} more` : ''}.`;
}

// The notes on the table `name`, of `size` bytes, whose first bytes are
// `bytes` (the header and the descriptors at least, as far as the program
// read), with the files `beside` it ({ name, text }: the text of a .cpg).
// None for a file shorter than a header: the listing says why.
export function tableNotes({ bytes, size, name, beside = [] }) {
    if (size < 32 || bytes.length < 32) {
        return [];
    }
    const word = (at) => bytes[at] + 256 * bytes[at + 1];
    const version = bytes[0];
    const records = word(4) + 65536 * word(6);
    const headerLength = word(8);
    const recordLength = word(10);
    const found = walk(bytes, size);
    return [
        ['version', versionNote(version, bytes[28])],
        ['code-page', codePageNote(bytes[29], name, beside)],
        ['header-length', headerLengthNote(headerLength, version, found)],
        ['record-length', recordLengthNote(recordLength, found)],
        ['memo', memoNote(version, name, beside, found)],
        ['file-size', fileSizeNote(size, headerLength, records, recordLength)],
    ].filter(([, text]) => text !== null).map(([note, text]) => ({ name: note, text }));
}
