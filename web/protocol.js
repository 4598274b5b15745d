// The messages between the page and its worker, the one place both take
// them from. The page sends the programs once, then a table's runs at a
// time; the worker answers each message under its id, with the programs'
// results, the bytes a run needs beyond those it was given, or an error in
// words.

// The programs' module (kelvor-page.wasm, which runs kelvor and
// kelvor-notes each by its name; compressed or not), compiled once by the
// worker.
export const programMessage = (module) => ({ module });
export const isProgramMessage = (message) => 'module' in message;

// The runs `runs`, each the arguments of one (the program's name first),
// made in turn over `tables`, each { path, size, bytes, pieces, unreadable }:
// the file's size, its first bytes, any pieces further on ({ at, bytes }),
// and whether the browser could not read it.
export const runMessage = (id, runs, tables) => ({ id, runs, tables });

// The answers: each run's result, { output, errors, status, cut }, where
// `cut` says that the program wrote more than the worker holds (its status
// is then null); the bytes of `path` from `start` to `end` that a run needs,
// with the results of the runs before it; a sentence of why the runs could
// not be made. The page answers a run that it stopped itself.
export const resultAnswer = (id, results) => ({ id, results });
export const needAnswer = (id, need, results) => ({ id, need, results });
export const errorAnswer = (id, error) => ({ id, error });
export const stoppedAnswer = (id) => ({ id, stopped: true });
