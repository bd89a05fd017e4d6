import { describe, expect, it } from 'vitest';
import { clientSelectable, freeProjects, isWeekend, projectChoices } from './gridRules';
import { makeClient, makeRow } from '../testing/fixtures';

const designSupport = makeClient({ id: 'a', name: 'Acme', projects: ['Design', 'Support'] });
const row = (clientId: string, project: string) => makeRow({ clientId, project });

describe('freeProjects', () => {
  it.each([
    ['every project free on an empty week', designSupport, [], -1, ['Design', 'Support']],
    ['a project on the week is taken', designSupport, [row('a', 'Design')], -1, ['Support']],
    ['taken in other case and with blanks', designSupport, [row('a', ' design '), row('a', 'SUPPORT')], -1, []],
    ['the row left out does not count', designSupport, [row('a', 'Design')], 0, ['Design', 'Support']],
    ['another client’s rows do not count', designSupport, [row('b', 'Design')], -1, ['Design', 'Support']],
    ['no projects and no project: General', makeClient({ id: 'a' }), [], -1, ['General']],
    ['no projects: the single project', makeClient({ id: 'a', project: ' Ops ' }), [], -1, ['Ops']],
    [
      'entries trimmed, empty and repeated ones dropped',
      makeClient({ id: 'a', projects: [' Design', '', 'Design ', 'design'] }),
      [],
      -1,
      ['Design', 'design'],
    ],
  ])('%s', (_name, client, rows, leaveOut, expected) => {
    expect(freeProjects(client, rows, leaveOut)).toEqual(expected);
  });
});

describe('projectChoices', () => {
  const general = makeClient({ id: 'g', projects: ['General'] });
  it.each([
    ['no client, no project', '', undefined, [], 0, []],
    ['no client keeps the row’s project', 'Old', undefined, [row('', 'Old')], 0, ['Old']],
    ['own project first, then the free ones', 'Support', designSupport, [row('a', 'Support')], 0, ['Support', 'Design']],
    [
      'another row’s project is not offered',
      'Support',
      designSupport,
      [row('a', 'Support'), row('a', 'Design')],
      0,
      ['Support'],
    ],
    ['own project trimmed and not repeated', ' Design ', designSupport, [row('a', ' Design ')], 0, ['Design', 'Support']],
    ['a case variant is listed a second time', 'general', general, [row('g', 'general')], 0, ['general', 'General']],
    ['an empty project is left out', '', designSupport, [row('a', '')], 0, ['Design', 'Support']],
  ])('%s', (_name, project, client, rows, index, expected) => {
    expect(projectChoices(project, client, rows, index)).toEqual(expected);
  });
});

describe('clientSelectable', () => {
  const full = [row('a', 'Design'), row('a', 'Support'), row('', '')];
  it.each([
    ['a client with a free project', [row('', '')], 0, true],
    ['every project on other rows', full, 2, false],
    ['the row that already has the client', full, 0, true],
    ['another client’s row while a project is free', [row('a', 'Design'), row('b', 'X')], 1, true],
  ])('%s', (_name, rows, index, expected) => {
    expect(clientSelectable(rows, index, designSupport)).toBe(expected);
  });
});

describe('isWeekend', () => {
  it.each([
    ['2026-05-16', true],
    ['2026-05-17', true],
    ['2026-05-18', false],
    ['2026-05-22', false],
    ['2026-03-29', true],
  ])('%s is a weekend day: %s', (date, expected) => {
    expect(isWeekend(date)).toBe(expected);
  });
});
