/**
 * Access to the environment's locale services that never blanks the page: a language tag
 * the environment refuses, or a formatter that refuses its options, falls back to a plain
 * form instead of throwing out of a render.
 */

/** True when `Intl` accepts `tag` as a language tag. */
function acceptedTag(tag: string): boolean {
  try {
    return Intl.getCanonicalLocales(tag).length > 0;
  } catch {
    return false;
  }
}

/**
 * The environment's preferred language tag, or undefined (the formatters' own default)
 * when there is none or it is not a tag `Intl` accepts.
 */
export function environmentLanguage(): string | undefined {
  const tag = typeof navigator !== 'undefined' ? navigator.language : undefined;
  return tag && acceptedTag(tag) ? tag : undefined;
}

/** A language tag that `Intl` accepts, or undefined for the environment's default. */
export function safeLocale(tag: string | undefined): string | undefined {
  return tag && acceptedTag(tag) ? tag : undefined;
}

/**
 * Runs `format` and returns its text; when the environment refuses the locale or the
 * options (a RangeError or TypeError from `Intl`), returns `fallback()` instead.
 */
export function withLocaleFallback(format: () => string, fallback: () => string): string {
  try {
    return format();
  } catch {
    return fallback();
  }
}

/** Locale-aware comparison of two texts in the environment's language, else plain order. */
export function compareText(a: string, b: string): number {
  try {
    return a.localeCompare(b, environmentLanguage());
  } catch {
    return a < b ? -1 : a > b ? 1 : 0;
  }
}
