import './renderLogHook';
import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { setBridgeForTests } from '../bridge';
import { createFakeBridge } from './fakeBridge';

// No test reaches window.webkit by accident: each starts with an empty fake that rejects
// every command until the test gives it handlers.
beforeEach(() => {
  setBridgeForTests(createFakeBridge());
});

// jsdom lays nothing out and has no scrollIntoView; views call it on notes they show, and
// tests that care spy on it. (Tests that run without a document have no Element at all.)
if (typeof Element !== 'undefined' && !Element.prototype.scrollIntoView) Element.prototype.scrollIntoView = () => {};

afterEach(() => {
  cleanup();
  setBridgeForTests(null);
});
