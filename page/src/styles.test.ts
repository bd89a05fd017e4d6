// @vitest-environment node
import { readFileSync } from 'node:fs';
import postcss, { type Rule } from 'postcss';
import tailwindcss from 'tailwindcss';
import { describe, expect, it } from 'vitest';

const source = readFileSync(new URL('./index.css', import.meta.url), 'utf8');

/** Builds the style sheet for a page whose only markup is `html`. */
async function buildSheet(html: string): Promise<Rule[]> {
  const result = await postcss([tailwindcss({ content: [{ raw: html, extension: 'html' }] })]).process(source, {
    from: 'index.css',
  });
  const rules: Rule[] = [];
  result.root.walkRules((rule) => {
    rules.push(rule);
  });
  return rules;
}

/** A selector outranks a bare element selector once it keeps a class, id or pseudo-class outside :where(). */
function aboveElementSpecificity(selector: string): boolean {
  let rest = '';
  for (let i = 0; i < selector.length;) {
    if (!selector.startsWith(':where(', i)) {
      rest += selector[i++];
      continue;
    }
    // Skip the whole :where(...) group, nested parentheses included.
    i += ':where'.length;
    let depth = 0;
    do {
      if (selector[i] === '(') depth++;
      else if (selector[i] === ')') depth--;
      i++;
    } while (depth > 0 && i < selector.length);
  }
  return /[.#:[]/.test(rest);
}

describe('page style sheet', () => {
  const markup =
    '<button class="cursor-wait disabled:cursor-wait hover:bg-slate-100 md:flex animate-spin animate-pulse"></button>';

  it('keeps the page rules after the utilities, before their variants, at element specificity', async () => {
    const rules = await buildSheet(markup);
    const selectors = rules.map((rule) => rule.selector);
    const pageSelectors = [
      'html,\nbody,\n:where(#root)',
      'button',
      'button:where(:not(:disabled))',
      'button:where(:not(:disabled):active)',
      'button:where(:focus-visible)',
      'button:where(:disabled)',
    ];
    const positions = pageSelectors.map((selector) => selectors.lastIndexOf(selector));
    expect(
      positions.every((position) => position >= 0),
      selectors.join(' | '),
    ).toBe(true);
    expect([...positions].sort((a, b) => a - b)).toEqual(positions);

    const utility = selectors.indexOf('.cursor-wait');
    const variant = selectors.indexOf('.disabled\\:cursor-wait:disabled');
    const widthVariant = rules.findIndex((rule) => rule.selector === '.md\\:flex' && rule.parent?.type === 'atrule');
    expect(utility).toBeGreaterThanOrEqual(0);
    expect(utility).toBeLessThan(positions[0]);
    expect(variant).toBeGreaterThan(positions[positions.length - 1]);
    expect(widthVariant).toBeGreaterThan(positions[positions.length - 1]);

    for (const selector of pageSelectors.slice(1)) expect(aboveElementSpecificity(selector), selector).toBe(false);
    expect(pageSelectors[0].split(',').some((part) => aboveElementSpecificity(part.trim()))).toBe(false);
  });

  it('carries the base layer and the two animations', async () => {
    const css = (await buildSheet(markup)).map((rule) => rule.toString()).join('\n');
    expect(css).toMatch(/box-sizing: border-box/);
    expect(css).toMatch(/border-color: #e5e7eb/);
    expect(css).toMatch(/animation: spin 1s linear infinite/);
    expect(css).toMatch(/animation: pulse 2s cubic-bezier\(0\.4, 0, 0\.6, 1\) infinite/);
  });
});
