// The three browser engines that the page's tests run in, each behind the
// same small interface, so that one test drives them all:
//   chromium  the system's Chromium, headless, through playwright-core
//   firefox   Firefox ESR, headless, through puppeteer-core over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser through selenium-webdriver and
//             WebKitWebDriver, in an Xvfb display of its own (it has no
//             headless mode)
// launch(engine, { dark }) yields { name, version, open(url), close() }; a tab from
// open() has run(fn, argument) (fn runs in the page, may be async, and
// yields what it returns, which must be JSON), viewport(width, height),
// setFiles(selector, paths),
// press(selector, key) for 'Enter' or 'Space', screenshot(path, { width,
// height, dark }) and close(). Each tab keeps the Blob behind each object URL
// that the page makes (see recordObjectUrls).
import { spawn } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

// The setting `variable`, or the first of `names` on PATH, or the first of
// `places` that is there.
export function programPath(variable, names, places = []) {
    if (process.env[variable]) {
        return process.env[variable];
    }
    const found = places.find((place) => existsSync(place));
    for (const directory of (process.env.PATH ?? '').split(delimiter)) {
        for (const name of names) {
            try {
                accessSync(join(directory, name), constants.X_OK);
                return join(directory, name);
            } catch {
                // Not in this folder.
            }
        }
    }
    if (found) {
        return found;
    }
    throw new Error(`none of ${names.join(', ')} on PATH: install it or set ${variable}`);
}

// Run in a tab as it opens: each object URL that the page makes from then on
// is kept with its Blob, and kelvorBytesBehind(href) yields the bytes behind
// one, in base64 (which the drivers carry many times faster than an array of
// numbers), or null where the page made no such URL. A download is read so,
// as the page offered it: a fetch of its URL would be a request, which the
// page's content security policy refuses.
function recordObjectUrls() {
    const blobs = new Map();
    const { createObjectURL } = URL;
    URL.createObjectURL = (object) => {
        const made = createObjectURL(object);
        blobs.set(made, object);
        return made;
    };
    window.kelvorBytesBehind = async (href) => {
        if (!blobs.has(href)) {
            return null;
        }
        const bytes = new Uint8Array(await blobs.get(href).arrayBuffer());
        let binary = '';
        for (let at = 0; at < bytes.length; at += 0x8000) {
            binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
        }
        return btoa(binary);
    };
}

const chromiumFlags = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run'];

async function launchChromium({ dark = false } = {}) {
    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({ executablePath: programPath('CHROMIUM', ['chromium', 'chromium-browser']), args: chromiumFlags });
    return {
        name: 'chromium',
        version: browser.version(),
        async open(url) {
            const page = await browser.newPage({ acceptDownloads: true, colorScheme: dark ? 'dark' : 'light' });
            await page.goto(url);
            await page.evaluate(recordObjectUrls);
            return {
                page,
                run: (fn, argument) => page.evaluate(fn, argument),
                viewport: (width, height) => page.setViewportSize({ width, height }),
                setFiles: (selector, paths) => page.setInputFiles(selector, paths),
                async press(selector, key) {
                    await page.focus(selector);
                    await page.keyboard.press(key);
                },
                async screenshot(path, { width, height, dark }) {
                    await page.setViewportSize({ width, height });
                    await page.emulateMedia({ colorScheme: dark ? 'dark' : 'light' });
                    await page.screenshot({ path, fullPage: true });
                },
                close: () => page.close(),
            };
        },
        close: () => browser.close(),
    };
}

async function launchFirefox({ dark = false } = {}) {
    const { default: puppeteer } = await import('puppeteer-core');
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: programPath('FIREFOX', ['firefox-esr', 'firefox']),
        headless: true,
        // A dark page is the system's choice in Firefox.
        extraPrefsFirefox: { 'ui.systemUsesDarkTheme': dark ? 1 : 0 },
    });
    return {
        name: 'firefox',
        version: await browser.version(),
        async open(url) {
            const page = await browser.newPage();
            await page.goto(url);
            await page.evaluate(recordObjectUrls);
            return {
                page,
                run: (fn, argument) => page.evaluate(fn, argument),
                viewport: (width, height) => page.setViewport({ width, height }),
                async setFiles(selector, paths) {
                    await (await page.$(selector)).uploadFile(...paths);
                },
                async press(selector, key) {
                    await page.focus(selector);
                    await page.keyboard.press(key === 'Space' ? ' ' : key);
                },
                async screenshot(path, { width, height }) {
                    await page.setViewport({ width, height });
                    await page.screenshot({ path, fullPage: true });
                },
                close: () => page.close(),
            };
        },
        close: () => browser.close(),
    };
}

