// Size of what the UI loads at start-up: the files ui/dist/index.html names
// (entry script, preloaded modules, stylesheets), raw and Brotli-compressed
// as they are compiled into the executable; then the lazily loaded rest.
// Run after a UI build: node bench/ui-bundle.mjs [dist folder]
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const dist = process.argv[2] ?? new URL("../ui/dist", import.meta.url).pathname;
const html = readFileSync(join(dist, "index.html"), "utf8");
const startup = [
  ...new Set(
    [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+)"/g)].map((m) => m[1]),
  ),
];

const brotli = (bytes) =>
  brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
  }).length;

let raw = 0;
let packed = 0;
for (const file of startup) {
  const bytes = readFileSync(join(dist, file));
  raw += bytes.length;
  packed += brotli(bytes);
  console.log(`${file}\t${bytes.length}\t${brotli(bytes)}`);
}
console.log(
  `start-up bundle: ${startup.length} files, ${raw} bytes, ${packed} bytes Brotli`,
);

const lazy = readdirSync(join(dist, "assets")).filter(
  (f) => !startup.includes(`assets/${f}`),
);
const lazyBytes = lazy.reduce(
  (sum, f) => sum + statSync(join(dist, "assets", f)).size,
  0,
);
console.log(`loaded on demand: ${lazy.length} files, ${lazyBytes} bytes`);
