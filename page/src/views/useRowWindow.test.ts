import { describe, expect, it } from 'vitest';
import { ROWS_BEYOND_VIEW, rowRange } from './useRowWindow';

describe('rowRange', () => {
  const n = ROWS_BEYOND_VIEW;
  it.each([
    ['no layout: every row', null, 100, { first: 0, last: 100 }],
    ['the view over the first rows', { top: 0, bottom: 400, pitch: 40 }, 100, { first: 0, last: 10 + n }],
    ['the view in the middle', { top: 2000, bottom: 2400, pitch: 40 }, 100, { first: 50 - n, last: 60 + n }],
    ['a row cut by the view counts', { top: 2010, bottom: 2390, pitch: 40 }, 100, { first: 50 - n, last: 60 + n }],
    ['the view past the last rows', { top: 3800, bottom: 4200, pitch: 40 }, 100, { first: 95 - n, last: 100 }],
    ['the view above the rows: the first ones', { top: -900, bottom: -500, pitch: 40 }, 100, { first: 0, last: n }],
    ['the view below the rows: the last ones', { top: 9000, bottom: 9400, pitch: 40 }, 100, { first: 100 - n, last: 100 }],
    ['fewer rows than the view holds', { top: -100, bottom: 300, pitch: 40 }, 3, { first: 0, last: 3 }],
    ['no rows', { top: 0, bottom: 400, pitch: 40 }, 0, { first: 0, last: 0 }],
  ])('%s', (_name, view, count, range) => {
    expect(rowRange(view, count)).toEqual(range);
  });
});
