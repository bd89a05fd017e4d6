// The data of a busy consultant for the page's benchmarks: 40 clients of five projects each, two
// years of past weeks of 40 rows, and the weeks the benchmark works in with as many rows as it asks.

export const CLIENTS = 40;
const PROJECTS = (c) => ['Platform', 'Support', `Project ${c}`, 'Audit', 'Research'];
export const MAX_ROWS = CLIENTS * PROJECTS(0).length;

/** A repeatable sequence of pseudo-random whole numbers (xorshift). */
function sequence(seed) {
  let state = seed;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return state >>> 0;
  };
}

/** The week key `weeks` weeks after (before, when negative) the week key `week`. */
export function weekAfter(week, weeks) {
  return new Date(Date.parse(`${week}T00:00:00Z`) + weeks * 7 * 86400000).toISOString().slice(0, 10);
}

/**
 * The data file: `sizes` maps week keys to their number of rows (at most MAX_ROWS, every row a
 * client and project of its own); the 104 weeks before `week` hold 40 rows each.
 */
export function busyStore(t, week, sizes) {
  const clients = Array.from({ length: CLIENTS }, (_, c) =>
    t.client({
      id: `client-${1450000000000 + c}`,
      name: `Client ${String(c).padStart(2, '0')} Ltd`,
      project: 'Platform',
      projects: PROJECTS(c),
      retainerHours: 20 + (c % 20),
      hourlyRate: 90 + c * 2.5,
    }),
  );
  const next = sequence(0x2545f491);
  const days = () =>
    Array.from({ length: 7 }, (_, d) => {
      if (d > 4) return '';
      const v = next() % 8;
      return v === 0 ? '' : v < 4 ? `${v}.5` : `${v % 3}h 30m`;
    });
  const row = (client, project) => ({
    clientId: client.id,
    clientName: client.name,
    project,
    notes: `Worked on item #${next() % 10000} and follow-ups`,
    days: days(),
  });
  // Row i: client i mod 40 with its project number i div 40, so no client and project repeats.
  const rows = (count) => {
    if (count > MAX_ROWS) throw new Error(`a week holds at most ${MAX_ROWS} distinct rows`);
    return Array.from({ length: count }, (_, i) => {
      const client = clients[i % CLIENTS];
      return row(client, client.projects[Math.floor(i / CLIENTS)]);
    });
  };
  const weeks = {};
  for (let w = 1; w <= 104; w++) weeks[weekAfter(week, -w)] = rows(CLIENTS);
  for (const [key, count] of Object.entries(sizes)) weeks[key] = rows(count);
  return { clients, weeks, invoices: [] };
}

/**
 * Scrolls the work area until the grid cell `address` ("{row}-{column}") is in the page (the grid
 * draws only the rows near the view) and then to the middle of the view; resolves with the element.
 */
export async function scrollToCell(app, address) {
  const found = await app.script(async (cell) => {
    const selector = `[data-grid-cell="${cell}"]`;
    const main = document.querySelector('main');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    document.querySelector('table').scrollIntoView({ block: 'start' });
    await frame();
    for (let step = 0; step < 400 && !document.querySelector(selector); step++) {
      main.scrollTop += main.clientHeight / 2;
      await frame();
    }
    const element = document.querySelector(selector);
    if (!element) return false;
    element.scrollIntoView({ block: 'center' });
    await frame();
    return true;
  }, address);
  if (!found) throw new Error(`the grid never drew the cell ${address}`);
  return app.driver.findElement({ css: `[data-grid-cell="${address}"]` });
}
