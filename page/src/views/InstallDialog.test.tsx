import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { setBridgeForTests } from '../bridge';
import { useAppStore } from '../store';
import { createFakeBridge, type FakeBridge, type FakeHandler } from '../testing/fakeBridge';
import { freshViewStore, setStore } from '../testing/fixtures';
import { settle } from '../testing/manualClock';
import { deferred } from '../testing/storeHarness';
import { Dialogs } from './Dialogs';

let fake: FakeBridge;

function open(repair: boolean, handlers: Record<string, FakeHandler> = {}) {
  fake = createFakeBridge({
    install_app: () => '/home/u/.local/bin/vellamorth.AppImage',
    dock_pin_available: () => true,
    pin_to_dock: () => null,
    skip_install_prompt: () => null,
    ...handlers,
  });
  setBridgeForTests(fake);
  setStore({ showInstall: true, installIsRepair: repair });
  render(<Dialogs />);
  return screen.getByRole('dialog');
}

const buttons = (root: HTMLElement) =>
  within(root)
    .getAllByRole('button')
    .map((b) => b.getAttribute('aria-label') ?? b.textContent);
const click = async (name: string) => {
  await userEvent.click(screen.getByRole('button', { name }));
  await act(settle);
};
const commandsSent = () => fake.calls.map((call) => call.cmd);

beforeEach(freshViewStore);

