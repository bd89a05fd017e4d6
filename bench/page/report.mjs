// The figures of one run of the page's benchmarks, each beside the anchor measured with it, and
// the table printed at the end.

const figures = [];

export function percentile(samples, p) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

/**
 * Adds a figure: its samples and the anchor's samples (milliseconds), the anchor's name, and
 * optionally an aim: `{ ratio }` (the median at most that times the anchor's median) or `{ ms }`
 * (the median at most that many milliseconds).
 */
export function record(name, samples, anchorName, anchor, aim = null) {
  figures.push({ name, samples, anchorName, anchor, aim });
}

const ms = (v) => (v === undefined ? '     -' : v.toFixed(1).padStart(6));

function aimText(f, median, anchorMedian) {
  if (!f.aim) return '';
  if (f.aim.ratio !== undefined) {
    const met = median <= f.aim.ratio * anchorMedian;
    return `aim <= ${f.aim.ratio.toFixed(2)}x: ${met ? 'met' : 'MISSED'}`;
  }
  return `aim <= ${f.aim.ms} ms: ${median <= f.aim.ms ? 'met' : 'MISSED'}`;
}

/** Prints every figure beside its anchor: medians, 95th percentiles, their ratios, the aim. */
export function printReport() {
  if (figures.length === 0) return;
  const nameWidth = Math.max(...figures.map((f) => f.name.length));
  const anchorWidth = Math.max(...figures.map((f) => f.anchorName.length));
  console.log('');
  console.log(
    `${'figure'.padEnd(nameWidth)}   median     p95   n | ${'anchor'.padEnd(anchorWidth)}   median     p95   n |` +
      ' ratio median   p95 | aim',
  );
  for (const f of figures) {
    const [m, p] = [percentile(f.samples, 50), percentile(f.samples, 95)];
    const [am, ap] = [percentile(f.anchor, 50), percentile(f.anchor, 95)];
    console.log(
      `${f.name.padEnd(nameWidth)}  ${ms(m)}  ${ms(p)} ${String(f.samples.length).padStart(3)} | ` +
        `${f.anchorName.padEnd(anchorWidth)}  ${ms(am)}  ${ms(ap)} ${String(f.anchor.length).padStart(3)} | ` +
        `${(m / am).toFixed(2).padStart(11)}x ${(p / ap).toFixed(2).padStart(5)}x | ${aimText(f, m, am)}`,
    );
  }
  console.log('(milliseconds; each anchor measured in the same run, interleaved with its figure)');
}
