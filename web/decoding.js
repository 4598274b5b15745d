// What the program wrote, for the eye: every byte as the DOS screen shows it
// in code page 437, but for the file's name, which it writes as it was
// given, in UTF-8.

// Code page 437 as the DOS screen shows it: a glyph for every byte but the
// line end.
const codePage437 =
    '\u0000☺☻♥♦♣♠•◘○\n♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !"#$%&\'()*+,-./0123456789:;<=>?' +
    '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

function fromCodePage437(bytes) {
    let text = '';
    for (const byte of bytes) {
        text += byte === 0 ? ' ' : codePage437[byte];
    }
    return text;
}

// The program's bytes as text, with the file's name `name` wherever its
// UTF-8 bytes stand.
export function shown(bytes, name) {
    const nameBytes = new TextEncoder().encode(name);
    let text = '';
    let start = 0;
    for (let at = 0; at + nameBytes.length <= bytes.length; ++at) {
        if (nameBytes.length > 0 && nameBytes.every((byte, i) => bytes[at + i] === byte)) {
            text += fromCodePage437(bytes.subarray(start, at)) + name;
            start = at + nameBytes.length;
            at = start - 1;
        }
    }
    return text + fromCodePage437(bytes.subarray(start));
}
