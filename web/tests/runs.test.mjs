// The page's runs in node (web/runs.js): a table read as a stream, the reads
// a run asks for up to the most the page holds, and the worker's life, with
// stand-ins for the program and an in-process worker that answers as the
// page's worker does.
//   KELVOR_PAGE_WASM=kelvor-page.wasm KELVOR_NATIVE=kelvor node --test tests/runs.test.mjs
import assert from 'node:assert/strict';
import { File } from 'node:buffer';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';

import { shown } from '../decoding.js';
import { needAnswer, resultAnswer } from '../protocol.js';
import { firstRead, readStart, runFile, workerRuns } from '../runs.js';
import { workerAnswers } from '../worker.js';

const program = readFileSync(process.env.KELVOR_PAGE_WASM);
const sample = readFileSync(new URL('../../examples/PEOPLE.DBF', import.meta.url));
const golden = readFileSync(new URL('../../tests/golden/PEOPLE.txt', import.meta.url));
const MiB = 1024 ** 2;
// The most the page holds of a table at once, as its README says.
const mostRead = 64 * MiB;

// A stand-in for the program that reads `table` up to `wants(size, held)`
// and ends with status 0 once it holds that much; `held` is what each run
// was given.
function readingProgram(wants) {
    const held = [];
    const ask = async ({ id, runs, tables: [{ path, size, bytes }] }) => {
        held.push({ length: bytes.length, size });
        const end = wants(size, bytes.length);
        return bytes.length < end ? needAnswer(id, { path, start: bytes.length, end }, [])
            : resultAnswer(id, runs.map(() => ({ output: new Uint8Array(0), errors: new Uint8Array(0), status: 0 })));
    };
    return { ask, held };
}

// A file of `size` zero bytes in pieces of 64 KiB, as a browser's stream
// gives a file: one piece is all that a first read takes.
function fileOf(size) {
    const piece = new Uint8Array(64 * 1024);
    const parts = Array.from({ length: Math.floor(size / piece.length) }, () => piece);
    return new File([...parts, new Uint8Array(size % piece.length)], 'T.DBF');
}

test('a run gets as far as it asks, up to exactly the most the page holds, and is told in words past it', async () => {
    const cases = [
        // name, the file's size, what the program reads: the answer
        ['a small table, whole at once', 100, (size) => size, { runs: 1, error: null }],
        ['a table read to its end, of 40 MiB', 40 * MiB, (size) => size, { runs: 2, error: null }],
        ['a table read to its end, of exactly the most the page holds', mostRead, (size) => size, { runs: 2, error: null }],
        ['a table read to its end, one block larger', mostRead + 32, (size) => size, { runs: 1, error: /^the program reads on past the first 64 MiB, more than the page holds at once$/ }],
        ['a table of 1 GiB read to its first 64 MiB', 1024 * MiB, () => mostRead, { runs: 2, error: null }],
        // Twice 33 MiB is past the most held, but the file ends before it.
        ['a table of 50 MiB read to 33 MiB, then to its end', 50 * MiB, (size, held) => (held < 33 * MiB ? 33 * MiB : size),
            { runs: 3, error: null }],
    ];
    for (const [name, size, wants, expected] of cases) {
        const { ask, held } = readingProgram(wants);
        const file = fileOf(Math.min(size, mostRead + 32));
        // A file larger than what is made of it says its size, and reads as
        // far as it is made.
        const sized = size > file.size ? { size, stream: () => file.stream(), slice: (...range) => file.slice(...range) } : file;
        const answer = await runFile(ask, 7, 'T.DBF', sized);
        assert.equal(held.length, expected.runs, `${name}: ${JSON.stringify(held)}`);
        assert.ok(held.every((run) => run.size === size), name);
        if (expected.error) {
            assert.match(answer.error, expected.error, name);
            continue;
        }
        assert.equal(answer.error, undefined, name);
        assert.equal(answer.result.status, 0, name);
        assert.equal(answer.bytes.length, Math.min(size, wants(size)), name);
    }
});

test('a run that asks a little further each time is given at least twice as much each time', async () => {
    const { ask, held } = readingProgram((size, length) => Math.min(size, length + 32));
    const answer = await runFile(ask, 1, 'T.DBF', fileOf(MiB));
    assert.equal(answer.result.status, 0);
    assert.ok(held[0].length >= firstRead, `the first run held ${held[0].length} bytes`);
    for (const [index, { length }] of held.entries()) {
        if (index > 0) {
            assert.ok(length === MiB || length >= 2 * held[index - 1].length, `run ${index + 1} held ${length} bytes`);
        }
    }
    // 16 KiB doubled six times is 1 MiB: no more runs than that.
    assert.ok(held.length <= 7, `${held.length} runs`);
});

