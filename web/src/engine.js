// SPDX-License-Identifier: MIT
// The WebAssembly module of grindle and grindle-check (web/playground.cc),
// wrapped as a few plain functions. GrindleModule comes from the script that
// emscripten wrote, loaded before this one.

const kRunFolder = "/run";

export async function startEngine() {
  let printed = [];
  const module = await globalThis.GrindleModule({
    print: (line) => printed.push(line),
    printErr: (line) => printed.push(line),
  });
  module.FS.mkdir(kRunFolder);
  const check = module.cwrap("grindle_check", "string", ["string", "string"]);
  const grid = module.cwrap("grindle_grid", "string", []);
  const explain = module.cwrap("grindle_explain", "string", ["string"]);
  const run = module.cwrap("grindle_run", "number", ["string"]);
  return {
    // grindle-check's findings for both texts, as its summary and a list.
    check: (obits, varnook) => JSON.parse(check(obits, varnook)),
    // grindle-check's --html page of the last check; "" when its grids show
    // what the last one handed showed.
    grid: () => grid(),
    // --explain's notes for selection words on the last check.
    explain: (words) => JSON.parse(explain(words)),
    // grindle run on both texts with selection words as its arguments: what
    // it printed, its exit status and the bytes of its report.
    run(obits, varnook, words) {
      module.FS.writeFile(kRunFolder + "/Obits.txt", obits);
      module.FS.writeFile(kRunFolder + "/Varnook.ini", varnook);
      printed = [];
      const status = run(words);
      let report = new Uint8Array();
      try {
        report = module.FS.readFile(kRunFolder + "/Quorblat.txt");
        module.FS.unlink(kRunFolder + "/Quorblat.txt");
      } catch (e) {
        // No report: grindle rejected a word, and printed why.
      }
      return { status, printed: printed.join("\n"), report };
    },
  };
}
