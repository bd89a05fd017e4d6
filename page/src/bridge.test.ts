import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BRIDGE_UNAVAILABLE,
  type BridgeTransport,
  convertFileSrc,
  getVersion,
  invoke,
  openDialog,
  openPath,
  openUrl,
  revealItemInDir,
  setBridgeForTests,
} from './bridge';
import { createFakeBridge, noFakeHandler } from './testing/fakeBridge';

/** Installs a message handler the way the web view exposes it to the page. */
function installHandler(postMessage: (this: unknown, message: string) => unknown) {
  const handler = { postMessage: vi.fn(postMessage) };
  // Some cases answer with what a real handler never should (no promise, no text).
  window.webkit = { messageHandlers: { vellamorth: handler as unknown as BridgeTransport } };
  return handler;
}

/** The rejection value of a promise that must reject. */
async function rejection(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    (value) => {
      throw new Error(`expected a rejection, got ${JSON.stringify(value)}`);
    },
    (reason: unknown) => reason,
  );
}

describe('invoke over the web view message handler', () => {
  beforeEach(() => setBridgeForTests(null));
  afterEach(() => {
    delete window.webkit;
  });

  it.each([
    ['no arguments', 'get_clients', undefined, '{"cmd":"get_clients","args":{}}'],
    [
      'undefined keys left out, null kept',
      'update_invoice_status',
      { clientId: 'client-1', month: '2026-05-01', status: 'sent', amountPaid: undefined, locked: undefined, sentAt: null },
      '{"cmd":"update_invoice_status","args":{"clientId":"client-1","month":"2026-05-01","status":"sent","sentAt":null}}',
    ],
    [
      'undefined keys left out inside nested records',
      'save_week_rows',
      { weekStart: '2026-05-18', rows: [{ clientId: 'c', notes: undefined, days: ['1.5', '', '', '', '', '', ''] }] },
      '{"cmd":"save_week_rows","args":{"weekStart":"2026-05-18","rows":[{"clientId":"c","days":["1.5","","","","","",""]}]}}',
    ],
  ])('encodes the request: %s', async (_case, cmd, args, expected) => {
    const handler = installHandler(function (this: unknown) {
      // The handler's method must be called on the handler itself.
      if (this !== handler) throw new TypeError('postMessage called without its handler');
      return Promise.resolve('null');
    });
    await invoke(cmd, args);
    expect(handler.postMessage).toHaveBeenCalledTimes(1);
    expect(handler.postMessage).toHaveBeenCalledWith(expected);
  });

  it.each([
    ['"0.1.0"', '0.1.0'],
    ['null', null],
    ['true', true],
    ['["1.2.0","https://example.com/vellamorth.AppImage"]', ['1.2.0', 'https://example.com/vellamorth.AppImage']],
    ['[{"version":"0.1.0","date":"2026-05-20","summary":"x"}]', [{ version: '0.1.0', date: '2026-05-20', summary: 'x' }]],
  ])('parses the reply text %s', async (reply, expected) => {
    installHandler(() => Promise.resolve(reply));
    await expect(invoke('any')).resolves.toEqual(expected);
  });

  it.each([
    ['an Error', () => Promise.reject(new Error('Invoice not found')), 'Invoice not found'],
    [
      'a bare string',
      () => Promise.reject('Cannot delete Acme: it has 2 archived row(s)'),
      'Cannot delete Acme: it has 2 archived row(s)',
    ],
    [
      'a synchronous throw',
      () => {
        throw new Error('Command plugin:dialog|save not allowed by ACL');
      },
      'Command plugin:dialog|save not allowed by ACL',
    ],
  ])('rejects with the bare error text when the native side fails with %s', async (_case, post, text) => {
    installHandler(post);
    const reason = await rejection(invoke('any'));
    expect(reason).toBe(text);
  });

  it.each([
    ['no reply at all', undefined, 'Invalid reply to get_config: expected JSON text'],
    ['a reply that is not JSON', '{"broken"', /^Invalid reply to get_config: /],
  ])('rejects %s instead of reporting success', async (_case, reply, text) => {
    installHandler(() => Promise.resolve(reply));
    const reason = await rejection(invoke('get_config'));
    expect(typeof reason).toBe('string');
    expect(reason).toMatch(text);
  });

  it('rejects with a clear text when the page runs outside the program', async () => {
    delete window.webkit;
    await expect(invoke('get_clients')).rejects.toBe(BRIDGE_UNAVAILABLE);
  });

  it('rejects arguments that cannot be written as JSON without posting anything', async () => {
    const handler = installHandler(() => Promise.resolve('null'));
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    const reason = await rejection(invoke('save_client', { client: cyclic }));
    expect(reason).toMatch(/^Cannot send save_client: /);
    expect(handler.postMessage).not.toHaveBeenCalled();
  });
});

