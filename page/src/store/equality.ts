import { useRef } from 'react';

/**
 * A selector for `useAppStore` that hands back the value it gave last time while `equal` finds
 * the new one the same, so a view that derives a list or a record from the store is drawn again
 * only when what it shows changes, not at every change of the store.
 */
export function useEqualSelector<S, T>(selector: (state: S) => T, equal: (a: T, b: T) => boolean): (state: S) => T {
  const last = useRef<{ value: T } | null>(null);
  return (state) => {
    const next = selector(state);
    if (last.current && equal(last.current.value, next)) return last.current.value;
    last.current = { value: next };
    return next;
  };
}

/** Remembers the last call of `fn`: the same arguments (each the same object) give the same result. */
export function lastCall<A extends unknown[], R>(fn: (...args: A) => R): (...args: A) => R {
  let last: { args: A; result: R } | null = null;
  return (...args) => {
    if (last && last.args.length === args.length && last.args.every((arg, i) => arg === args[i])) return last.result;
    const result = fn(...args);
    last = { args, result };
    return result;
  };
}

/** The same length and, in order, elements that `equal` finds the same. */
export function sameList<T>(a: readonly T[], b: readonly T[], equal: (x: T, y: T) => boolean = Object.is): boolean {
  return a === b || (a.length === b.length && a.every((x, i) => equal(x, b[i])));
}