test("the stream of a large table is read to its first pieces and cancelled, and the file's size asked", async () => {
    let cancelled = false;
    let pieces = 0;
    const file = {
        size: 5 * 1024 ** 3,
        stream: () => new ReadableStream({
            pull: (controller) => controller.enqueue(new Uint8Array(4096).fill(++pieces)),
            cancel: () => { cancelled = true; },
        }, { highWaterMark: 0 }),
    };
    const { bytes, size } = await readStart(file);
    assert.equal(size, 5 * 1024 ** 3);
    assert.equal(bytes.length, firstRead);
    assert.deepEqual([bytes[0], bytes[4096], bytes[firstRead - 1]], [1, 2, 4]);
    assert.ok(cancelled, 'the stream was not cancelled');
});

test('a file that cannot be read is an error in words', async () => {
    const file = { stream: () => new ReadableStream({ pull: (controller) => controller.error(new DOMException('gone', 'NotReadableError')) }) };
    const answer = await runFile(readingProgram((size) => size).ask, 3, 'GONE.DBF', file);
    assert.deepEqual(answer, { id: 3, error: 'the browser could not read it (NotReadableError): a file changed since it was picked, or a folder, cannot be read' });
});

// A file beside a table that the browser cannot read (a share that went
// away): as a File whose bytes are refused, and as a dropped entry that
// gives no File.
test('a file beside a table that cannot be read is a note in words, and the table is listed', async () => {
    const refused = () => Promise.reject(new DOMException('gone', 'NotReadableError'));
    const beside = [
        { name: 'PEOPLE.cpg', file: { size: 5, slice: () => ({ arrayBuffer: refused }) } },
        { name: 'PEOPLE.DBT', entry: { file: (resolve, reject) => reject(new DOMException('gone', 'NotFoundError')) } },
    ];
    const { ask } = workerRuns(inProcessWorkers().start, () => program);
    const answer = await runFile(ask, 4, 'PEOPLE.DBF', new File([sample], 'PEOPLE.DBF'), { beside });
    assert.equal(text(answer.result.output), text(golden));
    const said = Object.fromEntries(answer.notes.map(({ name, text: words }) => [name, words]));
    assert.match(said['code-page'], /^The \.cpg beside the table, PEOPLE\.cpg, cannot be read/);
    assert.match(said.memo, /^The memo file beside the table, PEOPLE\.DBT, cannot be read/);
});

// A worker in this process: the page's worker's answers, each message and
// answer passed on at the next turn, as a worker's are, or `delay` ms later;
// a worker ended takes no more. `dies` makes it fail at its first run, as a
// worker that throws.
function inProcessWorkers({ dies = () => false, delay = null } = {}) {
    const started = [];
    const later = (deliver) => (delay === null ? queueMicrotask(deliver) : setTimeout(deliver, delay));
    const start = () => {
        const worker = {
            terminated: false,
            postMessage(message) {
                later(() => {
                    if (worker.terminated) {
                        return;
                    }
                    if (!('module' in message) && dies(started.length)) {
                        worker.onerror({ message: 'Uncaught Error: broken', preventDefault() {} });
                        return;
                    }
                    answer(message);
                });
            },
            terminate() {
                worker.terminated = true;
            },
        };
        const answer = workerAnswers((data) => queueMicrotask(() => worker.onmessage({ data })));
        started.push(worker);
        return worker;
    };
    return { start, started };
}

const text = (bytes) => Buffer.from(bytes).toString('latin1');