describe('InstallDialog', () => {
  it('offers a first install with the copy item', () => {
    const dialog = open(false);
    expect(within(dialog).getByRole('heading').textContent).toBe('Install Vellamorth');
    expect(dialog.textContent).toContain(
      'Install Vellamorth to your application launcher so you can open it without a terminal.',
    );
    expect(
      within(dialog)
        .getAllByRole('listitem')
        .map((li) => li.textContent),
    ).toEqual([
      'Copies the AppImage to ~/.local/bin/',
      'Adds a Vellamorth launcher entry',
      'Optionally pins it to the GNOME dock',
    ]);
    expect(buttons(dialog)).toEqual(['Close', 'Skip', 'Install']);
  });

  it('offers a repair without the copy item', () => {
    const dialog = open(true);
    expect(within(dialog).getByRole('heading').textContent).toBe('Repair Installation');
    expect(dialog.textContent).toContain(
      'The application launcher entry needs repair. Restore it so Vellamorth opens from your desktop menu and dock.',
    );
    expect(
      within(dialog)
        .getAllByRole('listitem')
        .map((li) => li.textContent),
    ).toEqual(['Adds a Vellamorth launcher entry', 'Optionally pins it to the GNOME dock']);
    expect(buttons(dialog)).toEqual(['Close', 'Skip', 'Repair']);
  });

  it.each([
    [false, 'Install'],
    [true, 'Repair'],
  ])(
    'repair %s: shows "Installing..." while the command runs, then the success lines and the pin offer',
    async (repair, label) => {
      const reply = deferred<unknown>();
      const dialog = open(repair, { install_app: () => reply.promise });
      await click(label);
      expect(dialog.textContent).toBe(`${repair ? 'Repair Installation' : 'Install Vellamorth'}×Installing...`);
      expect(buttons(dialog)).toEqual(['Close']);
      await act(async () => {
        reply.resolve('/home/u/.local/bin/vellamorth.AppImage');
        await settle();
      });
      expect(commandsSent()).toEqual(['install_app', 'dock_pin_available']);
      expect(fake.calls[0].args).toEqual({});
      expect(dialog.textContent).toContain('OK Installed successfully');
      expect(dialog.textContent).toContain('Vellamorth is now available from your application launcher.');
      expect(dialog.textContent).toContain('Pin to dock?Adds Vellamorth to your GNOME dock for one-click access.');
      expect(buttons(dialog)).toEqual(['Close', 'Pin to dock', 'No thanks', 'Done']);
    },
  );

  it.each([
    ['answers false', () => false],
    ['fails', () => Promise.reject('gsettings missing')],
  ])('shows no pin box when dock_pin_available %s', async (_, answer) => {
    const dialog = open(false, { dock_pin_available: answer });
    await click('Install');
    expect(dialog.textContent).toContain('OK Installed successfully');
    expect(within(dialog).queryByText('Pin to dock?')).toBeNull();
    expect(buttons(dialog)).toEqual(['Close', 'Done']);
    expect(within(dialog).queryByRole('alert')).toBeNull();
  });

  it('shows an install failure as the command words it, and clears it on the next try', async () => {
    const replies = [deferred<unknown>(), deferred<unknown>()];
    let call = 0;
    const dialog = open(false, { install_app: () => replies[call++].promise });
    await click('Install');
    await act(async () => {
      replies[0].reject('install AppImage: Permission denied (os error 13)');
      await settle();
    });
    expect(within(dialog).getByRole('alert').textContent).toBe('install AppImage: Permission denied (os error 13)');
    expect(buttons(dialog)).toEqual(['Close', 'Skip', 'Install']);

    await click('Install');
    expect(within(dialog).queryByRole('alert')).toBeNull();
    expect(dialog.textContent).toContain('Installing...');
    await act(async () => {
      replies[1].resolve('/home/u/.local/bin/vellamorth.AppImage');
      await settle();
    });
    expect(dialog.textContent).toContain('OK Installed successfully');
    expect(commandsSent()).toEqual(['install_app', 'install_app', 'dock_pin_available']);
  });

  it('pins to the dock, showing a failure in the box and clearing it on the next press', async () => {
    let attempt = 0;
    const dialog = open(false, {
      pin_to_dock: () => (++attempt === 1 ? Promise.reject('gsettings not available') : null),
    });
    await click('Install');
    await click('Pin to dock');
    expect(within(dialog).getByRole('alert').textContent).toBe('gsettings not available');
    expect(within(dialog).getByText('Pin to dock?')).toBeTruthy();

    await click('Pin to dock');
    expect(within(dialog).queryByRole('alert')).toBeNull();
    expect(within(dialog).queryByText('Pin to dock?')).toBeNull();
    expect(within(dialog).getByText('Pinned to dock')).toBeTruthy();
    expect(buttons(dialog)).toEqual(['Close', 'Done']);
    expect(commandsSent()).toEqual(['install_app', 'dock_pin_available', 'pin_to_dock', 'pin_to_dock']);
  });

  it('clears an old pin error as soon as Pin to dock is pressed again, and sends each press', async () => {
    const replies = [deferred<unknown>(), deferred<unknown>(), deferred<unknown>()];
    let call = 0;
    const dialog = open(false, { pin_to_dock: () => replies[call++].promise });
    await click('Install');
    await click('Pin to dock');
    await act(async () => {
      replies[0].reject('No such file or directory (os error 2)');
      await settle();
    });
    expect(within(dialog).getByRole('alert').textContent).toBe('No such file or directory (os error 2)');
    await click('Pin to dock');
    expect(within(dialog).queryByRole('alert')).toBeNull();
    // Still pressable while the command runs.
    await click('Pin to dock');
    expect(fake.callsOf('pin_to_dock')).toHaveLength(3);
  });

  it('"No thanks" removes the offer without a command and leaves "Done"', async () => {
    const dialog = open(false);
    await click('Install');
    await click('No thanks');
    expect(within(dialog).queryByText('Pin to dock?')).toBeNull();
    expect(within(dialog).queryByText('Pinned to dock')).toBeNull();
    expect(buttons(dialog)).toEqual(['Close', 'Done']);
    expect(commandsSent()).toEqual(['install_app', 'dock_pin_available']);
    await click('Done');
    expect(useAppStore.getState().showInstall).toBe(false);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([[false], [true]])('Skip (repair %s) closes only after skip_install_prompt has answered', async (repair) => {
    const reply = deferred<unknown>();
    open(repair, { skip_install_prompt: () => reply.promise });
    await click('Skip');
    expect(commandsSent()).toEqual(['skip_install_prompt']);
    expect(useAppStore.getState().showInstall).toBe(true);
    await act(async () => {
      reply.resolve(null);
      await settle();
    });
    expect(useAppStore.getState().showInstall).toBe(false);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('Skip closes also when skip_install_prompt fails', async () => {
    open(false, { skip_install_prompt: () => Promise.reject('Cannot determine config directory') });
    await click('Skip');
    expect(useAppStore.getState().showInstall).toBe(false);
  });

  it.each([
    ['×', 'prompt'],
    ['backdrop', 'prompt'],
    ['×', 'installing'],
    ['backdrop', 'done'],
  ])('%s closes in the %s phase without a command', async (how, phase) => {
    const reply = deferred<unknown>();
    open(false, { install_app: () => reply.promise });
    if (phase !== 'prompt') await click('Install');
    if (phase === 'done') {
      await act(async () => {
        reply.resolve('/x');
        await settle();
      });
    }
    const before = commandsSent();
    await userEvent.click(how === '×' ? screen.getByRole('button', { name: 'Close' }) : screen.getByTestId('dialog-backdrop'));
    expect(useAppStore.getState().showInstall).toBe(false);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(commandsSent()).toEqual(before);
    // An installation still running when the dialog closed ends unseen.
    await act(async () => {
      reply.resolve('/x');
      await settle();
    });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('starts afresh at every opening', async () => {
    const dialog = open(false, { install_app: () => Promise.reject('Not running as an AppImage') });
    await click('Install');
    expect(within(dialog).getByRole('alert').textContent).toBe('Not running as an AppImage');
    await click('Close');
    setStore({ showInstall: true });
    const again = screen.getByRole('dialog');
    expect(within(again).queryByRole('alert')).toBeNull();
    expect(buttons(again)).toEqual(['Close', 'Skip', 'Install']);
  });
});
