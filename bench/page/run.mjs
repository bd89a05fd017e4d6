// The page's benchmarks in the real window: keystroke to paint in the weekly grid, and week
// switch to paint. Prints one line per flow and then the table of every figure beside its
// anchor.  node bench/page/run.mjs [NAME-PART]  (inside an X server and a session bus; run.sh)
import { runFlows } from '../../tests/e2e/page/harness.mjs';
import './keystroke_paint.mjs';
import './week_switch.mjs';
import { printReport } from './report.mjs';

const { failed } = await runFlows(process.argv[2] ?? '');
printReport();
process.exit(failed === 0 ? 0 : 1);