// What the native program (KELVOR_NATIVE) writes for a table of `bytes`,
// named BIG.DBF in its folder.
function native(bytes) {
    const folder = mkdtempSync(join(tmpdir(), 'kelvor-runs-'));
    try {
        writeFileSync(join(folder, 'BIG.DBF'), bytes);
        return spawnSync(resolve(process.env.KELVOR_NATIVE), ['BIG.DBF'], { cwd: folder, maxBuffer: 1024 ** 3 }).stdout;
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

test('runs through the worker list as the native program does, one worker for many runs', async () => {
    const workers = inProcessWorkers();
    const { ask } = workerRuns(workers.start, () => program);
    const answers = await Promise.all([1, 2, 3].map((id) => runFile(ask, id, 'PEOPLE.DBF', new File([sample], 'PEOPLE.DBF'))));
    for (const answer of answers) {
        assert.deepEqual({ output: text(answer.result.output), errors: text(answer.result.errors), status: answer.result.status },
            { output: text(golden), errors: '', status: 0 });
    }
    assert.deepEqual(answers.map(({ id }) => id), [1, 2, 3]);
    assert.equal(workers.started.length, 1);
});

test('runs spread over as many workers as are allowed, and Stop ends them all', async () => {
    const workers = inProcessWorkers({ delay: 20 });
    const { ask, stop } = workerRuns(workers.start, () => program, 3);
    const answers = await Promise.all([1, 2, 3, 4, 5].map((id) => runFile(ask, id, 'PEOPLE.DBF', new File([sample], 'PEOPLE.DBF'))));
    assert.ok(answers.every((answer) => text(answer.result.output) === text(golden)));
    assert.equal(workers.started.length, 3);
    // A run alone goes to a worker that holds none.
    await runFile(ask, 6, 'PEOPLE.DBF', new File([sample], 'PEOPLE.DBF'));
    assert.equal(workers.started.length, 3);
    const held = [7, 8, 9].map((id) => runFile(ask, id, 'PEOPLE.DBF', new File([sample], 'PEOPLE.DBF')));
    while (workers.started.filter(({ terminated }) => !terminated).length < 3) {
        await new Promise((resolve) => setImmediate(resolve));
    }
    await new Promise((resolve) => setImmediate(resolve));
    stop();
    assert.deepEqual((await Promise.all(held)).map(({ stopped }) => stopped), [true, true, true]);
    assert.ok(workers.started.every(({ terminated }) => terminated));
});

test('a worker that dies fails the runs waiting on it in words, and the next run has a new worker', async () => {
    const workers = inProcessWorkers({ dies: (count) => count === 1 });
    const { ask } = workerRuns(workers.start, () => program);
    const first = await runFile(ask, 1, 'PEOPLE.DBF', new File([sample], 'PEOPLE.DBF'));
    assert.equal(first.error, "the page's worker stopped (Uncaught Error: broken)");
    assert.ok(workers.started[0].terminated);
    const second = await runFile(ask, 2, 'PEOPLE.DBF', new File([sample], 'PEOPLE.DBF'));
    assert.equal(text(second.result.output), text(golden));
    assert.equal(workers.started.length, 2);
});

test('a program that does not compile fails each run in words', async () => {
    const { ask } = workerRuns(inProcessWorkers().start, () => new Uint8Array([0, 0x61, 0x73, 0x6d, 9, 9, 9, 9]));
    const answer = await runFile(ask, 1, 'PEOPLE.DBF', new File([sample], 'PEOPLE.DBF'));
    assert.match(answer.error, /^the program could not be started: /);
});

// The cases that every host keeps (tests/hosts/cases.json) that apply to the
// page, each run as the page runs it, through the page's own worker's
// answers in this process and shown as the page shows it.
test('each host case that applies to the page', async () => {
    const hosts = JSON.parse(readFileSync(new URL('../../tests/hosts/cases.json', import.meta.url), 'utf8'));
    for (const testCase of hosts.cases.filter(({ hosts: applies }) => applies.includes('page'))) {
        const [bytes] = Object.values(testCase.files).map((content) => (content === 'sample' ? sample
            : typeof content === 'string' ? Buffer.from(content, 'latin1') : Buffer.alloc(content.zeros)));
        const file = new File([bytes], testCase.table.split('/').pop());
        // The worker takes a moment, as a real one does, so that a stop can
        // come while it holds the run.
        const workers = inProcessWorkers({ delay: 20 });
        const { ask, stop } = workerRuns(workers.start, () => program);
        let stopped = testCase.stop === 'before';
        const running = runFile(ask, 1, testCase.table, file, { isStopped: () => stopped });
        if (testCase.stop === 'during') {
            // Once the run is with the worker.
            while (workers.started.length === 0) {
                await new Promise((resolve) => setImmediate(resolve));
            }
            stopped = true;
            stop();
        }
        const answer = await running;
        if (testCase.outcome === 'stopped') {
            assert.equal(answer.stopped, true, testCase.name);
            assert.equal(workers.started.length, testCase.stop === 'before' ? 0 : 1, testCase.name);
            assert.ok(workers.started.every(({ terminated }) => terminated), `${testCase.name}: a worker runs on`);
            continue;
        }
        const { output, status, cut } = answer.result;
        if (testCase.outcome === 'listed') {
            assert.equal(shown(output, testCase.table), text(golden).replace('database : PEOPLE.DBF', `database : ${testCase.table}`),
                testCase.name);
            assert.deepEqual([status, cut], [0, false], testCase.name);
        } else if (testCase.outcome === 'failure') {
            assert.deepEqual([text(output), status, cut], [`${testCase.words}\n`, 1, false], testCase.name);
        } else {
            const whole = native(bytes);
            assert.deepEqual([status, cut], [null, true], testCase.name);
            assert.ok(output.length <= 16 * MiB && output.length > 16 * MiB - 100, `${testCase.name}: ${output.length} bytes held`);
            assert.equal(output[output.length - 1], 0x0a, testCase.name);
            assert.ok(whole.subarray(0, output.length).equals(Buffer.from(output)), `${testCase.name}: not the program's first lines`);
        }
    }
});
