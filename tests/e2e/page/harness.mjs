// The WebDriver harness for the page's flows in the real window.
//
// Each flow starts the real program (the test executable e2e_automation, the only one that
// lets WebDriver in) through WebKitWebDriver, with a fresh temporary HOME and XDG folders,
// finds elements by their role and their accessible name or visible text, types and clicks as a
// user does, takes screenshots into build/e2e/screenshots/ and reads the data and settings
// files afterwards. The program runs with TZ=UTC and LC_ALL=C.UTF-8.
//
// Adding flows: one file under tests/e2e/page/flows/ (run.mjs loads every *.mjs there, in name
// order), for example flows/work_tab.mjs:
//
//   import { flow, Key } from '../harness.mjs';
//
//   flow('typed hours are autosaved', async (t) => {
//     const acme = t.client({ id: 'client-acme', name: 'Acme' });
//     const app = await t.start({ data: { clients: [acme], weeks: {}, invoices: [] } });
//     await app.find('status', 'Loaded 0 row(s)');      // role "status", its text
//     await app.click('button', 'Add');                 // visible text or accessible name
//     await app.type('textbox', 'Monday', '1h 30m');    // clicks in, then types key by key
//     await app.press(Key.TAB);                         // keys together: press(Key.CONTROL, 's')
//     await app.find('status', 'Autosaved.');
//     await app.screenshot('typed');                    // screenshots/typed-hours-are-autosaved-typed.png
//     await app.restart();                              // same folders, a new process
//     t.equal(t.readData().weeks[t.weekStart()][0].days[0], '1h 30m', 'the stored Monday');
//   });
//
// The flow's `t`: `start({ data, settings })` writes the data file (an object or a text; none
// when left out) and the settings file (keys over `defaultSettings`: the program's defaults but
// no update check, the set-up assistant done, consultant "Test Consultant", ISO dates; a text as
// it is; null for none, and then the program checks its built-in update address on the network,
// so prefer overriding keys, e.g. `{ onboarding_completed: false }`), then starts the program;
// `ok`, `equal` (a failed one ends the flow as failed), `skip(reason)`; `readData()`,
// `readSettings()`, `writeData()`, `writeSettings()`, `dataFile`, `settingsFile`, `env`;
// `client(fields)` (a whole client record), `weekStart(firstDay = 1)` (today's week key);
// `serve(handler)` (an HTTP server on 127.0.0.1 for the flow, resolves with its base URL).
// `start` also takes `env`: variables over the flow's environment for this and every later
// start of the flow (e.g. `{ APPIMAGE: file }`).
// The desktop's programs: every flow has a stand-in mail program registered for "mailto:"
// addresses, which only records the address the program's opener hands it: `openedMail()`
// (the addresses so far, oldest first), `breakMailProgram()` (before start: its launch then
// fails). `gsettings({ favourites })` puts a stand-in `gsettings` on PATH (before start) that
// answers org.gnome.shell favorite-apps from a file; `{ favourites: null }` makes it fail as
// where GNOME is missing. It returns `{ favourites(), calls(), failNext() }`.
// The program `app`: `find(role, name, { exact, timeout })`, `findAll`, `findText(text)`,
// `hasText`, `waitForTextGone`, `text()`, `textOf(el)`, `colourOf(el)` ("red", "green",
// "yellow", "gray", ...), `click`, `type`, `press`, `script(body, ...args)`, `screenshot(name)`,
// `restart()`, `quit()`, and `driver` (the selenium-webdriver session) for anything else.
// Roles: see ROLES below. Run only some flows: `tests/e2e/run.sh page NAME-PART`.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '../../..');
const require = createRequire(path.join(repo, 'page/package.json'));
const webdriver = require('selenium-webdriver');
export const { encodePng } = await import(pathToFileURL(path.join(repo, 'page/scripts/png.mjs')).href);
export const { By, Key, until } = webdriver;

