import { chromium } from 'playwright-core';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--disable-gpu','--disable-background-networking'] });
const page = await browser.newPage();
page.on('console', (m) => console.log('console', m.text()));
page.on('worker', (w) => { console.log('worker', w.url()); });
await page.goto('file:///work/main/build/dev/programs/wasi/kelvor.html');
console.log(await page.evaluate(() => new Promise((resolve) => {
  const src = document.getElementById('kelvor-worker').textContent;
  for (const type of ['module', 'classic']) {}
  const w = new Worker(URL.createObjectURL(new Blob(['self.postMessage("up " + typeof WorkerGlobalScope)'], { type: 'text/javascript' })), { type: 'module' });
  w.onmessage = (e) => resolve('message ' + e.data);
  w.onerror = (e) => resolve('error ' + e.message + ' ' + e.filename);
})));
await browser.close();
