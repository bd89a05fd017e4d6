// The help, install and version history dialogs in the real window: installing from a bundle file
// named by APPIMAGE and what the next start then offers, skipping, repairing and pinning to the
// dock with a stand-in gsettings, the problem report handed to the mail program, and the
// built-in version history.
import fs from 'node:fs';
import path from 'node:path';
import { flow, waitFor } from '../harness.mjs';

const BUNDLE_BYTES = 'not really an AppImage, but a small file the installer copies\n';

/** A small bundle file in the flow's HOME, named as a downloaded AppImage is. */
function bundle(t) {
  const file = path.join(t.env.HOME, 'Downloads', 'Vellamorth-0.1.0-x86_64.AppImage');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, BUNDLE_BYTES, { mode: 0o755 });
  return file;
}

/** Where the installer puts its files in the flow's HOME. */
function installed(t) {
  const home = t.env.HOME;
  return {
    program: path.join(home, '.local/bin/vellamorth.AppImage'),
    entry: path.join(home, '.local/share/applications/vellamorth.desktop'),
    icon: path.join(home, '.local/share/icons/hicolor/256x256/apps/vellamorth.png'),
  };
}

const skipMarker = (t) => path.join(t.env.XDG_CONFIG_HOME, 'vellamorth', '.install_skipped');

/** Width and height of a PNG file, from its header. */
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.subarray(1, 4).toString('latin1') !== 'PNG') return null;
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

/** The titles of the dialogs shown now. */
async function dialogTitles(app) {
  return app.script(() =>
    [...document.querySelectorAll('[role=dialog]')].map((d) => document.getElementById(d.getAttribute('aria-labelledby'))?.textContent ?? ''),
  );
}

async function started(app) {
  await app.find('status', 'Loaded 0 row(s)');
}

flow('install dialog: Install writes the launcher entry and the icon, and the next start opens no dialog', async (t) => {
  t.gsettings({ favourites: null }); // no GNOME: no pin offer
  const app = await t.start({ env: { APPIMAGE: bundle(t) } });
  const dialog = await app.find('dialog', 'Install Vellamorth');
  await started(app);
  const text = await app.textOf(dialog);
  t.ok(text.includes('Install Vellamorth to your application launcher so you can open it without a terminal.'), text);
  t.ok(text.includes('Copies the AppImage to ~/.local/bin/'), 'the copy item is listed');
  await app.screenshot('offer');

  await app.click('button', 'Install');
  await app.findText('Installed successfully');
  t.ok(await app.hasText('Vellamorth is now available from your application launcher.'), 'the success lines');
  t.ok(!(await app.hasText('Pin to dock?')), 'no pin offer without GNOME');
  await app.screenshot('installed');

  const files = installed(t);
  t.equal(fs.readFileSync(files.program, 'utf8'), BUNDLE_BYTES, 'the installed program is a copy of the bundle');
  t.equal(fs.statSync(files.program).mode & 0o777, 0o755, 'the installed program is executable');
  const entry = fs.readFileSync(files.entry, 'utf8');
  t.ok(entry.startsWith('[Desktop Entry]\n'), entry);
  const runsInstalled = (text) => text.split('\n').some((line) => line.startsWith('Exec=') && line.includes(files.program));
  t.ok(runsInstalled(entry), `the entry runs the installed program:\n${entry}`);
  t.ok(entry.split('\n').includes('Icon=vellamorth'), 'the entry names the icon');
  t.equal(pngSize(files.icon), [128, 128], 'the icon is a 128 x 128 PNG');

  await app.click('button', 'Done');
  await app.waitForTextGone('Installed successfully');
  t.equal(await dialogTitles(app), [], 'Done closes the dialog');

  await app.restart();
  await started(app);
  await app.find('button', 'v0.1.0');
  t.equal(await dialogTitles(app), [], 'the next start offers nothing');
  t.ok(!fs.existsSync(skipMarker(t)), 'installing leaves no skip marker');
});

flow('install dialog: × brings the offer back at the next start, Skip writes the marker and ends it', async (t) => {
  const app = await t.start({ env: { APPIMAGE: bundle(t) } });
  await app.find('dialog', 'Install Vellamorth');
  await app.click('button', 'Close');
  await app.waitForTextGone('Install Vellamorth');
  t.ok(!fs.existsSync(skipMarker(t)), '× records nothing');

  await app.restart();
  await app.find('dialog', 'Install Vellamorth');
  await app.click('button', 'Skip');
  await app.waitForTextGone('Install Vellamorth');
  await waitFor(() => fs.existsSync(skipMarker(t)), 'the skip marker');
  t.equal(fs.readFileSync(skipMarker(t), 'utf8'), '', 'the marker is empty');
  t.ok(!fs.existsSync(installed(t).program), 'nothing was installed');

  await app.restart();
  await started(app);
  t.equal(await dialogTitles(app), [], 'the skipped offer does not come back');
});

