// Writes the one self-contained page: node build-page.mjs TEMPLATE PAGE WORKER MODULE OUTPUT.
// The program goes in as base64 and the two scripts as text, so that the page
// works opened from disk, where it may load nothing beside it.
import { readFileSync, writeFileSync } from 'node:fs';

const [template, page, worker, module, output] = process.argv.slice(2);
const script = (path) => {
    const text = readFileSync(path, 'utf8');
    // The HTML parser ends a script element at "</script" in any case of
    // letters, whatever follows it.
    if (/<\/script/i.test(text)) {
        throw new Error(`${path} holds "</script", which would end its element`);
    }
    return text;
};
const parts = {
    '@KELVOR_MODULE@': readFileSync(module).toString('base64'),
    '@KELVOR_WORKER@': script(worker),
    '@KELVOR_PAGE@': script(page),
};
writeFileSync(output, readFileSync(template, 'utf8').replace(/@KELVOR_[A-Z]+@/g, (name) => parts[name]));
