import { describe, expect, it } from 'vitest';
import { environmentText, problemReportUrl, supportAddress } from './problemReport';

/** Splits a report address into its recipient and its decoded subject and body. */
function parts(url: string) {
  const match = /^mailto:([^?]*)\?subject=([^&]*)&body=([^&]*)$/.exec(url);
  expect(match, url).not.toBeNull();
  return { to: match![1], subject: decodeURIComponent(match![2]), body: decodeURIComponent(match![3]) };
}

describe('problemReportUrl', () => {
  it('addresses support with the version in the subject and a ten-line body', () => {
    const url = problemReportUrl('1.2.3', 'X11; Linux x86_64');
    const { to, subject, body } = parts(url);
    expect(to).toBe(supportAddress);
    expect(subject).toBe('Vellamorth Bug Report - v1.2.3');
    expect(body.split('\n')).toEqual([
      'App version: 1.2.3',
      'OS: X11; Linux x86_64',
      '',
      'What happened:',
      '',
      'What I expected:',
      '',
      'Steps to reproduce:',
      '',
      '[Attach screenshot if relevant]',
    ]);
    expect(url).toContain('?subject=Vellamorth%20Bug%20Report%20-%20v1.2.3&body=App%20version%3A%201.2.3%0AOS%3A%20X11%3B');
  });

  it('carries 0.1.0 before the version is known', () => {
    const { subject, body } = parts(problemReportUrl('', 'Unknown'));
    expect(subject).toBe('Vellamorth Bug Report - v0.1.0');
    expect(body.startsWith('App version: 0.1.0\nOS: Unknown\n')).toBe(true);
  });

  it.each([
    [' ', '%20'],
    ['\n', '%0A'],
    ['&', '%26'],
    ['?', '%3F'],
    ['#', '%23'],
    ['=', '%3D'],
    ['%', '%25'],
    ['+', '%2B'],
    ['/', '%2F'],
    [':', '%3A'],
    [';', '%3B'],
    [',', '%2C'],
    ['@', '%40'],
    ['"', '%22'],
    ['<', '%3C'],
    ['[', '%5B'],
    ['\r', '%0D'],
    ['ü', '%C3%BC'],
    ['😀', '%F0%9F%98%80'],
  ])('escapes %j in the environment as %s', (character, escaped) => {
    const url = problemReportUrl('1.0.0', `a${character}b`);
    expect(url).toContain(`OS%3A%20a${escaped}b%0A`);
    // Nothing the environment holds can start another field of the address.
    expect(url.split('&')).toHaveLength(2);
    expect(url.split('?')).toHaveLength(2);
    expect(parts(url).body).toContain(`\nOS: a${character}b\n\nWhat happened:`);
  });

  it("leaves letters, digits and - _ . ! ~ * ' ( ) as they are", () => {
    const plain = "Mozilla-5.0_(X11)!~*'";
    expect(problemReportUrl('1.0.0', plain)).toContain(`OS%3A%20${plain}%0A`);
  });
});

describe('environmentText', () => {
  it.each([
    [{ userAgent: 'Mozilla/5.0 (X11; Linux x86_64)', platform: 'Linux x86_64' }, 'Mozilla/5.0 (X11; Linux x86_64)'],
    [{ userAgent: '', platform: 'Linux x86_64' }, 'Linux x86_64'],
    [{ userAgent: '', platform: '' }, 'Unknown'],
    [undefined, 'Unknown'],
  ])('%j gives %j', (nav, text) => {
    expect(environmentText(nav)).toBe(text);
  });
});