const binDir = process.env.VELLAMORTH_BIN_DIR || path.join(repo, 'build/bin');
const appBinary = path.join(binDir, 'e2e_automation');
const xprobe = path.join(binDir, 'e2e_xprobe');
// X keysym names of the keys that are not their own name.
const X_KEY_NAMES = { [Key.TAB]: 'Tab', [Key.BACK_SPACE]: 'BackSpace', '.': 'period', ' ': 'space', '-': 'minus', ':': 'colon' };
const driverBinary = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
export const screenshotDir = path.join(repo, 'build/e2e/screenshots');

const DEFAULT_WAIT_MS = 10000;
const FLOW_LIMIT_MS = 120000;

// The settings file of a flow unless it says otherwise: the program's defaults, but no update
// check (no flow may reach the network) and the set-up assistant already done.
export const defaultSettings = Object.freeze({
  check_updates: false,
  consultant_name: 'Test Consultant',
  consultant_logo_path: '',
  consultant_logo_icon_path: '',
  consultant_invoice_logo_path: '',
  export_folder: '',
  update_source_url: '',
  date_format: 'iso',
  week_start_day: 1,
  currency_code: 'USD',
  currency_symbol: '$',
  consultant_address: '',
  invoice_terms: 'Due on receipt',
  tax_label: 'Tax',
  tax_rate: 0.0,
  payment_instructions: '',
  invoice_number_prefix: 'INV',
  next_invoice_number: 1,
  compact_view: false,
  notes_wrap: false,
  burn_compact: false,
  client_tabs: false,
  active_client_id: '',
  auto_save: true,
  onboarding_completed: true,
  crash_reporting_enabled: false,
});

// ---- registry and runner

const flows = [];

/**
 * Registers a flow. `options.skip` (a reason) marks it skipped without running it;
 * `options.limitMs` gives a long flow (a benchmark) more time than the usual limit.
 */
export function flow(name, body, options = {}) {
  flows.push({ name, body, skip: options.skip ?? null, limitMs: options.limitMs ?? FLOW_LIMIT_MS });
}

class Skip extends Error {}
class Failure extends Error {}

/** Runs the registered flows whose name contains `filter`; returns the counts. */
export async function runFlows(filter = '') {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const counts = { passed: 0, failed: 0, skipped: 0 };
  for (const f of flows) {
    if (filter && !f.name.includes(filter)) continue;
    if (f.skip) {
      console.log(`SKIP ${f.name}: ${f.skip}`);
      counts.skipped++;
      continue;
    }
    // A flow's screenshots of an earlier run go, so that what is there belongs to this run.
    for (const old of fs.readdirSync(screenshotDir)) {
      if (old.startsWith(`${fileSafe(f.name)}-`)) fs.rmSync(path.join(screenshotDir, old));
    }
    const t = new FlowContext(f.name);
    const started = Date.now();
    let outcome;
    try {
      await withLimit(f.body(t), f.limitMs, `the flow took longer than ${f.limitMs / 1000} s`);
      outcome = { kind: 'pass' };
    } catch (e) {
      outcome = e instanceof Skip ? { kind: 'skip', text: e.message } : { kind: 'fail', text: describe(e) };
      if (outcome.kind === 'fail') await t.failureScreenshot();
    }
    await t.close();
    const ms = Date.now() - started;
    if (outcome.kind === 'pass') {
      console.log(`PASS ${f.name} (${ms} ms)`);
      counts.passed++;
    } else if (outcome.kind === 'skip') {
      console.log(`SKIP ${f.name}: ${outcome.text}`);
      counts.skipped++;
    } else {
      console.log(`FAIL ${f.name}: ${outcome.text}`);
      for (const line of t.logTail()) console.log(`  | ${line}`);
      counts.failed++;
    }
  }
  return counts;
}

function describe(e) {
  if (e instanceof Failure) return e.message;
  return e && e.stack ? e.stack.split('\n').slice(0, 4).join('\n  ') : String(e);
}

