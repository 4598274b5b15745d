"""bench/many's measurements (see there): each a whole run, timed from
start to end, the median of RUNS."""

import importlib.machinery
import os
import shutil
import statistics
import subprocess
import sys
import time
import types

OUT, RUNS = os.path.abspath(sys.argv[1]), int(sys.argv[2])
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MUSL = os.path.join(TOP, "build", "release-musl")
WASI = os.path.join(TOP, "build", "wasi")

# The tables, the wheel's venv and the README's blocks as the recipes' test
# makes and reads them (a script, loaded by its path; it takes its
# PROGRAM_FOLDER and NODE_MODULES from the arguments).
sys.argv[1:] = [MUSL, ""]
recipes = types.ModuleType("recipes_test")
recipes.__file__ = os.path.join(TOP, "tests", "recipes", "recipes_test")
importlib.machinery.SourceFileLoader("recipes_test", recipes.__file__).exec_module(recipes)

# The sample's six fields.
SHAPE = recipes.table([("NAME", "C", 20, 0), ("BIRTHDAY", "D", 8, 0), ("MARRIED", "L", 1, 0), ("NOTES", "M", 10, 0),
                       ("SALARY", "N", 9, 2), ("RATING", "F", 4, 0)])


def timed(command, **options):
    times = []
    for _ in range(RUNS):
        begun = time.perf_counter()
        # A run that fails is no figure.
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)
        times.append(time.perf_counter() - begun)
    return statistics.median(times)



def main():
    paths = [os.path.join(OUT, path) for path in recipes.write_tables(OUT, 10000, [SHAPE])]
    listing = os.path.join(OUT, "paths0")
    with open(listing, "wb") as file:
        file.write(b"".join(os.fsencode(p) + b"\0" for p in paths))
    figures = {}
    program = os.path.join(MUSL, "kelvor-notes")
    figures["kelvor-notes --json, the program alone"] = timed([program, "--json", "--files-from", listing, "-0"])
    figures["the npm package's kelvor-notes runner"] = timed(
        ["node", os.path.join(WASI, "kelvor-notes.mjs"), "--json", "--files-from", listing, "-0"])
    # The npm package's notes(), installed from its tarball.
    npm = os.path.join(OUT, "npm")
    if not os.path.exists(os.path.join(npm, "node_modules", "kelvor")):
        os.makedirs(npm, exist_ok=True)
        subprocess.run(["npm", "install", "--offline", "--silent", "--no-audit", "--no-fund",
                        os.path.join(WASI, "kelvor-1.2.0.tgz")], cwd=npm, check=True)
    script = os.path.join(npm, "bench.mjs")
    with open(script, "w", encoding="utf-8") as file:
        file.write("import { readFileSync } from 'node:fs';\nimport { notes } from 'kelvor';\n"
                   "const paths = readFileSync(process.argv[2], 'utf8').split('\\0').slice(0, -1);\n"
                   "let count = 0;\nfor await (const record of notes(paths)) { count += record.status === 0; }\n"
                   "if (count !== paths.length) { process.exit(1); }\n")
    figures["node: import { notes } from 'kelvor'"] = timed(["node", script, listing])
    # Python: kelvor.notes from a wheel of the musl programs, installed in a venv.
    wheel = os.path.join(OUT, "wheel")
    shutil.rmtree(wheel, ignore_errors=True)
    python = recipes.wheel_python(wheel)
    figures["Python: kelvor.notes"] = timed([python, "-c", "import kelvor, sys\n"
                                             "paths = open(sys.argv[1], 'rb').read().split(b'\\0')[:-1]\n"
                                             "assert sum(r['status'] == 0 for r in kelvor.notes(paths)) == len(paths)",
                                             listing])
    # The peers, over fewer tables where each table is a process of its own.
    few = paths[:500]
    if shutil.which("ogrinfo"):
        figures["a shell loop of ogrinfo -so -al (500 tables, scaled)"] = 20 * timed(
            ["sh", "-c", 'for f; do ogrinfo -so -al -q "$f"; done', "sh"] + few)
    figures["dbfread in one Python process"] = timed(["/usr/bin/python3", "-c",
                                                     "import dbfread, sys\n"
                                                     "paths = open(sys.argv[1], 'rb').read().split(b'\\0')[:-1]\n"
                                                     "for p in paths:\n    t = dbfread.DBF(p.decode(), load=False, ignore_missing_memofile=True)\n"
                                                     "    [f.name for f in t.fields], len(t)\n", listing])
    if shutil.which("parallel"):
        figures["GNU parallel --tag over kelvor (500 tables, scaled)"] = 20 * timed(
            ["sh", "-c", 'printf "%s\\0" "$@" | parallel -0 --will-cite --tag kelvor', "sh"] + few,
            env=dict(os.environ, PATH=MUSL + os.pathsep + os.environ["PATH"]))
    # Dask over 100,000 tables, against the program alone on one core.
    many = recipes.write_tables(os.path.join(OUT, "dask"), 100000, [SHAPE])
    big_list = os.path.join(OUT, "paths100k")
    with open(big_list, "wb") as file:
        file.write(b"".join(os.fsencode(path) + b"\0" for path in sorted(many)))
    figures["100,000 tables: kelvor-notes alone, one core"] = timed([program, "--json", "--files-from", big_list, "-0"],
                                                                    cwd=os.path.join(OUT, "dask"))
    text = recipes.recipes()["dask"][1].replace("client = Client()",
                                                "client = Client(n_workers=int(sys.argv[1]), threads_per_worker=1)")
    text = "import sys\n" + text
    for workers in (1, 2, 4, 8):
        shutil.rmtree(os.path.join(OUT, "dask", "notes"), ignore_errors=True)
        figures["100,000 tables: the README's Dask run, %d workers" % workers] = timed(
            [python, "-c", text, str(workers)], cwd=os.path.join(OUT, "dask"))
    width = max(len(name) for name in figures)
    print("bench/many, %s, the median of %d runs" % (time.strftime("%Y-%m-%d"), RUNS))
    for name, seconds in figures.items():
        print("%-*s %9.3f s" % (width, name, seconds))


if __name__ == "__main__":
    main()