describe('shell service wrappers', () => {
  it.each([
    ['getVersion', () => getVersion(), 'plugin:app|version', {}],
    [
      'openDialog for a folder',
      () => openDialog({ multiple: false, directory: true }),
      'plugin:dialog|open',
      { options: { multiple: false, directory: true } },
    ],
    [
      'openDialog for a file with filters',
      () => openDialog({ multiple: false, directory: false, filters: [{ name: 'Vellamorth backups', extensions: ['json'] }] }),
      'plugin:dialog|open',
      { options: { multiple: false, directory: false, filters: [{ name: 'Vellamorth backups', extensions: ['json'] }] } },
    ],
    [
      'openUrl',
      () => openUrl('mailto:help@example.com?subject=Bug%20Report'),
      'plugin:opener|open_url',
      { url: 'mailto:help@example.com?subject=Bug%20Report' },
    ],
    [
      'revealItemInDir',
      () => revealItemInDir('/tmp/out/a b.pdf'),
      'plugin:opener|reveal_item_in_dir',
      { paths: ['/tmp/out/a b.pdf'] },
    ],
    ['openPath', () => openPath('/tmp/out/a b.pdf'), 'plugin:opener|open_path', { path: '/tmp/out/a b.pdf' }],
  ])('%s invokes its command with its arguments', async (_case, call, cmd, args) => {
    const fake = createFakeBridge({ [cmd]: () => null });
    setBridgeForTests(fake);
    await call();
    expect(fake.calls).toEqual([{ cmd, args }]);
  });

  it('openDialog answers the chosen path, or null on cancel', async () => {
    const answers: (string | null)[] = ['/home/me/Backups', null];
    setBridgeForTests(createFakeBridge({ 'plugin:dialog|open': () => answers.shift() }));
    await expect(openDialog({ directory: true })).resolves.toBe('/home/me/Backups');
    await expect(openDialog({ directory: true })).resolves.toBeNull();
  });
});

describe('convertFileSrc', () => {
  it.each([
    [
      '/home/me/.local/share/vellamorth/branding/consultant-invoice-logo.png',
      'asset://localhost/%2Fhome%2Fme%2F.local%2Fshare%2Fvellamorth%2Fbranding%2Fconsultant-invoice-logo.png',
    ],
    ['/tmp/my logo #1?.png', 'asset://localhost/%2Ftmp%2Fmy%20logo%20%231%3F.png'],
    ['/tmp/Übersicht/logo.png', 'asset://localhost/%2Ftmp%2F%C3%9Cbersicht%2Flogo.png'],
  ])('turns %s into an asset address that decodes back to the path', (path, url) => {
    expect(convertFileSrc(path)).toBe(url);
    expect(new URL(url).protocol).toBe('asset:');
    expect(decodeURIComponent(url.slice('asset://localhost/'.length))).toBe(path);
  });
});

describe('fake bridge', () => {
  it('hands the handler the arguments as the native side reads them and replies with JSON', async () => {
    const seen: unknown[] = [];
    const fake = createFakeBridge({
      save_week_rows: (args) => {
        seen.push(args);
        return undefined;
      },
    });
    setBridgeForTests(fake);
    await expect(invoke('save_week_rows', { weekStart: '2026-05-18', rows: [], extra: undefined })).resolves.toBeNull();
    expect(seen).toEqual([{ weekStart: '2026-05-18', rows: [] }]);
    expect(Object.keys(seen[0] as object)).not.toContain('extra');
  });

  it.each([
    [
      'a thrown string',
      () => {
        throw 'Invoice not found';
      },
    ],
    [
      'a thrown Error',
      () => {
        throw new Error('Invoice not found');
      },
    ],
    ['a rejected promise', () => Promise.reject(new Error('Invoice not found'))],
  ])('turns %s into the bare error text', async (_case, handler) => {
    setBridgeForTests(createFakeBridge({ reassign_invoice_number: handler }));
    await expect(invoke('reassign_invoice_number', { clientId: 'c', month: '2026-05-01' })).rejects.toBe('Invoice not found');
  });

  it('rejects a command it has no handler for and still records the call', async () => {
    const fake = createFakeBridge().on('get_clients', () => []);
    setBridgeForTests(fake);
    await expect(invoke('get_clients')).resolves.toEqual([]);
    await expect(invoke('get_config')).rejects.toBe(noFakeHandler('get_config'));
    expect(fake.calls.map((call) => call.cmd)).toEqual(['get_clients', 'get_config']);
    expect(fake.callsOf('get_config')).toEqual([{}]);
  });

  it('keeps calls away from the web view while it is set', async () => {
    const handler = installHandler(() => Promise.resolve('"native"'));
    setBridgeForTests(createFakeBridge({ 'plugin:app|version': () => '0.1.0' }));
    await expect(getVersion()).resolves.toBe('0.1.0');
    expect(handler.postMessage).not.toHaveBeenCalled();
    delete window.webkit;
  });
});
