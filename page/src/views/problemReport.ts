/** The prefilled problem report that the help dialog opens in the user's mail program. */
import { fallbackVersion } from '../store';

/** Where problem reports go. */
export const supportAddress = 'support@vellamorth.app';

/** What the report names as the environment: the web view's user agent, else its platform. */
export function environmentText(nav: Pick<Navigator, 'userAgent' | 'platform'> | undefined): string {
  return nav?.userAgent || nav?.platform || 'Unknown';
}

/**
 * The "mailto:" address of a report from `version` (the fallback version when empty) on `os`.
 * Subject and body are encoded as URI components, so "&", "?", "#", "%", "+", spaces, line feeds
 * and any non-ASCII text in them cannot end a field early or change the address.
 */
export function problemReportUrl(version: string, os: string): string {
  const shown = version || fallbackVersion;
  const subject = `Vellamorth Bug Report - v${shown}`;
  const body = [
    `App version: ${shown}`,
    `OS: ${os}`,
    '',
    'What happened:',
    '',
    'What I expected:',
    '',
    'Steps to reproduce:',
    '',
    '[Attach screenshot if relevant]',
  ].join('\n');
  return `mailto:${supportAddress}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}
