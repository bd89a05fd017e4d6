// Runs the page's WebDriver flows (every tests/e2e/page/flows/*.mjs) and prints one line per
// flow and "N passed, N failed"; exits 1 when a flow failed. Started by tests/e2e/session.sh
// inside the session bus and the X server:  node tests/e2e/page/run.mjs [NAME-PART]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { runFlows } from './harness.mjs';

const dir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'flows');
for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.mjs')).sort()) {
  await import(pathToFileURL(path.join(dir, file)).href);
}
const { passed, failed, skipped } = await runFlows(process.argv[2] ?? '');
if (skipped) console.log(`${skipped} skipped`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
