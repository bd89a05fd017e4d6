import { screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { setBridgeForTests } from './bridge';
import { createFakeBridge } from './testing/fakeBridge';

describe('page entry', () => {
  it('switches the context menu off and mounts the root view into "root"', async () => {
    document.body.innerHTML = '<div id="root"></div>';
    const fake = createFakeBridge({ 'plugin:app|version': () => '0.1.0' });
    setBridgeForTests(fake);

    await import('./main');

    expect(await screen.findByText('v0.1.0')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Vellamorth' })).toBeTruthy();
    expect(document.getElementById('root')!.childElementCount).toBe(1);
    // Strict mode runs effects twice; start-up still runs once.
    expect(fake.callsOf('get_config')).toHaveLength(1);

    const menuShown = document
      .getElementById('root')!
      .firstElementChild!.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    expect(menuShown).toBe(false);
  });
});
