/**
 * Which components React drew, commit by commit, read from the hook that React offers its
 * developer tools; the views carry no instrumentation of their own. `installRenderLog` must
 * run before react-dom is loaded (the test set-up does it).
 *
 *   const log = startRenderLog();
 *   await user.type(cell, '7');
 *   expect(log.count('GridRow')).toBe(1);
 *   expect(log.props('GridRow').map((p) => p.rowIndex)).toEqual([3]);
 */

interface Fiber {
  tag: number;
  type: unknown;
  flags: number;
  memoizedProps: Record<string, unknown> | null;
  child: Fiber | null;
  sibling: Fiber | null;
}

interface FiberRoot {
  current: Fiber;
}

export interface RenderLog {
  /** How often a component of that name was drawn since the log started. */
  count(name: string): number;
  /** The props of each drawing of that component, in order. */
  props(name: string): Record<string, unknown>[];
  /** Every component drawn, by name, with its count. */
  counts(): Record<string, number>;
  stop(): void;
}

// React's fiber tags of components that run a function of ours, and the flag of a fiber whose
// function ran in the render that was committed.
const FUNCTION_COMPONENT = 0;
const FORWARD_REF = 11;
const SIMPLE_MEMO_COMPONENT = 15;
const PERFORMED_WORK = 1;

type Entry = { name: string; props: Record<string, unknown> };
const listeners = new Set<(entries: Entry[]) => void>();
// The fibers of the tree as last committed: one that is still there unchanged was not drawn
// again (React keeps it as it was, with its flags of an earlier commit).
let previous = new WeakSet<Fiber>();

// The bundler numbers a function that has the name of the binding it is assigned to
// (`const GridRow = memo(function GridRow ...)` becomes GridRow2): the log uses the plain name.
const plainName = (name: string) => name.replace(/\d+$/, '');

function nameOf(type: unknown): string | null {
  if (typeof type === 'function') {
    const { displayName, name } = type as { displayName?: string; name: string };
    return displayName || (name ? plainName(name) : null);
  }
  if (type && typeof type === 'object') {
    const inner = (type as { type?: unknown; render?: unknown }).type ?? (type as { render?: unknown }).render;
    return nameOf(inner);
  }
  return null;
}

function onCommit(root: FiberRoot): void {
  const entries: Entry[] = [];
  const seen = new WeakSet<Fiber>();
  const stack: Fiber[] = [root.current];
  while (stack.length > 0) {
    const fiber = stack.pop()!;
    seen.add(fiber);
    const isComponent = fiber.tag === FUNCTION_COMPONENT || fiber.tag === FORWARD_REF || fiber.tag === SIMPLE_MEMO_COMPONENT;
    if (isComponent && !previous.has(fiber) && (fiber.flags & PERFORMED_WORK) !== 0) {
      const name = nameOf(fiber.type);
      if (name) entries.push({ name, props: fiber.memoizedProps ?? {} });
    }
    if (fiber.sibling) stack.push(fiber.sibling);
    if (fiber.child) stack.push(fiber.child);
  }
  previous = seen;
  for (const listener of listeners) listener(entries);
}

/** Puts the developer tools hook in place; call once before react-dom is loaded. */
export function installRenderLog(): void {
  const target = globalThis as { __REACT_DEVTOOLS_GLOBAL_HOOK__?: unknown };
  if (target.__REACT_DEVTOOLS_GLOBAL_HOOK__) return;
  target.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    isDisabled: false,
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    onScheduleFiberRoot: () => {},
    onCommitFiberRoot: (_id: number, root: FiberRoot) => onCommit(root),
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    checkDCE: () => {},
  };
}

/** Records the components drawn from now on. */
export function startRenderLog(): RenderLog {
  const entries: Entry[] = [];
  const listener = (committed: Entry[]) => entries.push(...committed);
  listeners.add(listener);
  const named = (name: string) => entries.filter((entry) => entry.name === name);
  return {
    count: (name) => named(name).length,
    props: (name) => named(name).map((entry) => entry.props),
    counts: () => {
      const result: Record<string, number> = {};
      for (const entry of entries) result[entry.name] = (result[entry.name] ?? 0) + 1;
      return result;
    },
    stop: () => listeners.delete(listener),
  };
}