function withLimit(promise, ms, text) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Failure(text)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Retries `fn` until it returns something other than undefined/false/null, or throws at `ms`. */
export async function waitFor(fn, what, ms = DEFAULT_WAIT_MS) {
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v !== undefined && v !== null && v !== false) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) {
      throw new Failure(`timed out after ${ms} ms waiting for ${what}${last ? ` (${last.message ?? last})` : ''}`);
    }
    await sleep(100);
  }
}

// ---- one flow

function fileSafe(text) {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');
}

class FlowContext {
  constructor(name) {
    this.name = name;
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'vellamorth-flow-'));
    this.env = {
      ...process.env,
      HOME: path.join(this.root, 'home'),
      XDG_DATA_HOME: path.join(this.root, 'data'),
      XDG_CONFIG_HOME: path.join(this.root, 'config'),
      XDG_CACHE_HOME: path.join(this.root, 'cache'),
      XDG_DOWNLOAD_DIR: path.join(this.root, 'downloads'),
      XDG_DOCUMENTS_DIR: path.join(this.root, 'documents'),
      GSETTINGS_BACKEND: 'memory',
      LC_ALL: 'C.UTF-8',
      TZ: 'UTC',
      NO_AT_BRIDGE: '1',
      GTK_A11Y: 'none',
    };
    for (const k of ['HOME', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DOWNLOAD_DIR', 'XDG_DOCUMENTS_DIR']) {
      fs.mkdirSync(this.env[k], { recursive: true });
    }
    this.dataFile = path.join(this.env.XDG_DATA_HOME, 'vellamorth', 'vellamorth_data.json');
    this.settingsFile = path.join(this.env.XDG_CONFIG_HOME, 'vellamorth', 'vellamorth_config.json');
    this.servers = [];
    this.app = null;
    this.log = [];
    this.installMailStandIn();
  }

  // -- the desktop's programs

  // Registers a mail program for "mailto:" in the flow's own XDG folders that appends each
  // address it is given to a file, so no flow ever starts the desktop's real mail program.
  installMailStandIn() {
    this.mailLog = path.join(this.root, 'opened-mail.txt');
    this.mailProgram = this.standIn('record-mail', `printf '%s\\n' "$1" >> ${shellQuote(this.mailLog)}\n`);
    this.mailEntry = path.join(this.env.XDG_DATA_HOME, 'applications', 'vellamorth-test-mail.desktop');
    fs.mkdirSync(path.dirname(this.mailEntry), { recursive: true });
    this.writeMailEntry(this.mailProgram);
    fs.writeFileSync(
      path.join(this.env.XDG_CONFIG_HOME, 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/mailto=vellamorth-test-mail.desktop\n',
    );
  }

  writeMailEntry(program) {
    fs.writeFileSync(
      this.mailEntry,
      `[Desktop Entry]\nType=Application\nName=Test mail\nExec=${program} %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n`,
    );
  }

  /** The "mailto:" addresses the stand-in mail program was given, oldest first. */
  openedMail() {
    if (!fs.existsSync(this.mailLog)) return [];
    return fs.readFileSync(this.mailLog, 'utf8').split('\n').filter(Boolean);
  }

  /** Points the mail entry at a program that does not exist, so opening an address fails. */
  breakMailProgram() {
    this.writeMailEntry(path.join(this.root, 'no-such-mail-program'));
  }

  // Writes an executable shell script `name` into the flow's own bin folder.
  standIn(name, body) {
    const dir = path.join(this.root, 'bin');
    fs.mkdirSync(dir, { recursive: true });
    const file = path.join(dir, name);
    fs.writeFileSync(file, `#!/bin/sh\n${body}`, { mode: 0o755 });
    return file;
  }

  /**
   * Puts a stand-in `gsettings` first on PATH that keeps org.gnome.shell favorite-apps in a file,
   * starting as `favourites`; with `favourites` null every call fails. Call before start.
   */
  gsettings({ favourites = "['org.gnome.Nautilus.desktop']" } = {}) {
    const dir = path.join(this.root, 'gsettings');
    fs.mkdirSync(dir, { recursive: true });
    const state = path.join(dir, 'favourites');
    const calls = path.join(dir, 'calls');
    const failNext = path.join(dir, 'fail-next');
    if (favourites !== null) fs.writeFileSync(state, `${favourites}\n`);
    this.standIn(
      'gsettings',
      [
        `printf '%s\\n' "$*" >> ${shellQuote(calls)}`,
        `[ -f ${shellQuote(state)} ] || { echo 'No such schema "org.gnome.shell"' >&2; exit 1; }`,
        `if [ -f ${shellQuote(failNext)} ]; then rm -f ${shellQuote(failNext)}; echo 'failed' >&2; exit 1; fi`,
        '[ "$2" = org.gnome.shell ] && [ "$3" = favorite-apps ] || exit 1',
        'case "$1" in',
        `  get) cat ${shellQuote(state)} ;;`,
        `  set) printf '%s\\n' "$4" > ${shellQuote(state)} ;;`,
        '  *) exit 1 ;;',
        'esac',
        '',
      ].join('\n'),
    );
    this.env.PATH = `${path.join(this.root, 'bin')}:${this.env.PATH ?? '/usr/bin:/bin'}`;
    const read = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '');
    return {
      favourites: () => read(state).trim(),
      calls: () => read(calls).split('\n').filter(Boolean),
      failNext: () => fs.writeFileSync(failNext, ''),
    };
  }

  // -- checks

  ok(condition, what) {
    if (!condition) throw new Failure(what);
  }

  equal(actual, expected, what = 'values differ') {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e) throw new Failure(`${what}: got ${a}, expected ${e}`);
  }

  skip(reason) {
    throw new Skip(reason);
  }

  // -- files

  writeData(data) {
    fs.mkdirSync(path.dirname(this.dataFile), { recursive: true });
    fs.writeFileSync(this.dataFile, typeof data === 'string' ? data : JSON.stringify(data, null, 2));
  }

  writeSettings(settings) {
    fs.mkdirSync(path.dirname(this.settingsFile), { recursive: true });
    const text = typeof settings === 'string' ? settings : JSON.stringify({ ...defaultSettings, ...settings }, null, 2);
    fs.writeFileSync(this.settingsFile, text);
  }

  /** The data file as JSON, or null when there is none. */
  readData() {
    return readJson(this.dataFile);
  }

  /** The settings file as JSON, or null when there is none. */
  readSettings() {
    return readJson(this.settingsFile);
  }

  /** A client record with every field, `fields` over plain values. */
  client(fields = {}) {
    return {
      id: 'client-1',
      name: 'Client',
      project: 'General',
      projects: ['General'],
      invoiceTo: '',
      invoiceCc: '',
      invoiceBcc: '',
      billingContact: '',
      billingAddress: '',
      purchaseOrder: '',
      hourlyRate: 100.0,
      billingModel: 'hourly',
      retainerFee: 0.0,
      retainerHours: 10.0,
      rolloverHours: 0.0,
      warningPercent: 80.0,
      active: true,
      ...fields,
    };
  }

  /** The week key (YYYY-MM-DD) of today's week in the program's time zone (UTC). */
  weekStart(firstDay = 1) {
    const d = new Date();
    const day = d.getUTCDay();
    d.setUTCDate(d.getUTCDate() - ((day - firstDay + 7) % 7));
    return d.toISOString().slice(0, 10);
  }

  // -- servers

  /** Starts an HTTP server on 127.0.0.1 (a free port) for this flow; resolves with its base URL. */
  async serve(handler) {
    const server = http.createServer(handler);
    this.servers.push(server);
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return `http://127.0.0.1:${server.address().port}`;
  }

  // -- the program

  /**
   * Writes the given files and starts the program. `data`: the data file's content (object or
   * text; none written when left out). `settings`: keys over `defaultSettings`, a text written
   * as it is, or null for no settings file. `env`: variables over the flow's environment.
   */
  async start({ data, settings = {}, env = {} } = {}) {
    if (this.app) throw new Error('the program is already running in this flow; use restart()');
    Object.assign(this.env, env);
    if (data !== undefined) this.writeData(data);
    if (settings !== null) this.writeSettings(settings);
    this.app = new App(this);
    await this.app.launch();
    return this.app;
  }

  async close() {
    if (this.app) await this.app.shutdown().catch(() => {});
    this.app = null;
    for (const s of this.servers) {
      s.closeAllConnections?.();
      await new Promise((r) => s.close(r));
    }
    if (!process.env.VELLAMORTH_E2E_KEEP) fs.rmSync(this.root, { recursive: true, force: true });
  }

  async failureScreenshot() {
    if (this.app) await this.app.screenshot('failure').catch(() => {});
  }

  logTail() {
    return this.log.join('').split('\n').filter(Boolean).slice(-15);
  }
}