flow('install dialog: a broken launcher entry is repaired, then pinned to the dock after a failed try', async (t) => {
  const files = installed(t);
  fs.mkdirSync(path.dirname(files.entry), { recursive: true });
  fs.writeFileSync(files.entry, '[Desktop Entry]\nName=Vellamorth\nExec=/opt/old/vellamorth\nType=Application\n');
  const dock = t.gsettings({ favourites: "['org.gnome.Nautilus.desktop', 'firefox-esr.desktop']" });
  const app = await t.start({ env: { APPIMAGE: bundle(t) } });
  const dialog = await app.find('dialog', 'Repair Installation');
  const text = await app.textOf(dialog);
  t.ok(text.includes('The application launcher entry needs repair.'), text);
  t.ok(!text.includes('Copies the AppImage'), 'a repair has no copy item');
  await app.screenshot('repair offer');

  await app.click('button', 'Repair');
  await app.findText('Pin to dock?');
  const entry = fs.readFileSync(files.entry, 'utf8');
  t.ok(entry.split('\n').some((line) => line.startsWith('Exec=') && line.includes(files.program)), `the entry runs the installed program again:\n${entry}`);
  await app.screenshot('pin offer');

  dock.failNext();
  await app.click('button', 'Pin to dock');
  await app.find('alert', 'gsettings not available');
  await app.screenshot('pin failed');
  t.equal(dock.favourites(), "['org.gnome.Nautilus.desktop', 'firefox-esr.desktop']", 'a failed pin changes nothing');

  await app.click('button', 'Pin to dock');
  await app.findText('Pinned to dock');
  t.ok(!(await app.hasText('gsettings not available')), 'the old error has gone');
  t.ok(!(await app.hasText('Pin to dock?')), 'the offer has gone');
  t.equal(
    dock.favourites(),
    "['org.gnome.Nautilus.desktop', 'firefox-esr.desktop', 'vellamorth.desktop']",
    'the dock lists the program last',
  );
  t.ok(dock.calls().includes("set org.gnome.shell favorite-apps ['org.gnome.Nautilus.desktop', 'firefox-esr.desktop', 'vellamorth.desktop']"), `the calls: ${dock.calls()}`);
  await app.screenshot('pinned');
  await app.click('button', 'Done');

  await app.restart();
  await started(app);
  t.equal(await dialogTitles(app), [], 'the repaired installation offers nothing');
});

flow('help: the pages, and "Report a problem" hands the prefilled mailto address to the mail program', async (t) => {
  const app = await t.start();
  await started(app);
  await app.click('button', 'Tools');
  await app.click('menuitem', 'Help');
  await app.find('dialog', 'Help');
  await app.find('heading', 'Getting Started');
  await app.screenshot('start page');
  await app.click('button', 'Weekly Grid');
  await app.find('heading', 'Keyboard shortcuts');
  await app.screenshot('grid page');

  await app.click('button', 'Report a problem');
  const [address] = await waitFor(() => {
    const opened = t.openedMail();
    return opened.length ? opened : null;
  }, 'the mail program to be given an address');
  const userAgent = await app.script(() => navigator.userAgent);
  t.ok(
    address.startsWith('mailto:support@vellamorth.app?subject=Vellamorth%20Bug%20Report%20-%20v0.1.0&body=App%20version%3A%200.1.0%0AOS%3A%20'),
    address,
  );
  // Subject and body are each one URI component: nothing in the user agent starts a field.
  const fields = /^mailto:support@vellamorth\.app\?subject=([^&?#]*)&body=([^&?#]*)$/.exec(address);
  t.ok(fields, `one subject and one body: ${address}`);
  const lines = decodeURIComponent(fields[2]).split('\n');
  t.equal(decodeURIComponent(fields[1]), 'Vellamorth Bug Report - v0.1.0', 'the subject');
  t.equal(lines.slice(0, 2), ['App version: 0.1.0', `OS: ${userAgent}`], 'the version and the environment');
  t.equal([lines.length, lines[9]], [10, '[Attach screenshot if relevant]'], 'the rest of the body');
  t.ok(!(await app.hasText('Could not open your email app')), 'no error strip');
  t.ok(await app.hasText('Keyboard shortcuts'), 'the dialog stays on its page');

  await app.click('button', 'Close');
  await app.waitForTextGone('Report a problem');
  t.equal(t.openedMail().length, 1, 'one address was opened');
});

flow('help: a mail program that cannot start shows the red strip', async (t) => {
  t.breakMailProgram();
  const app = await t.start();
  await started(app);
  await app.click('button', 'Tools');
  await app.click('menuitem', 'Help');
  await app.click('button', 'Report a problem');
  const strip = await app.find('alert', 'Could not open your email app: ', { exact: false });
  const text = await app.textOf(strip);
  t.ok(text.length > 'Could not open your email app: '.length, `the error is named: "${text}"`);
  t.equal(await app.colourOf(strip), 'red', 'the strip is red');
  await app.screenshot('mail failed');
});

flow('version history: five built-in entries, newest first, the running one marked current', async (t) => {
  const app = await t.start();
  await started(app);
  await app.click('button', 'v0.1.0');
  const dialog = await app.find('dialog', 'Version History');
  const entries = await app.script(() =>
    [...document.querySelectorAll('[role=dialog] li')].map((li) => li.innerText.replace(/\s+/g, ' ').trim()),
  );
  t.equal(entries.length, 5, `five entries: ${JSON.stringify(entries)}`);
  t.equal(
    entries.map((e) => e.split(' ')[0]),
    ['v0.1.0', 'v0.0.4', 'v0.0.3', 'v0.0.2', 'v0.0.1'],
    'newest first',
  );
  t.ok(entries[0].startsWith('v0.1.0 current 2026-05-20 Release candidate:'), entries[0]);
  t.ok(entries.slice(1).every((e) => !e.includes('current')), 'only the running version is current');
  t.ok(entries[4].startsWith('v0.0.1 2026-05-18 Initial local-first build'), entries[4]);
  t.ok(dialog, 'the dialog');
  await app.screenshot('history');
  await app.click('button', 'Close');
  await app.waitForTextGone('Version History');
});