// A port no one listens on, for WebKitWebDriver.
async function freePort() {
    const server = createServer();
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    await new Promise((resolve) => server.close(resolve));
    return port;
}

// An X display of its own: Xvfb picks a free number and writes it out.
async function startDisplay() {
    const xvfb = spawn(programPath('XVFB', ['Xvfb']), ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
        { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const number = await new Promise((resolve, reject) => {
        let text = '';
        xvfb.stdio[3].on('data', (data) => {
            text += data;
            if (text.includes('\n')) {
                resolve(text.trim());
            }
        });
        xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with status ${code}`)));
    });
    return { display: `:${number}`, stop: () => xvfb.kill() };
}

async function launchWebKit({ dark = false } = {}) {
    const { Builder, By, Key } = await import('selenium-webdriver');
    const display = await startDisplay();
    const port = await freePort();
    const home = mkdtempSync(join(tmpdir(), 'kelvor-webkit-'));
    const environment = { ...process.env, DISPLAY: display.display, HOME: home, XDG_RUNTIME_DIR: home,
        ...(dark ? { GTK_THEME: 'Adwaita:dark' } : {}) };
    const driverProcess = spawn(programPath('WEBKIT_WEBDRIVER', ['WebKitWebDriver']), [`--port=${port}`],
        { env: environment, stdio: 'ignore' });
    const stop = () => {
        driverProcess.kill();
        display.stop();
        rmSync(home, { recursive: true, force: true });
    };
    let driver;
    try {
        driver = await connectWebKit(Builder, port);
    } catch (error) {
        stop();
        throw error;
    }
    const keys = { Enter: Key.ENTER, Space: Key.SPACE };
    return {
        name: 'webkit',
        version: (await driver.getCapabilities()).get('browserVersion'),
        async open(url) {
            await driver.get(url);
            const run = async (fn, argument) => {
                const answer = await driver.executeAsyncScript(
                    `const done = arguments[arguments.length - 1];
                     Promise.resolve().then(() => (${fn})(arguments[0]))
                         .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`,
                    argument);
                if (answer.error) {
                    throw new Error(answer.error);
                }
                return answer.value;
            };
            await run(recordObjectUrls);
            return {
                run,
                // The window, which is a little wider than the page in it,
                // and no narrower than MiniBrowser lets it be.
                viewport: (width, height) => driver.manage().window().setRect({ width, height }),
                // Keys sent to an input of several files add to what it
                // holds: it is emptied first.
                async setFiles(selector, paths) {
                    const input = await driver.findElement(By.css(selector));
                    await input.clear();
                    await input.sendKeys(paths.join('\n'));
                },
                async press(selector, key) {
                    await run((target) => document.querySelector(target).focus(), selector);
                    await driver.actions().sendKeys(keys[key]).perform();
                },
                async screenshot(path, { width, height }) {
                    await driver.manage().window().setRect({ width, height });
                    // Until two frames have been drawn at the new size, the
                    // screenshot may be of what the window showed before.
                    await run(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
                    writeFileSync(path, Buffer.from(await driver.takeScreenshot(), 'base64'));
                },
                close: async () => {},
            };
        },
        async close() {
            await driver.quit();
            stop();
        },
    };
}

// The driver takes a moment to listen: tried for up to ten seconds.
async function connectWebKit(Builder, port) {
    // Debian keeps it in the library's own folder, off PATH.
    const places = readdirSync('/usr/lib').filter((name) => name.endsWith('-linux-gnu'))
        .flatMap((name) => ['4.1', '4.0'].map((api) => `/usr/lib/${name}/webkit2gtk-${api}/MiniBrowser`));
    const miniBrowser = programPath('MINIBROWSER', ['MiniBrowser'], places);
    for (let attempt = 0; ; ++attempt) {
        try {
            return await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
                browserName: 'MiniBrowser',
                'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
            }).build();
        } catch (error) {
            if (attempt >= 50) {
                throw error;
            }
            await new Promise((resolve) => setTimeout(resolve, 200));
        }
    }
}

export function launch(engine, options) {
    const engines = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };
    if (!engines[engine]) {
        throw new Error(`no engine ${engine}: chromium, firefox or webkit`);
    }
    return engines[engine](options);
}

// Waits until fn(argument), run in the tab, yields something true.
export async function waitFor(tab, fn, argument, { timeout = 15000, what = 'the page' } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
        const value = await tab.run(fn, argument);
        if (value) {
            return value;
        }
        if (Date.now() > deadline) {
            throw new Error(`${what} did not come within ${timeout / 1000} s`);
        }
        await new Promise((resolve) => setTimeout(resolve, 25));
    }
}