// A text as one shell word.
function shellQuote(text) {
  return `'${String(text).replace(/'/g, `'\\''`)}'`;
}

function readJson(file) {
  if (!fs.existsSync(file)) return null;
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

async function freePort() {
  const server = net.createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

// The script that finds elements by role and name in the page. Arguments: role (or null for
// any element), name (its accessible name or its visible text; null for any), exact. Returns
// the visible matching elements in document order; a search by text alone keeps the innermost.
const FIND_SCRIPT = `
const [role, wanted, exact] = arguments;
const ROLES = {
  button: 'button,[role=button],input[type=button],input[type=submit],input[type=reset]',
  link: 'a[href],[role=link]',
  textbox: 'input:not([type]),input[type=text],input[type=search],input[type=email],input[type=number],input[type=tel],input[type=url],input[type=password],textarea,[role=textbox]',
  combobox: 'select,[role=combobox]',
  checkbox: 'input[type=checkbox],[role=checkbox],[role=switch]',
  radio: 'input[type=radio],[role=radio]',
  heading: 'h1,h2,h3,h4,h5,h6,[role=heading]',
  dialog: 'dialog,[role=dialog],[role=alertdialog]',
  tab: '[role=tab]',
  menu: '[role=menu]',
  menuitem: '[role=menuitem],[role=menuitemcheckbox],[role=menuitemradio]',
  option: 'option,[role=option]',
  status: '[role=status],output',
  cell: 'td,th,[role=cell],[role=gridcell],[role=columnheader]',
  row: 'tr,[role=row]',
  img: 'img,[role=img]',
  banner: 'header,[role=banner]',
  alert: '[role=alert]',
  region: '[role=region],section[aria-label]',
};
const norm = (s) => (s || '').replace(/\\s+/g, ' ').trim();
const visible = (el) => {
  if (!el.getClientRects().length) return false;
  const cs = getComputedStyle(el);
  return cs.visibility !== 'hidden' && cs.display !== 'none';
};
const nameOf = (el) => {
  const by = el.getAttribute('aria-labelledby');
  if (by) return norm(by.split(/\\s+/).map((id) => document.getElementById(id)?.textContent || '').join(' '));
  const label = el.getAttribute('aria-label');
  if (label) return norm(label);
  if (el.labels && el.labels.length) return norm([...el.labels].map((l) => l.innerText).join(' '));
  if (el.tagName === 'INPUT' && ['button', 'submit', 'reset'].includes(el.type)) return norm(el.value);
  if (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT') {
    return norm(el.getAttribute('placeholder') || el.getAttribute('title') || '');
  }
  if (el.tagName === 'IMG') return norm(el.getAttribute('alt') || el.getAttribute('title') || '');
  return norm(el.innerText) || norm(el.getAttribute('title') || '');
};
const matches = (text) => (exact ? text === wanted : text.includes(wanted));
if (role) {
  const selector = ROLES[role];
  if (!selector) throw new Error('unknown role ' + role);
  // The accessible name, or the text shown on the element (a button labelled "Add usage row"
  // that reads "Add" is found by either).
  return [...document.querySelectorAll(selector)].filter(
    (el) => visible(el) && (wanted === null || matches(nameOf(el)) || matches(norm(el.innerText))),
  );
}
// Any element whose visible text matches, innermost only.
const hits = [...document.body.querySelectorAll('*')].filter((el) => visible(el) && matches(norm(el.innerText)));
return hits.filter((el) => !hits.some((other) => other !== el && el.contains(other)));
`;

// Names colours as people do, from a CSS "rgb(...)" / "rgba(...)" value: "gray", "red",
// "yellow" (amber and orange too), "green", "blue" or "purple".
export function colourName(css) {
  const m = /rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)/.exec(css || '');
  if (!m) return 'unknown';
  const [r, g, b] = m.slice(1, 4).map(Number);
  const max = Math.max(r, g, b);
  const span = max - Math.min(r, g, b);
  if (span < 40) return 'gray';
  let hue;
  if (max === r) hue = (60 * ((g - b) / span) + 360) % 360;
  else if (max === g) hue = 60 * ((b - r) / span) + 120;
  else hue = 60 * ((r - g) / span) + 240;
  if (hue < 15 || hue >= 330) return 'red';
  if (hue < 70) return 'yellow';
  if (hue < 170) return 'green';
  if (hue < 260) return 'blue';
  return 'purple';
}

class App {
  constructor(t) {
    this.t = t;
    this.driver = null;
    this.server = null;
    this.shots = 0;
  }

  async launch() {
    const port = await freePort();
    this.server = spawn(driverBinary, [`--port=${port}`, '--host=127.0.0.1'], {
      env: this.t.env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const keep = (chunk) => {
      this.t.log.push(chunk.toString());
      if (this.t.log.length > 400) this.t.log.splice(0, 200);
    };
    this.server.stdout.on('data', keep);
    this.server.stderr.on('data', keep);
    const url = `http://127.0.0.1:${port}`;
    await waitFor(() => canConnect(port), 'WebKitWebDriver to listen', 10000);
    this.url = url;
    await this.openSession();
  }

  async openSession() {
    this.startedAt = Date.now();
    this.driver = await new webdriver.Builder()
      .usingServer(this.url)
      .withCapabilities({
        browserName: 'vellamorth',
        'webkitgtk:browserOptions': { binary: appBinary, args: ['--automation'] },
      })
      .build();
  }

  /** Ends the program as its window closing would, and waits until the process has gone. */
  async quit() {
    if (!this.driver) return;
    const d = this.driver;
    this.driver = null;
    await d.quit().catch(() => {});
    await waitFor(() => programGone(this.server.pid), 'the program to end', 15000);
  }

  /** Ends the program and starts it again with the same folders and files. */
  async restart() {
    await this.quit();
    await this.openSession();
  }

  async shutdown() {
    await this.quit().catch(() => {});
    if (this.server && this.server.exitCode === null) {
      this.server.kill('SIGTERM');
      await new Promise((r) => {
        if (this.server.exitCode !== null) return r();
        this.server.once('exit', r);
        setTimeout(r, 3000);
      });
    }
  }

  // -- finding

  /**
   * All visible elements with `role` whose accessible name or visible text is `name` (contains
   * it with exact false; null: any name).
   */
  async findAll(role, name = null, { exact = true } = {}) {
    return this.driver.executeScript(FIND_SCRIPT, role, name, exact);
  }

  /** The one visible element with `role` and `name`, waiting for it to appear. */
  async find(role, name = null, { exact = true, timeout = DEFAULT_WAIT_MS } = {}) {
    return waitFor(
      async () => {
        const all = await this.findAll(role, name, { exact });
        return all.length ? all[0] : null;
      },
      `${role} ${JSON.stringify(name)}`,
      timeout,
    );
  }

  /** The innermost visible element whose text is `text` (contains it with exact false). */
  async findText(text, { exact = false, timeout = DEFAULT_WAIT_MS } = {}) {
    return waitFor(
      async () => {
        const all = await this.findAll(null, text, { exact });
        return all.length ? all[0] : null;
      },
      `the text ${JSON.stringify(text)}`,
      timeout,
    );
  }

  async waitForText(text, options) {
    return this.findText(text, options);
  }

  /** Waits until no visible element shows `text`. */
  async waitForTextGone(text, { timeout = DEFAULT_WAIT_MS } = {}) {
    await waitFor(async () => (await this.findAll(null, text, { exact: false })).length === 0, `${JSON.stringify(text)} to go`, timeout);
  }

  /** True when some visible element shows `text` now. */
  async hasText(text) {
    return (await this.findAll(null, text, { exact: false })).length > 0;
  }

  /** The page's whole visible text. */
  async text() {
    return this.driver.executeScript('return document.body.innerText;');
  }

  /** An element's visible text, white space tidied. */
  async textOf(element) {
    return this.driver.executeScript("return (arguments[0].innerText || '').replace(/\\s+/g, ' ').trim();", element);
  }

  /** The colour of an element's text as a word: "red", "green", "yellow", "gray", "blue". */
  async colourOf(element) {
    return colourName(await element.getCssValue('color'));
  }

  // -- acting as a user

  /** Clicks the element with `role` and `name` (found again if the page redraws it meanwhile). */
  async click(role, name, options) {
    return this.onFresh(role, name, options, (el) => el.click());
  }

  /** Clicks into the element with `role` and `name` and types `text` there, key by key. */
  async type(role, name, text, { clear = false, ...options } = {}) {
    return this.onFresh(role, name, options, async (el) => {
      await el.click();
      if (clear) await el.clear();
      await el.sendKeys(text);
    });
  }

  // Finds the element and acts on it; a redraw between the two (a stale element) finds it again.
  async onFresh(role, name, options, act) {
    for (let attempt = 0; ; attempt++) {
      const el = await this.find(role, name, options);
      try {
        await act(el);
        return el;
      } catch (e) {
        if (!(e instanceof webdriver.error.StaleElementReferenceError) || attempt >= 5) throw e;
      }
    }
  }

  /** Presses keys together where the focus is, e.g. press(Key.CONTROL, 's'). */
  async press(...keys) {
    const actions = this.driver.actions({ async: true });
    for (const k of keys) actions.keyDown(k);
    for (const k of [...keys].reverse()) actions.keyUp(k);
    await actions.perform();
  }

  /** Runs `fn` (a function body text or a function) in the page with `args`. */
  async script(fn, ...args) {
    return this.driver.executeScript(fn, ...args);
  }

  /** Saves a PNG of the window as build/e2e/screenshots/{flow}-{name}.png; returns its path. */
  async screenshot(name) {
    // WebKitWebDriver's own screenshot waits for a presentation update that a still page in
    // Xvfb never sends, so the window's pixels are read from the X server instead.
    const file = path.join(screenshotDir, `${fileSafe(this.t.name)}-${fileSafe(name || String(++this.shots))}.png`);
    const wid = this.windowId();
    const ppm = path.join(this.t.root, 'shot.ppm');
    execFileSync(xprobe, ['screenshot', wid, ppm]);
    fs.writeFileSync(file, ppmToPng(fs.readFileSync(ppm)));
    return file;
  }

  /** Hides the program's main window, as a window manager does when the user minimises it. */
  hideWindow() {
    execFileSync(xprobe, ['unmap', this.windowId()]);
  }

  /** The X window of the program's main window. */
  windowId() {
    const pid = livingChildren(this.server.pid)[0];
    if (!pid) throw new Failure('no program window');
    return execFileSync(xprobe, ['wait-window', pid, '5000'], { encoding: 'utf8' }).trim();
  }

  /**
   * Clicks the point x, y of the page (its viewport coordinates) with the X server's own pointer
   * and button events, the road a user's mouse takes; WebDriver's clicks take another one through
   * the program. The page's origin in the window is found once, from where the page sees the
   * pointer that the X server put at a known place of the window.
   */
  async pointerClick(x, y) {
    const { wid, left, top } = await this.pagePlace();
    execFileSync(xprobe, ['click', wid, String(Math.round(left + x)), String(Math.round(top + y))]);
  }

  /**
   * Types `keys` (characters, or WebDriver's Key.TAB and Key.BACK_SPACE) into the focused field
   * with the X server's own key events, one every `gapMs`, the road a user's keyboard takes.
   * Resolves with, per key, the milliseconds from the key press to the first change of the
   * window's pixels inside `box` ({ left, top, width, height } of the page's viewport) after it,
   * null when none came within a second.
   */
  async typeKeys(keys, gapMs, box) {
    const { wid, left, top } = await this.pagePlace();
    const place = [left + box.left, top + box.top, box.width, box.height].map((v) => String(Math.round(v)));
    const names = keys.map((key) => X_KEY_NAMES[key] ?? key);
    const out = execFileSync(xprobe, ['type', wid, String(gapMs), ...place, ...names], { encoding: 'utf8' });
    return out
      .trim()
      .split('\n')
      .map((line) => (Number(line) < 0 ? null : Number(line)));
  }

  /** The program's window and where the page's origin lies in it, found once per window. */
  async pagePlace() {
    const wid = this.windowId();
    if (!this.pageOrigin || this.pageOrigin.wid !== wid) this.pageOrigin = await this.findPageOrigin(wid);
    return this.pageOrigin;
  }

  async findPageOrigin(wid) {
    await this.script(() => {
      window.__pointerSeen = null;
      const seen = (e) => (window.__pointerSeen = { x: e.clientX, y: e.clientY });
      window.addEventListener('mousemove', seen, { once: true, capture: true });
    });
    // Two places, so the pointer moves even when it already lay on the first.
    for (const [x, y] of [[40, 120], [41, 121]]) {
      execFileSync(xprobe, ['move', wid, String(x), String(y)]);
      const seen = await waitFor(() => this.script(() => window.__pointerSeen), 'the page to see the pointer', 3000)
        .catch(() => null);
      if (seen) return { wid, left: x - seen.x, top: y - seen.y };
    }
    throw new Failure('the page never saw the pointer move');
  }
}

