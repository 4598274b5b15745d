// The Chromium to drive: CHROMIUM if set, else the first chromium on PATH.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';

export function chromiumPath() {
    if (process.env.CHROMIUM) {
        return process.env.CHROMIUM;
    }
    for (const directory of (process.env.PATH ?? '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            try {
                accessSync(join(directory, name), constants.X_OK);
                return join(directory, name);
            } catch {
                // Not in this folder.
            }
        }
    }
    throw new Error('no chromium on PATH: install it (Debian: chromium) or set CHROMIUM');
}
