import { errorText, type BridgeTransport } from '../bridge';

/**
 * One fake command: receives the arguments as the native side would read them (after the
 * JSON round trip) and returns the reply value, or throws (or rejects with) the error text.
 */
export type FakeHandler = (args: Record<string, unknown>) => unknown;

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeBridge extends BridgeTransport {
  /** The commands this fake answers, by name. */
  handlers: Map<string, FakeHandler>;
  /** Every request in the order it was posted, known command or not. */
  calls: FakeCall[];
  /** Adds or replaces the handler of `cmd`. */
  on(cmd: string, handler: FakeHandler): FakeBridge;
  /** The arguments of every call of `cmd`, in order. */
  callsOf(cmd: string): Record<string, unknown>[];
}

/** Text of the rejection for a command the fake has no handler for. */
export const noFakeHandler = (cmd: string): string => `No fake handler for ${cmd}`;

/**
 * An in-memory stand-in for the native side with the same protocol: it reads the request
 * text, calls the handler, and replies with the compact JSON text of the value or rejects
 * with an Error carrying the error text.
 */
export function createFakeBridge(handlers: Record<string, FakeHandler> = {}): FakeBridge {
  const fake: FakeBridge = {
    handlers: new Map(Object.entries(handlers)),
    calls: [],
    on(cmd, handler) {
      fake.handlers.set(cmd, handler);
      return fake;
    },
    callsOf(cmd) {
      return fake.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
    },
    async postMessage(message: string) {
      const { cmd, args } = JSON.parse(message) as FakeCall;
      fake.calls.push({ cmd, args });
      const handler = fake.handlers.get(cmd);
      if (!handler) throw new Error(noFakeHandler(cmd));
      let value: unknown;
      try {
        value = await handler(args);
      } catch (error) {
        throw new Error(errorText(error));
      }
      return JSON.stringify(value === undefined ? null : value);
    },
  };
  return fake;
}

/** A handler that fails with `text`, as a refusing native command does. */
export function failWith(text: string): FakeHandler {
  return () => {
    throw text;
  };
}
