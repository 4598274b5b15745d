// The messages between the page and its worker, the one place both take
// them from. The page sends the program once, then a run at a time; the
// worker answers each run under its id, with the program's result, the
// bytes the run needs beyond those it was given, or an error in words.

// The program's bytes (kelvor.wasm), compiled once by the worker.
export const programMessage = (module) => ({ module });
export const isProgramMessage = (message) => 'module' in message;

// A run of `args` (the program's name first) over `tables`, each
// { path, size, bytes }: the file's size and its first bytes.
export const runMessage = (id, args, tables) => ({ id, args, tables });

// The answers: { output, errors, status, cut }, where `cut` says that the
// program wrote more than the worker holds (its status is then null); the
// bytes of `path` up to `end` that the run needs; a sentence of why the run
// could not be made. The page answers a run that it stopped itself.
export const resultAnswer = (id, result) => ({ id, result });
export const needAnswer = (id, path, end) => ({ id, need: { path, end } });
export const errorAnswer = (id, error) => ({ id, error });
export const stoppedAnswer = (id) => ({ id, stopped: true });
