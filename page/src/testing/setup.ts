import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { setBridgeForTests } from '../bridge';
import { createFakeBridge } from './fakeBridge';

// No test reaches window.webkit by accident: each starts with an empty fake that rejects
// every command until the test gives it handlers.
beforeEach(() => {
  setBridgeForTests(createFakeBridge());
});

afterEach(() => {
  cleanup();
  setBridgeForTests(null);
});