// A binary PPM (P6, 8-bit) as a PNG image.
function ppmToPng(ppm) {
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 64).toString('latin1'));
  if (!header) throw new Error('not a P6 image');
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = ppm.subarray(header[0].length);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) pixels.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  return encodePng(width, height, rows, 3);
}

function canConnect(port) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    s.once('connect', () => {
      s.destroy();
      resolve(true);
    });
    s.once('error', () => resolve(false));
  });
}

// The processes WebKitWebDriver started (the program) that have not ended.
function livingChildren(driverPid) {
  let children = [];
  try {
    children = fs.readFileSync(`/proc/${driverPid}/task/${driverPid}/children`, 'utf8').split(/\s+/).filter(Boolean);
  } catch {
    return [];
  }
  return children.filter((pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
    } catch {
      return false;
    }
  });
}

const programGone = (driverPid) => livingChildren(driverPid).length === 0;

/**
 * Answers the page's next file or folder chooser with `chosen` (a path, or null for a cancel),
 * as the user picking it in the native dialog would; every other command goes through.
 */
export function answerChooser(app, chosen) {
  return app.script((answer) => {
    const handler = window.webkit.messageHandlers.vellamorth;
    // The handler's script object is made anew when the collector has taken it, without the
    // answer set on it below; a reference from the window keeps this one, and so the answer.
    window.__chooserHandler = handler;
    const post = handler.postMessage.bind(handler);
    handler.postMessage = (message) => {
      if (JSON.parse(message).cmd === 'plugin:dialog|open') {
        handler.postMessage = post;
        return Promise.resolve(JSON.stringify(answer));
      }
      return post(message);
    };
  }, chosen);
}
