// The runs of the program in the page's worker: a table read as a stream,
// its first bytes sent, and as far again as the run asks; the worker made at
// the first run and again should it die, each run waiting for its own id.
import { errorAnswer, programMessage, runMessage, stoppedAnswer } from './protocol.js';

// What the page reads of a table at first, and the most it holds at once.
export const firstRead = 16 * 1024;
export const mostRead = 64 * 1024 * 1024;

// The runs in the worker that `startWorker()` makes, given the program
// `program()`: `ask(message)` yields the answer to that run; `stop()` ends
// the worker and with it every run it holds, each answered as stopped, so
// that stopping ends the program's work and not only its showing. A worker
// that dies answers each waiting run with an error. The next run starts a
// new worker.
export function workerRuns(startWorker, program) {
    const waiting = new Map();
    let worker = null;
    const end = (answerOf) => {
        for (const [id, answer] of waiting) {
            answer(answerOf(id));
        }
        waiting.clear();
        worker.terminate();
        worker = null;
    };
    const start = () => {
        worker = startWorker();
        worker.postMessage(programMessage(program()));
        worker.onmessage = ({ data }) => {
            waiting.get(data.id)?.(data);
            waiting.delete(data.id);
        };
        worker.onerror = (event) => {
            event.preventDefault();
            end((id) => errorAnswer(id, `the page's worker stopped (${event.message || 'no reason given'})`));
        };
    };
    const ask = (message) => {
        if (worker === null) {
            start();
        }
        return new Promise((resolve) => {
            waiting.set(message.id, resolve);
            worker.postMessage(message);
        });
    };
    const stop = () => {
        if (worker !== null) {
            end(stoppedAnswer);
        }
    };
    return { ask, stop };
}

// The first bytes of `file`, at least `firstRead` of them where it has as
// many, and its size. Read as a stream, whose first pieces come without the
// file's size: asking for the size costs a small table as much as its run,
// so it is asked only of a file larger than those pieces.
export async function readStart(file) {
    const reader = file.stream().getReader();
    const pieces = [];
    let length = 0;
    for (;;) {
        const { value, done } = await reader.read();
        if (!done) {
            pieces.push(value);
            length += value.length;
        }
        if (done || length >= firstRead) {
            const bytes = new Uint8Array(length);
            pieces.reduce((at, piece) => (bytes.set(piece, at), at + piece.length), 0);
            if (!done) {
                reader.cancel();
            }
            return { bytes, size: done ? length : file.size };
        }
    }
}

// One run of the program, through `ask`, on `file` at `path`: its first
// bytes, then as far as the run asks, at least twice as far each time.
// Yields the answer, { result }, { error } or { stopped }, with the bytes
// read and the file's size; where `isStopped()` comes true it asks no more.
export async function runFile(ask, id, path, file, isStopped = () => false) {
    try {
        let { bytes, size } = await readStart(file);
        for (;;) {
            if (isStopped()) {
                return stoppedAnswer(id);
            }
            const answer = await ask(runMessage(id, ['kelvor', path], [{ path, size, bytes }]));
            if (!answer.need) {
                return { ...answer, bytes, size };
            }
            const end = Math.min(size, Math.max(answer.need.end, 2 * bytes.length));
            if (end > mostRead) {
                return errorAnswer(id, `the program reads on past the first ${mostRead / 1024 ** 2} MiB, more than the page holds at once`);
            }
            bytes = new Uint8Array(await file.slice(0, end).arrayBuffer());
        }
    } catch (error) {
        return errorAnswer(id, `the browser could not read it (${error.name}): a file changed since it was picked, or a folder, cannot be read`);
    }
}
