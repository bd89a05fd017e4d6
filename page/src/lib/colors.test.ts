import { describe, expect, it } from 'vitest';
import { clientPalette, paletteForClient } from './colors';

describe('paletteForClient', () => {
  it.each([
    ['', 0],
    ['abc', 2], // h = 96354
    ['a', 1], // 97
    ['client-1716200000000', null],
  ])('%j', (id, index) => {
    const entry = paletteForClient(id);
    expect(clientPalette).toContain(entry);
    if (index !== null) expect(entry).toBe(clientPalette[index]);
    expect(paletteForClient(id)).toBe(entry);
  });

  it('keeps the hash an unsigned 32-bit value for long ids', () => {
    // Reference computed with BigInt so the wrap-around is exact.
    const id = 'client-1716200000000-with-a-rather-long-tail-ü';
    let h = 0n;
    for (const unit of Array.from({ length: id.length }, (_, i) => id.charCodeAt(i))) {
      h = (h * 31n + BigInt(unit)) % 2n ** 32n;
    }
    expect(paletteForClient(id)).toBe(clientPalette[Number(h % 8n)]);
  });

  it('has the eight colour sets in order', () => {
    expect(clientPalette).toHaveLength(8);
    expect(clientPalette[0]).toEqual({ surface: '#dbeafe', border: '#bfdbfe', accent: '#2563eb', text: '#1e3a8a' });
    expect(clientPalette[7]).toEqual({ surface: '#fef9c3', border: '#fde68a', accent: '#ca8a04', text: '#713f12' });
  });
});
