import { describe, expect, it } from 'vitest';
import { BRIDGE_UNAVAILABLE } from '../bridge';
import {
  addProject,
  clientFormFrom,
  clientSaveErrorText,
  makeDefaultProject,
  newClientDefaults,
  newClientForm,
  parseNumberField,
  removeProject,
} from './clientForm';
import { makeClient } from '../testing/fixtures';

describe('parseNumberField', () => {
  it.each([
    ['', 7, 0],
    ['   ', 7, 0],
    ['12.5', 7, 12.5],
    [' 3 ', 7, 3],
    ['1e3', 7, 1000],
    ['0x10', 7, 16],
    ['abc', 7, 7],
    ['1e999', 7, 7],
    ['-Infinity', 7, 7],
    ['12abc', 7, 7],
  ])('%j with previous %d gives %d', (text, previous, value) => {
    expect(parseNumberField(text, previous)).toBe(value);
  });
});

describe('newClientDefaults', () => {
  it('holds the values of a new client with every key', () => {
    expect(newClientDefaults).toEqual({
      id: '',
      name: '',
      project: 'General',
      projects: ['General'],
      invoiceTo: '',
      invoiceCc: '',
      invoiceBcc: '',
      billingContact: '',
      billingAddress: '',
      purchaseOrder: '',
      hourlyRate: 150,
      billingModel: 'hourly',
      retainerFee: 0,
      retainerHours: 20,
      rolloverHours: 0,
      warningPercent: 80,
      active: true,
    });
  });

  it('hands out copies whose project list can change without touching the defaults', () => {
    const form = newClientForm();
    form.projects.push('Design');
    expect(newClientDefaults.projects).toEqual(['General']);
    expect(Object.isFrozen(newClientDefaults)).toBe(true);
  });
});

describe('clientFormFrom', () => {
  it('overlays the client on the defaults, with hourly and no fee where keys are missing', () => {
    const partial = { ...makeClient({ name: 'Beta' }) } as Partial<ReturnType<typeof makeClient>>;
    delete partial.billingModel;
    delete partial.retainerFee;
    const form = clientFormFrom(partial as ReturnType<typeof makeClient>);
    expect(form.name).toBe('Beta');
    expect(form.billingModel).toBe('hourly');
    expect(form.retainerFee).toBe(0);
    expect(clientFormFrom(null)).toEqual(newClientDefaults);
  });
});

describe('project edits', () => {
  const fresh = newClientForm();

  it('adds projects, dropping exact repeats only', () => {
    const one = addProject(fresh, '  Design ');
    expect(one.projects).toEqual(['General', 'Design']);
    expect(one.project).toBe('General');
    expect(addProject(one, 'Design').projects).toEqual(['General', 'Design']);
    expect(addProject(one, 'design').projects).toEqual(['General', 'Design', 'design']);
    expect(addProject(one, '   ')).toBe(one);
  });

  it('adds to a client that only has a default, and names a default when there was none', () => {
    const legacy = { ...fresh, projects: [], project: 'Legacy' };
    expect(addProject(legacy, 'New')).toMatchObject({ projects: ['Legacy', 'New'], project: 'Legacy' });
    const none = { ...fresh, projects: [], project: '' };
    expect(addProject(none, 'First')).toMatchObject({ projects: ['First'], project: 'First' });
  });

  it('moves the default to the first remaining project when it is removed', () => {
    const two = addProject(fresh, 'Design');
    expect(removeProject(two, 'General')).toMatchObject({ projects: ['Design'], project: 'Design' });
    expect(removeProject(removeProject(two, 'General'), 'Design')).toMatchObject({ projects: [], project: '' });
    expect(removeProject(two, 'Design')).toMatchObject({ projects: ['General'], project: 'General' });
  });

  it('makes a project the default without reordering', () => {
    const two = addProject(fresh, 'Design');
    expect(makeDefaultProject(two, 'Design')).toMatchObject({ projects: ['General', 'Design'], project: 'Design' });
  });
});

describe('clientSaveErrorText', () => {
  it('prefixes a native refusal', () => {
    expect(clientSaveErrorText('Client name is required')).toBe('Save failed: Client name is required');
  });

  it.each([BRIDGE_UNAVAILABLE, 'window.webkit is undefined', 'cannot invoke', 'ipc closed'])(
    'gives the developer hint for %j',
    (text) => {
      expect(clientSaveErrorText(text)).toMatch(/desktop back end is not available/);
    },
  );
});
