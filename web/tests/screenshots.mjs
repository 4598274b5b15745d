// Screenshots of the page in each engine, light and dark, 1280 and 320 px
// wide, with the sample and a file that is no table listed: for a person
// to look at, not a test.
//   KELVOR_PAGE=kelvor.html node tests/screenshots.mjs FOLDER [ENGINE ...]
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launch, waitFor } from './engines.mjs';

const [folder, ...engines] = process.argv.slice(2);
const sample = fileURLToPath(new URL('../../examples/PEOPLE.DBF', import.meta.url));
mkdirSync(folder, { recursive: true });
const notATable = join(folder, 'IMAGE.PNG');
writeFileSync(notATable, Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...new Array(60).fill(0)]));
for (const engineName of engines.length > 0 ? engines : ['chromium', 'firefox', 'webkit']) {
    for (const dark of [false, true]) {
        const engine = await launch(engineName, { dark });
        const tab = await engine.open(pathToFileURL(process.env.KELVOR_PAGE).href);
        await tab.setFiles('input#table', [sample, notATable]);
        await waitFor(tab, () => document.getElementById('status').dataset.run === '2');
        for (const width of [1280, 320]) {
            const path = join(folder, `${engineName}-${dark ? 'dark' : 'light'}-${width}.png`);
            await tab.screenshot(path, { width, height: 900, dark });
            console.log(path);
        }
        await engine.close();
    }
}
