// How the page looks in one engine (KELVOR_ENGINE), light and dark: every
// text and link has a contrast of at least 4.5:1 with what is behind it,
// and at 320 px (or the narrowest window the engine gives) every listing
// fits its box; the page names its version and its licence.
//   KELVOR_PAGE=kelvor.html KELVOR_ENGINE=chromium node --test page-look.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launch } from './engines.mjs';
import { engineName, pagePath, ran } from './support.mjs';

const sample = fileURLToPath(new URL('../../examples/PEOPLE.DBF', import.meta.url));
const version = readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8').match(/^ *VERSION ([0-9.]+)$/m)[1];

// Each element's own text, with its colour and the first opaque background
// at or above it, and the contrast of the two (WCAG 2's formula).
function contrasts() {
    const parse = (colour) => colour.match(/[\d.]+/g).map(Number);
    const luminance = ([r, g, b]) => {
        const channel = (value) => ((value /= 255) <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4);
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const background = (element) => {
        for (let at = element; at; at = at.parentElement) {
            const colour = parse(getComputedStyle(at).backgroundColor);
            if (colour.length === 3 || colour[3] === 1) {
                return colour.slice(0, 3);
            }
        }
        return [255, 255, 255];
    };
    return [...document.querySelectorAll('body *')].filter((element) => element.checkVisibility?.() ?? element.offsetParent !== null)
        .filter((element) => [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== ''))
        .map((element) => {
            const [lighter, darker] = [luminance(parse(getComputedStyle(element).color)), luminance(background(element))]
                .sort((a, b) => b - a);
            return { what: `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''} ${element.textContent.trim().slice(0, 30)}`,
                ratio: (lighter + 0.05) / (darker + 0.05) };
        });
}

for (const dark of [false, true]) {
    test(`${dark ? 'dark' : 'light'}: every text and link stands out, and every listing fits at 320 px`, { timeout: 60000 }, async () => {
        const engine = await launch(engineName, { dark });
        try {
            const tab = await engine.open(pathToFileURL(pagePath).href);
            assert.equal(await tab.run(() => matchMedia('(prefers-color-scheme: dark)').matches), dark);
            await tab.setFiles('input#table', [sample]);
            await ran(tab, 1);
            // An error too, which has a colour of its own, beside the
            // sample's listing and notes.
            await tab.run(() => {
                const event = new Event('drop', { bubbles: true, cancelable: true });
                const gone = () => Promise.reject(new DOMException('gone', 'NotReadableError'));
                Object.defineProperty(event, 'dataTransfer', { value: { items: [], files: [
                    { name: 'GONE.DBF', size: 1, slice: () => ({ arrayBuffer: gone }), stream: () => ({ getReader: () => ({ read: gone }) }) },
                    new File([new Uint8Array([0x89, 0x50])], 'IMAGE.PNG')] } });
                document.body.dispatchEvent(event);
            });
            await ran(tab, 3);
            const low = (await tab.run(contrasts)).filter(({ ratio }) => ratio < 4.5);
            assert.deepEqual(low, [], 'texts below 4.5:1');
            await tab.viewport(320, 800);
            // Emptied as the picker opens: the same file lists again.
            await tab.run(() => document.getElementById('table').dispatchEvent(new Event('click')));
            await tab.setFiles('input#table', [sample]);
            await ran(tab, 4);
            const overflowing = await tab.run(() => [...document.querySelectorAll('pre.listing')]
                .filter((pre) => pre.scrollWidth > pre.clientWidth).map((pre) => `${pre.scrollWidth} > ${pre.clientWidth}`));
            assert.deepEqual(overflowing, [], 'listings wider than their boxes');
            assert.ok(await tab.run(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth), 'the page scrolls sideways');
            const footer = await tab.run(() => document.querySelector('footer').textContent);
            assert.match(footer, new RegExp(`^Kelvor ${version.replaceAll('.', '\\.')}, free software under the MIT licence\\.`));
            assert.match(footer, /Permission is hereby granted, free of charge/);
        } finally {
            await engine.close();
        }
    });
}
