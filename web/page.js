// The page: a picked or dropped table goes to the worker, which runs
// kelvor.wasm on it; the listing comes back as the bytes the program wrote,
// shown decoded from code page 437 and offered for download unchanged.
'use strict';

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

// The program's bytes for the eye: code page 437, but for the file's name,
// which it writes as given, in UTF-8.
function shown(bytes, name) {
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

const picker = document.getElementById('table');
const dropZone = document.getElementById('drop');
const listing = document.getElementById('listing');
const errors = document.getElementById('errors');
const status = document.getElementById('status');
const download = document.getElementById('download');

const worker = new Worker(URL.createObjectURL(
    new Blob([document.getElementById('kelvor-worker').textContent], { type: 'text/javascript' })));
const program = Uint8Array.from(atob(document.getElementById('kelvor-module').textContent.trim()), (c) => c.charCodeAt(0));
worker.postMessage({ module: program }, [program.buffer]);

let runs = 0;
const pending = [];
worker.onmessage = ({ data }) => {
    const name = pending.shift();
    listing.textContent = shown(data.output, name);
    errors.textContent = shown(data.errors, name);
    errors.hidden = data.errors.length === 0;
    if (download.href) {
        URL.revokeObjectURL(download.href);
    }
    download.href = URL.createObjectURL(new Blob([data.output], { type: 'application/octet-stream' }));
    download.download = `${name}.txt`;
    download.hidden = false;
    status.textContent = String(data.status);
    status.dataset.run = String(++runs);
};

function list(file) {
    if (file) {
        pending.push(file.name);
        worker.postMessage({ file });
    }
}

picker.addEventListener('change', () => list(picker.files[0]));
dropZone.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
});
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
dropZone.addEventListener('drop', (event) => {
    event.preventDefault();
    dropZone.classList.remove('over');
    list(event.dataTransfer.files[0]);
});
// The drop zone is also a button: Enter or Space opens the file picker.
dropZone.addEventListener('click', () => picker.click());
dropZone.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        picker.click();
    }
});
