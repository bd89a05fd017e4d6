/** A stable colour set for each client, picked from its id. */

export interface PaletteEntry {
  /** Fill of the client's selected tab. */
  surface: string;
  /** Outline of the client's unselected tab. */
  border: string;
  /** The client's dot, the edge of its burn card, the outline of its selected tab. */
  accent: string;
  /** Label colour of its selected tab. */
  text: string;
}

export const clientPalette: readonly PaletteEntry[] = [
  { surface: '#dbeafe', border: '#bfdbfe', accent: '#2563eb', text: '#1e3a8a' },
  { surface: '#ccfbf1', border: '#99f6e4', accent: '#0d9488', text: '#134e4a' },
  { surface: '#ecfccb', border: '#d9f99d', accent: '#65a30d', text: '#365314' },
  { surface: '#ffedd5', border: '#fed7aa', accent: '#ea580c', text: '#7c2d12' },
  { surface: '#fce7f3', border: '#fbcfe8', accent: '#db2777', text: '#831843' },
  { surface: '#ede9fe', border: '#ddd6fe', accent: '#7c3aed', text: '#4c1d95' },
  { surface: '#cffafe', border: '#a5f3fc', accent: '#0891b2', text: '#164e63' },
  { surface: '#fef9c3', border: '#fde68a', accent: '#ca8a04', text: '#713f12' },
];

/** The palette entry of a client id: a 31-multiplier hash of its UTF-16 code units, mod 8. */
export function paletteForClient(clientId: string): PaletteEntry {
  let hash = 0;
  for (let index = 0; index < clientId.length; index += 1) {
    hash = (hash * 31 + clientId.charCodeAt(index)) >>> 0;
  }
  return clientPalette[hash % clientPalette.length];
}
